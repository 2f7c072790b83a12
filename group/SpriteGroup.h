#pragma once

#include <cstdint>

// Base of every sprite group: the sprites of one unit, city, good, projectile
// or effect, as one .spr file holds them. The order of the virtual operations
// is part of the class's contract with programs that load sprite files.
class SpriteGroup {
public:
    explicit SpriteGroup(int32_t groupType);
    virtual ~SpriteGroup();

    SpriteGroup(const SpriteGroup&) = delete;
    SpriteGroup& operator=(const SpriteGroup&) = delete;

    virtual void DestroySprites();
    virtual void DestroyExtraAnims();
    virtual void Draw(int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
                      uint16_t flags);
    virtual void SpareOperation();
    virtual void AddHold();
    virtual void ReleaseHold();
    virtual void AddUse();
    virtual void ReleaseUse();

    int32_t GetGroupType() const { return groupType; }
    int32_t GetHoldCount() const { return holdCount; }
    int32_t GetUseCount() const { return useCount; }
    int32_t GetLoadKind() const { return loadKind; }
    void SetLoadKind(int32_t value) { loadKind = value; }

    // 1 unit, 2 projectile, 3 effect, 4 city, 5 good; not the file's kind word.
    int32_t groupType;
    int32_t holdCount;
    int32_t useCount;
    // 0 after LoadBasic, 1 after LoadFull.
    int32_t loadKind;
};

// Set by programs that display units: a basic load then reads the Idle action
// in full. Nothing in framesmith sets it.
extern int32_t fullIdleOnBasicLoad;
