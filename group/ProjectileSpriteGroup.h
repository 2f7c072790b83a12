#pragma once

#include <cstdint>

#include "common/Result.h"
#include "group/ActionSpriteGroup.h"
#include "script/Point.h"

class FacedSpriteWshadow;
class Anim;

// A projectile: one action, Move, a faced sprite with separate shadow frames,
// plus fire points and move offsets per stored facing.
class ProjectileSpriteGroup : public ActionSpriteGroup<FacedSpriteWshadow, 1> {
public:
    static constexpr int kActionCount = 1;
    static constexpr int kFacings = 5;
    static constexpr int kMaxFirePointSets = 8;

    explicit ProjectileSpriteGroup(int32_t groupType);

    int Import(uint16_t spriteNumber);
    // The same from `folder` (see SpriteGroup) instead of the current
    // directory; a stop is a failure here, with its message as the reason.
    Result<void> Import(uint16_t spriteNumber, const char* folder);
    // false when the file could not be written completely.
    bool Save(const char* path);
    // true when the file was read; false when it was refused (the group is unchanged).
    bool LoadFull(const char* path);
    // Writes the group as a projectile script that Import reads back.
    void Export(const char* path);

    POINT GetHotPoint(int32_t action, int32_t direction) const;
    int32_t GetFirePointCount() const { return firePointCount; }
    void SetFirePointCount(int32_t count) { firePointCount = count; }
    // nullptr for a set beyond the table.
    POINT* GetFirePoints(int32_t set);
    POINT* GetMoveOffsets() { return moveOffsets; }

    using SpriteGroup::Draw;
    // Draws the image at (x1, y1) and then its shadow at (x2, y2).
    void Draw(int32_t action, uint16_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t direction,
              double scale, int16_t level, uint16_t color, uint16_t flags, int32_t unused, int32_t directional);

    int32_t GetReserved3() const { return reserved3; }
    void SetReserved3(int32_t value) { reserved3 = value; }
    int32_t GetReserved4() const { return reserved4; }
    void SetReserved4(int32_t value) { reserved4 = value; }

    int32_t firePointCount;
    POINT firePoints[kMaxFirePointSets][kFacings];
    POINT moveOffsets[kFacings];
    // Reserved words after the tables: 0 unless a program sets them; never stored.
    int32_t reserved3;
    int32_t reserved4;

private:
    // Import as framesmith runs it: 1, 0, -1, or ConversionError thrown.
    int ImportFromFolder(uint16_t spriteNumber, const char* folder);
    // The kind table (GroupKinds.h) runs it from any folder, as check does.
    friend struct GroupKindImport;
};
