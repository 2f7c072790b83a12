/*
 * Reads the body of each group kind, plus single sprite files, on top of the record readers in
 * RecordReading. Each reader skips the offset table, reads presence words and records into
 * StagedAction copies, reads and checks any trailer, and returns on the first error before the
 * group is touched. Only then do the commit helpers move staged data into the group. CommitReusing
 * fills sprites the group already holds, while CommitAsNew builds fresh objects and deletes the
 * old ones only afterwards. A basic read chooses a ReadDepth per action, so some sprites keep only
 * one frame and others are skipped.
 */
#include "sprfile/SpriteFile.h"

#include "common/Diagnostics.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/SpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/RecordReading.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

// Every group reader reads the whole body into staged copies first and changes
// the group only once all of it has been read and checked.

namespace {

// Absent: no record was present. Kept: it was read into staging. Skipped: it was passed over by a
// basic load.
enum class ActionRead { Absent, Kept, Skipped };

struct StagedAction {
    ActionRead read = ActionRead::Absent;
    StagedSprite sprite;
    bool hasAnim = false;
    StagedAnim anim;
};

// A presence word is 32 bits; any non-zero value counts as present. present is set even when the
// read fails, and is false in that case.
int ReadPresence(SpriteFile& file, bool& present)
{
    uint32_t word = 0;
    const int result = ReadStagedU32(file, word);
    present = word != 0;
    return result;
}

// The offsets are not needed because records are read in sequence, but the words must still be
// consumed to reach the first record.
int SkipOffsetTable(SpriteFile& file, int entries)
{
    uint32_t ignored = 0;
    for (int i = 0; i < entries; ++i) {
        if (int result = ReadStagedU32(file, ignored))
            return result;
    }
    return SPRITEFILE_OK;
}

// The reused sprite lets ReadStagedRecord reject a record whose layout differs from the sprite
// that CommitReusing would fill in place.
int ReadStagedAction(SpriteFile& file, Sprite* reused, ReadDepth depth, StagedAction& action)
{
    int result = ReadStagedRecord(file, kPlainOrFacedTags, reused, depth, action.sprite);
    if (result == SPRITEFILE_OK)
        result = ReadStagedAnim(file, depth, action.anim);
    // read and hasAnim are set even after a failure; callers return before any commit when result
    // is not OK, so the marks are never used then.
    action.read = depth == ReadDepth::Skip ? ActionRead::Skipped : ActionRead::Kept;
    action.hasAnim = true;
    return result;
}

// Keeps the objects the group holds, filling them; makes those it lacks.
void CommitReusing(StagedAction& action, Sprite*& sprite, Anim*& anim)
{
    // A skipped action deletes whatever the group held, so a basic load does not keep sprites from
    // an earlier load. An absent action leaves the group's objects as they were.
    if (action.read == ActionRead::Skipped) {
        delete sprite;
        sprite = nullptr;
        delete anim;
        anim = nullptr;
        return;
    }
    if (action.read != ActionRead::Kept)
        return;
    // A missing sprite is made for the staged layout, so ApplyStagedSprite's casts match the
    // object.
    if (sprite == nullptr)
        sprite = NewSpriteFor(action.sprite.layout);
    ApplyStagedSprite(action.sprite, sprite);
    if (anim == nullptr)
        anim = new Anim();
    ApplyStagedAnim(action.anim, anim);
}

// The old sprite and anim are deleted only after the new ones are fully built.
template <typename SpriteClass>
void CommitAsNew(StagedAction& action, SpriteClass*& sprite, Anim*& anim)
{
    if (action.read != ActionRead::Kept)
        return;
    SpriteClass* made = static_cast<SpriteClass*>(NewSpriteFor(action.sprite.layout));
    ApplyStagedSprite(action.sprite, made);
    delete sprite;
    sprite = made;
    // Without a staged anim the group keeps its current anim. An effect part can store a sprite
    // without an anim.
    if (action.hasAnim) {
        Anim* madeAnim = new Anim();
        ApplyStagedAnim(action.anim, madeAnim);
        delete anim;
        anim = madeAnim;
    }
}

// count is the u16 read from the file. For example, a count of 9 against a limit of 8 is reported
// as damaged.
int CheckSetCount(SpriteFile& file, uint32_t count, int limit)
{
    if (count > static_cast<uint32_t>(limit)) {
        LogError("SpriteFile", "'%s' holds %u fire point sets; at most %d are stored.", file.GetPath(),
                 static_cast<unsigned>(count), limit);
        return SPRITEFILE_DAMAGED;
    }
    return SPRITEFILE_OK;
}

int ReadGoodGroup(SpriteFile& file, GoodSpriteGroup* group, ReadDepth depth)
{
    bool present = false;
    // Good groups have only action 0; the presence word read next belongs to it.
    int result = SkipOffsetTable(file, GoodSpriteGroup::kActionCount);
    if (result == SPRITEFILE_OK)
        result = ReadPresence(file, present);
    if (result != SPRITEFILE_OK || !present)
        return result;
    StagedAction idle;
    if ((result = ReadStagedAction(file, group->sprites[0], depth, idle)) != SPRITEFILE_OK)
        return result;
    CommitReusing(idle, group->sprites[0], group->anims[0]);
    return SPRITEFILE_OK;
}

struct UnitTrailer {
    uint16_t firePointCount = 0;
    POINT firePoints[UnitSpriteGroup::kMaxFirePointSets][UnitSpriteGroup::kFacings] = {};
    uint16_t workFirePointCount = 0;
    POINT workFirePoints[UnitSpriteGroup::kMaxFirePointSets][UnitSpriteGroup::kFacings] = {};
    POINT moveOffsets[UnitSpriteGroup::kFacings] = {};
    POINT shieldPoints[UnitSpriteGroup::kActionCount][UnitSpriteGroup::kFacings] = {};
    uint16_t isDeath = 0;
    uint16_t attackIsDirectional = 0;
};

int ReadUnitTrailer(SpriteFile& file, UnitTrailer& t)
{
    constexpr int kSetPoints = UnitSpriteGroup::kMaxFirePointSets * UnitSpriteGroup::kFacings;
    int result = ReadStagedU16(file, t.firePointCount);
    if (result == SPRITEFILE_OK)
        result = ReadStagedPoints(file, &t.firePoints[0][0], kSetPoints);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, t.workFirePointCount);
    if (result == SPRITEFILE_OK)
        result = ReadStagedPoints(file, &t.workFirePoints[0][0], kSetPoints);
    if (result == SPRITEFILE_OK)
        result = ReadStagedPoints(file, t.moveOffsets, UnitSpriteGroup::kFacings);
    if (result == SPRITEFILE_OK)
        result = ReadStagedPoints(file, &t.shieldPoints[0][0], UnitSpriteGroup::kActionCount * UnitSpriteGroup::kFacings);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, t.isDeath);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, t.attackIsDirectional);
    // The counts are checked only after the whole trailer has been read, so a short file is
    // reported as a short read rather than as damaged.
    if (result == SPRITEFILE_OK)
        result = CheckSetCount(file, t.firePointCount, UnitSpriteGroup::kMaxFirePointSets);
    if (result == SPRITEFILE_OK)
        result = CheckSetCount(file, t.workFirePointCount, UnitSpriteGroup::kMaxFirePointSets);
    return result;
}

int ReadUnitGroup(SpriteFile& file, UnitSpriteGroup* group, bool basic)
{
    int result = SkipOffsetTable(file, UnitSpriteGroup::kActionCount);
    StagedAction actions[UnitSpriteGroup::kActionCount];
    for (int a = 0; a < UnitSpriteGroup::kActionCount && result == SPRITEFILE_OK; ++a) {
        bool present = false;
        if ((result = ReadPresence(file, present)) != SPRITEFILE_OK || !present)
            continue;
        ReadDepth depth = ReadDepth::Full;
        // Basic loads keep the first frame of Move, keep Idle fully or as one frame depending on
        // fullIdleOnBasicLoad, and skip the rest. Skipped records are still read past so that the
        // trailer can be reached.
        if (basic) {
            if (a == UnitSpriteGroup::ACTION_MOVE)
                depth = ReadDepth::FirstFrame;
            else if (a == UnitSpriteGroup::ACTION_IDLE)
                depth = fullIdleOnBasicLoad != 0 ? ReadDepth::Full : ReadDepth::FirstFrame;
            else
                depth = ReadDepth::Skip;
        }
        result = ReadStagedAction(file, group->sprites[a], depth, actions[a]);
    }
    // The trailer is staged too, so a bad set count discards all action reads along with it.
    UnitTrailer trailer;
    if (result == SPRITEFILE_OK)
        result = ReadUnitTrailer(file, trailer);
    if (result != SPRITEFILE_OK)
        return result;

    for (int a = 0; a < UnitSpriteGroup::kActionCount; ++a)
        CommitReusing(actions[a], group->sprites[a], group->anims[a]);
    group->firePointCount = trailer.firePointCount;
    // The element counts come from sizeof, so each copy covers the whole two-dimensional array,
    // including sets beyond firePointCount.
    std::copy(&trailer.firePoints[0][0], &trailer.firePoints[0][0] + sizeof(trailer.firePoints) / sizeof(POINT),
              &group->firePoints[0][0]);
    group->workFirePointCount = trailer.workFirePointCount;
    std::copy(&trailer.workFirePoints[0][0],
              &trailer.workFirePoints[0][0] + sizeof(trailer.workFirePoints) / sizeof(POINT),
              &group->workFirePoints[0][0]);
    std::copy(trailer.moveOffsets, trailer.moveOffsets + UnitSpriteGroup::kFacings, group->moveOffsets);
    std::copy(&trailer.shieldPoints[0][0], &trailer.shieldPoints[0][0] + sizeof(trailer.shieldPoints) / sizeof(POINT),
              &group->shieldPoints[0][0]);
    group->isDeath = trailer.isDeath;
    group->attackIsDirectional = trailer.attackIsDirectional;
    return SPRITEFILE_OK;
}

} // namespace

int SpriteFile::ReadGoodGroupBasic(GoodSpriteGroup* group) { return ReadGoodGroup(*this, group, ReadDepth::FirstFrame); }

int SpriteFile::ReadGoodGroupFull(GoodSpriteGroup* group) { return ReadGoodGroup(*this, group, ReadDepth::Full); }

int SpriteFile::ReadUnitGroupBasic(UnitSpriteGroup* group) { return ReadUnitGroup(*this, group, true); }

int SpriteFile::ReadUnitGroupFull(UnitSpriteGroup* group) { return ReadUnitGroup(*this, group, false); }

int SpriteFile::ReadProjectileGroup(ProjectileSpriteGroup* group)
{
    constexpr int kSetPoints = ProjectileSpriteGroup::kMaxFirePointSets * ProjectileSpriteGroup::kFacings;
    bool present = false;
    StagedAction move;
    int result = SkipOffsetTable(*this, ProjectileSpriteGroup::kActionCount);
    if (result == SPRITEFILE_OK)
        result = ReadPresence(*this, present);
    if (result == SPRITEFILE_OK && present) {
        // Only the shadowed tag is accepted, and no sprite is reused, because CommitAsNew replaces
        // the group's sprite with a new one.
        result = ReadStagedRecord(*this, kShadowedTag, nullptr, ReadDepth::Full, move.sprite);
        if (result == SPRITEFILE_OK)
            result = ReadStagedAnim(*this, ReadDepth::Full, move.anim);
        move.read = ActionRead::Kept;
        move.hasAnim = true;
    }
    uint16_t firePointCount = 0;
    // These arrays are not zero-initialised; each is fully read before it is used, since any
    // failed read returns before the copies.
    POINT firePoints[ProjectileSpriteGroup::kMaxFirePointSets][ProjectileSpriteGroup::kFacings];
    POINT moveOffsets[ProjectileSpriteGroup::kFacings];
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(*this, firePointCount);
    if (result == SPRITEFILE_OK)
        result = ReadStagedPoints(*this, &firePoints[0][0], kSetPoints);
    if (result == SPRITEFILE_OK)
        result = ReadStagedPoints(*this, moveOffsets, ProjectileSpriteGroup::kFacings);
    if (result == SPRITEFILE_OK)
        result = CheckSetCount(*this, firePointCount, ProjectileSpriteGroup::kMaxFirePointSets);
    if (result != SPRITEFILE_OK)
        return result;

    CommitAsNew(move, group->sprites[0], group->anims[0]);
    group->firePointCount = firePointCount;
    std::copy(&firePoints[0][0], &firePoints[0][0] + kSetPoints, &group->firePoints[0][0]);
    std::copy(moveOffsets, moveOffsets + ProjectileSpriteGroup::kFacings, group->moveOffsets);
    return SPRITEFILE_OK;
}

int SpriteFile::ReadEffectGroup(EffectSpriteGroup* group)
{
    StagedAction parts[EffectSpriteGroup::kSpriteCount];
    int result = SPRITEFILE_OK;
    // Each part is a presence word, a plain or faced record, a second presence word for its anim,
    // and the anim itself. The loop stops at the first error.
    for (int i = 0; i < EffectSpriteGroup::kSpriteCount && result == SPRITEFILE_OK; ++i) {
        bool present = false;
        if ((result = ReadPresence(*this, present)) != SPRITEFILE_OK || !present)
            continue;
        parts[i].read = ActionRead::Kept;
        if ((result = ReadStagedRecord(*this, kPlainOrFacedTags, nullptr, ReadDepth::Full, parts[i].sprite)) != SPRITEFILE_OK)
            continue;
        // The anim presence word is read straight into hasAnim, which CommitAsNew later consults.
        if ((result = ReadPresence(*this, parts[i].hasAnim)) != SPRITEFILE_OK || !parts[i].hasAnim)
            continue;
        result = ReadStagedAnim(*this, ReadDepth::Full, parts[i].anim);
    }
    if (result != SPRITEFILE_OK)
        return result;
    for (int i = 0; i < EffectSpriteGroup::kSpriteCount; ++i)
        CommitAsNew(parts[i], group->sprites[i], group->anims[i]);
    return SPRITEFILE_OK;
}

int SpriteFile::ReadSingleSprite(Sprite** sprite, Anim** anim)
{
    // Sprite::Save stores the plain record layout whatever the sprite's kind;
    // it comes back as a plain sprite.
    uint16_t tag = 0;
    RecordLayout layout = RecordLayout::Plain;
    StagedSprite stagedSprite;
    StagedAnim stagedAnim;
    // The tag only has to be one of the known layouts. It is read and then ignored, and the rest
    // is read as tag 0 with the plain layout.
    int result = ReadRecordLayout(*this, kAnyTag, nullptr, tag, layout);
    if (result == SPRITEFILE_OK)
        result = ReadStagedSprite(*this, 0, RecordLayout::Plain, ReadDepth::Full, stagedSprite);
    if (result == SPRITEFILE_OK)
        result = ReadStagedAnim(*this, ReadDepth::Full, stagedAnim);
    if (result != SPRITEFILE_OK)
        return result;
    // The outputs are written only on success, so a caller's pointers stay as they were on
    // failure; the caller owns the new objects.
    Sprite* madeSprite = new Sprite();
    ApplyStagedSprite(stagedSprite, madeSprite);
    Anim* madeAnim = new Anim();
    ApplyStagedAnim(stagedAnim, madeAnim);
    *sprite = madeSprite;
    *anim = madeAnim;
    return SPRITEFILE_OK;
}
