/*
 * Writes sprites and groups into a SpriteFile in the record layout that RecordReading reads back.
 * A faced record carries tag 1 and a shadowed one tag 2, then size, per-facing hot points, first
 * frame and frame count, then every length table of every facing, and only after those all the
 * frame data in the same order. The group writers reject sprites of a kind the group cannot store
 * before the body is begun, then pass WriteBodyWithOffsetTable three callbacks: presence per
 * action, the record of one action, and the group's trailer. Write errors are not checked per
 * call; the writeFailed flag is examined once at the end of a record.
 */
#include "sprfile/SpriteFile.h"

#include "group/Anim.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/RecordWriting.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"

int SpriteFile::WriteFacedSprite(FacedSprite* sprite)
{
    const uint16_t count = sprite->numFrames;
    // The tag matches LayoutOfTag, where 1 means Faced.
    WriteU16(1);
    WriteU16(sprite->width);
    WriteU16(sprite->height);
    WritePoints(*this, sprite->hotPoints, kStoredFacings);
    WriteU16(sprite->firstFrame);
    WriteU16(count);
    // All length tables come first because ReadStagedSprite reads every length in one block and
    // checks their sum against the bytes left before it reads any frame.
    for (int f = 0; f < kStoredFacings; ++f) {
        WriteFrameLengths(*this, sprite->facingFrames[f], count);
        WriteFrameLengths(*this, sprite->facingHalfFrames[f], count);
    }
    for (int f = 0; f < kStoredFacings; ++f) {
        WriteFrameData(*this, sprite->facingFrames[f], count);
        WriteFrameData(*this, sprite->facingHalfFrames[f], count);
    }
    return writeFailed ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
}

int SpriteFile::WriteFacedSpriteWshadow(FacedSpriteWshadow* sprite)
{
    const uint16_t count = sprite->numFrames;
    const bool shadows = sprite->hasShadows != 0;
    // Tag 2 is the shadowed layout. The hasShadows word written below decides whether the reader
    // expects two or four runs per facing.
    WriteU16(2);
    WriteU16(sprite->width);
    WriteU16(sprite->height);
    WritePoints(*this, sprite->hotPoints, kStoredFacings);
    WriteU16(sprite->firstFrame);
    WriteU16(count);
    WriteU16(sprite->hasShadows);
    for (int f = 0; f < kStoredFacings; ++f) {
        WriteFrameLengths(*this, sprite->facingFrames[f], count);
        WriteFrameLengths(*this, sprite->facingHalfFrames[f], count);
        // Shadow runs are skipped entirely when the sprite has none; the reader then leaves those
        // runs empty.
        if (shadows) {
            WriteFrameLengths(*this, sprite->facingShadows[f], count);
            WriteFrameLengths(*this, sprite->facingHalfShadows[f], count);
        }
    }
    for (int f = 0; f < kStoredFacings; ++f) {
        WriteFrameData(*this, sprite->facingFrames[f], count);
        WriteFrameData(*this, sprite->facingHalfFrames[f], count);
        if (shadows) {
            WriteFrameData(*this, sprite->facingShadows[f], count);
            WriteFrameData(*this, sprite->facingHalfShadows[f], count);
        }
    }
    return writeFailed ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
}

// Sprite and anim are written back to back, as ReadStagedAction reads a record and then its anim.
int SpriteFile::WriteFacedSpriteAndAnim(FacedSprite* sprite, Anim* anim)
{
    WriteFacedSprite(sprite);
    return WriteAnim(anim);
}

int SpriteFile::WriteFacedSpriteWshadowAndAnim(FacedSpriteWshadow* sprite, Anim* anim)
{
    WriteFacedSpriteWshadow(sprite);
    return WriteAnim(anim);
}

int SpriteFile::WriteUnitGroup(UnitSpriteGroup* group)
{
    static const char* const kActionNames[UnitSpriteGroup::kActionCount] = {"Move", "Attack", "Idle", "Victory",
                                                                            "Work"};
    // Every present sprite is checked before WriteBodyWithOffsetTable is called, so an unstorable
    // one fails with SPRITEFILE_UNSUPPORTED_SPRITE before the body is started. Absent actions are
    // allowed.
    for (int a = 0; a < UnitSpriteGroup::kActionCount; ++a) {
        Sprite* sprite = group->sprites[a];
        if (sprite == nullptr)
            continue;
        StoredKind kind = StoredKindOf(sprite);
        if (kind != StoredKind::Plain && kind != StoredKind::Faced) {
            ReportUnstorableSprite(sprite, kActionNames[a], "unit");
            return SPRITEFILE_UNSUPPORTED_SPRITE;
        }
    }
    return WriteBodyWithOffsetTable(
        *this, UnitSpriteGroup::kActionCount,
        [&](int action) {
            return group->sprites[action] != nullptr;
        },
        [&](int action) {
            Sprite* sprite = group->sprites[action];
            // A Faced sprite gets the faced record and any other stored kind the plain one,
            // matching the tags the reader accepts for unit actions.
            if (StoredKindOf(sprite) == StoredKind::Faced)
                WriteFacedSpriteAndAnim(static_cast<FacedSprite*>(sprite), group->anims[action]);
            else
                WriteSpriteAndAnim(sprite, group->anims[action]);
        },
        [&] {
            // The trailer order must match ReadUnitTrailer field for field: fire point count and
            // sets, work fire point count and sets, move offsets, shield points, then the two
            // flags.
            WriteU16(group->firePointCount);
            WritePoints(*this, &group->firePoints[0][0],
                        UnitSpriteGroup::kMaxFirePointSets * UnitSpriteGroup::kFacings);
            WriteU16(group->workFirePointCount);
            WritePoints(*this, &group->workFirePoints[0][0],
                        UnitSpriteGroup::kMaxFirePointSets * UnitSpriteGroup::kFacings);
            WritePoints(*this, group->moveOffsets, UnitSpriteGroup::kFacings);
            WritePoints(*this, &group->shieldPoints[0][0], UnitSpriteGroup::kActionCount * UnitSpriteGroup::kFacings);
            WriteU16(static_cast<uint32_t>(group->isDeath));
            WriteU16(static_cast<uint32_t>(group->attackIsDirectional));
        });
}

int SpriteFile::WriteProjectileGroup(ProjectileSpriteGroup* group)
{
    // Only a shadowed faced sprite is storable here, because ReadProjectileGroup accepts only the
    // shadowed tag.
    FacedSpriteWshadow* move = group->sprites[0];
    if (move != nullptr && StoredKindOf(move) != StoredKind::FacedWithShadow) {
        ReportUnstorableSprite(move, "Move", "projectile");
        return SPRITEFILE_UNSUPPORTED_SPRITE;
    }
    return WriteBodyWithOffsetTable(
        *this, ProjectileSpriteGroup::kActionCount,
        [&](int action) {
            return group->sprites[action] != nullptr;
        },
        [&](int action) {
            WriteFacedSpriteWshadowAndAnim(group->sprites[action], group->anims[action]);
        },
        [&] {
            WriteU16(static_cast<uint32_t>(group->firePointCount));
            WritePoints(*this, &group->firePoints[0][0],
                        ProjectileSpriteGroup::kMaxFirePointSets * ProjectileSpriteGroup::kFacings);
            WritePoints(*this, group->moveOffsets, ProjectileSpriteGroup::kFacings);
        });
}
