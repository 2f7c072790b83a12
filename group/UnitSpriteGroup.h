#pragma once

#include <cstdint>

#include "common/Result.h"
#include "group/ActionSpriteGroup.h"
#include "script/Point.h"

class Sprite;
class Anim;

// A unit (kind 1) or a city (kind 4, Idle only): five actions, each a sprite
// with its animation, plus per-facing fire points, offsets and shield points.
class UnitSpriteGroup : public ActionSpriteGroup<Sprite, 5> {
public:
    enum Action : int32_t {
        ACTION_MOVE = 0,
        ACTION_ATTACK = 1,
        ACTION_IDLE = 2,
        ACTION_VICTORY = 3,
        ACTION_WORK = 4,
    };
    static constexpr int kActionCount = 5;
    static constexpr int kFacings = 5;
    static constexpr int kMaxFirePointSets = 8;
    static constexpr int kUnitKind = 1;
    static constexpr int kCityKind = 4;

    explicit UnitSpriteGroup(int32_t groupType);

    void DestroySprites() override;
    void DestroyExtraAnims() override;

    // kind 1 reads a unit script, 4 a city script. 1 success, 0 failure.
    int Import(uint16_t spriteNumber, int32_t kind);
    // The same from `folder` (see SpriteGroup) instead of the current
    // directory; a stop is a failure here, with its message as the reason.
    Result<void> Import(uint16_t spriteNumber, int32_t kind, const char* folder);
    // false when the file could not be written completely.
    bool Save(const char* path);
    // true when the file was read; false when it was refused (the group is unchanged).
    bool LoadBasic(const char* path);
    bool LoadFull(const char* path);
    void Export(const char* path);

    POINT GetHotPoint(int32_t action, int32_t facing) const;

    uint16_t GetFirePointCount() const { return firePointCount; }
    void SetFirePointCount(uint16_t count) { firePointCount = count; }
    uint16_t GetWorkFirePointCount() const { return workFirePointCount; }
    void SetWorkFirePointCount(uint16_t count) { workFirePointCount = count; }
    // The five points of one set; nullptr for a set beyond the table.
    POINT* GetFirePoints(uint16_t set);
    POINT* GetWorkFirePoints(uint16_t set);
    POINT* GetMoveOffsets() { return moveOffsets; }
    // nullptr for an action outside 0 to 4.
    POINT* GetShieldPoints(int32_t action);
    int32_t GetIsDeath() const { return isDeath; }
    void SetIsDeath(int32_t value) { isDeath = value; }
    int32_t GetAttackIsDirectional() const { return attackIsDirectional; }
    void SetAttackIsDirectional(int32_t value) { attackIsDirectional = value; }

    using SpriteGroup::Draw;
    void Draw(int32_t action, uint16_t frame, int32_t x, int32_t y, int32_t facing, double scale, int16_t level,
              uint16_t colour, uint16_t flags, int32_t forceMove, int32_t directional);
    // 1 when (px, py) falls on a drawn pixel of the frame, else 0.
    int HitTest(int32_t px, int32_t py, int32_t action, uint16_t frame, int32_t x, int32_t y, int32_t facing,
                double scale, int16_t level, uint16_t colour, uint16_t flags, int32_t forceMove);

    uint16_t firePointCount;
    POINT firePoints[kMaxFirePointSets][kFacings];
    uint16_t workFirePointCount;
    POINT workFirePoints[kMaxFirePointSets][kFacings];
    POINT moveOffsets[kFacings];
    POINT shieldPoints[kActionCount][kFacings];
    int32_t isDeath;
    int32_t attackIsDirectional;

private:
    // Import as framesmith runs it: 1, 0, or ConversionError thrown.
    int ImportFromFolder(uint16_t spriteNumber, int32_t kind, const char* folder);
    // The kind table (GroupKinds.h) runs it from any folder, as check does.
    friend struct GroupKindImport;
    // The sprite that Draw and HitTest use for an action, with its current frame
    // set to the frame to show; null when there is none.
    Sprite* SpriteShowing(int32_t action, uint16_t frame, int32_t forceMove);
};
