#pragma once

#include <cstdint>

#include "group/SpriteGroup.h"
#include "script/Point.h"

class Sprite;
class Anim;

// A trade good: one action, Idle, a plain sprite and its animation.
class GoodSpriteGroup : public SpriteGroup {
public:
    static constexpr int kActionCount = 1;

    explicit GoodSpriteGroup(int32_t groupType);
    ~GoodSpriteGroup() override;

    // 1 success, 0 failure, -1 when the script is not a good script.
    int Import(uint16_t spriteNumber);
    // The same from `folder` (see SpriteGroup) instead of the current directory.
    int Import(uint16_t spriteNumber, const char* folder);
    // false when the file could not be written completely.
    bool Save(const char* path);
    // true when the file was read; false when it was refused (the group is unchanged).
    bool LoadBasic(const char* path);
    bool LoadFull(const char* path);
    void Export(const char* path);

    Sprite* GetSprite(int32_t action) const;
    void SetSprite(int32_t action, Sprite* sprite);
    Anim* GetAnim(int32_t action) const;
    void SetAnim(int32_t action, Anim* anim);
    POINT GetHotPoint(int32_t action) const;
    uint16_t GetNumFrames(int32_t action) const;

    using SpriteGroup::Draw;
    void Draw(int32_t action, uint16_t frame, int32_t x, int32_t y, int32_t direction, double scale, int16_t level,
              uint16_t color, uint16_t flags);

    int32_t GetValue1() const { return value1; }
    int32_t GetValue2() const { return value2; }
    int32_t GetValue3() const { return value3; }

    int32_t value1;
    int32_t value2;
    Sprite* sprites[kActionCount];
    Anim* anims[kActionCount];
    int32_t value3;
};
