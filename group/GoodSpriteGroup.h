#pragma once

#include <cstdint>

#include "common/Result.h"
#include "group/ActionSpriteGroup.h"
#include "script/Point.h"

class Sprite;
class Anim;

// A trade good: one action, Idle, a plain sprite and its animation.
class GoodSpriteGroup : public ActionSpriteGroup<Sprite, 1> {
public:
    static constexpr int kActionCount = 1;

    explicit GoodSpriteGroup(int32_t groupType);

    // 1 success, 0 failure, -1 when the script is not a good script.
    int Import(uint16_t spriteNumber);
    // The same from `folder` (see SpriteGroup) instead of the current
    // directory; a stop is a failure here, with its message as the reason.
    Result<void> Import(uint16_t spriteNumber, const char* folder);
    // false when the file could not be written completely.
    bool Save(const char* path);
    // true when the file was read; false when it was refused (the group is unchanged).
    bool LoadBasic(const char* path);
    bool LoadFull(const char* path);
    void Export(const char* path);

    POINT GetHotPoint(int32_t action) const;

    using SpriteGroup::Draw;
    void Draw(int32_t action, uint16_t frame, int32_t x, int32_t y, int32_t direction, double scale, int16_t level,
              uint16_t color, uint16_t flags);

    int32_t GetReserved3() const { return reserved3; }

    // A reserved word after the arrays: 0, never set or stored.
    int32_t reserved3;

private:
    // Import as framesmith runs it: 1, 0, -1, or ConversionError thrown.
    int ImportFromFolder(uint16_t spriteNumber, const char* folder);
    // The kind table (GroupKinds.h) runs it from any folder, as check does.
    friend struct GroupKindImport;
};
