#pragma once

#include <cstdint>

#include "common/Result.h"
#include "group/ActionSpriteGroup.h"
#include "script/Point.h"

class Sprite;
class Anim;

// A visual effect: the played effect sprite (index 0) and its flash (index 1),
// each a plain sprite with its own animation.
class EffectSpriteGroup : public ActionSpriteGroup<Sprite, 2> {
public:
    static constexpr int kEffect = 0;
    static constexpr int kFlash = 1;
    static constexpr int kSpriteCount = 2;

    explicit EffectSpriteGroup(int32_t groupType);

    int Import(uint16_t spriteNumber);
    // The same from `folder` (see SpriteGroup) instead of the current
    // directory; a stop is a failure here, with its message as the reason.
    Result<void> Import(uint16_t spriteNumber, const char* folder);
    // false when the file could not be written completely.
    bool Save(const char* path);
    // true when the file was read; false when it was refused (the group is unchanged).
    bool LoadFull(const char* path);
    void Export(const char* path);

    POINT GetHotPoint() const;

    using SpriteGroup::Draw;
    // Only the effect sprite is drawn; (x2, y2) is accepted and not used.
    void Draw(int32_t index, uint16_t frame, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t direction,
              double scale, int16_t level, uint16_t color, uint16_t flags);

private:
    // Import as framesmith runs it: 1, 0, -1, or ConversionError thrown.
    int ImportFromFolder(uint16_t spriteNumber, const char* folder);
    // The kind table (GroupKinds.h) runs it from any folder, as check does.
    friend struct GroupKindImport;
};
