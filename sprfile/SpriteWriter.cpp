/*
 * Writes sprites, animations and groups into a SpriteFile opened for writing, as 16- and 32-bit
 * fields and points. Single field writes report nothing; each writer ends by turning the
 * writeFailed flag into SPRITEFILE_SHORT_WRITE or SPRITEFILE_OK, so one result covers a whole
 * record. Group writers check sprite kinds before writing. On an unstorable sprite they report it
 * and return SPRITEFILE_UNSUPPORTED_SPRITE, which SaveSpriteFile turns into false without a second
 * message.
 */
#include "sprfile/SpriteFile.h"

#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "sprfile/RecordWriting.h"
#include "sprite/Sprite.h"

// The header fields come first, then the length tables of full and half frames, then both data
// blocks, so every length comes before the bytes. The result is that of the final WriteFrameData.
int SpriteFile::WriteSprite(Sprite* sprite)
{
    WriteU16(sprite->spriteType);
    WriteU16(sprite->width);
    WriteU16(sprite->height);
    WritePoint(*this, sprite->hotPoint);
    WriteU16(sprite->firstFrame);
    WriteU16(sprite->numFrames);
    // An entry whose image was missing is stored with length 0 and no bytes.
    WriteFrameLengths(*this, sprite->frames, sprite->numFrames);
    WriteFrameLengths(*this, sprite->halfFrames, sprite->numFrames);
    WriteFrameData(*this, sprite->frames, sprite->numFrames);
    return WriteFrameData(*this, sprite->halfFrames, sprite->numFrames);
}

// A null anim is stored as four zero header fields and no arrays, just as a zero-step anim would
// be. With numFrames 3 the record is four header fields, then three frame indices, three deltas
// and three transparencies.
int SpriteFile::WriteAnim(Anim* anim)
{
    if (anim == nullptr) {
        for (int i = 0; i < 4; ++i)
            WriteU16(0);
        return writeFailed ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
    }
    const uint16_t steps = anim->numFrames;
    WriteU16(anim->type);
    WriteU16(steps);
    WriteU16(anim->playbackTime);
    WriteU16(anim->delay);
    // Arrays that a failed parse never made are written as their defaults.
    for (uint16_t i = 0; i < steps; ++i)
        WriteU16(anim->frames != nullptr ? anim->frames[i] : 0);
    for (uint16_t i = 0; i < steps; ++i)
        WritePoint(*this, anim->deltas != nullptr ? anim->deltas[i] : POINT{0, 0});
    for (uint16_t i = 0; i < steps; ++i)
        WriteU16(anim->transparencies != nullptr ? anim->transparencies[i] : 15);
    return writeFailed ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
}

int SpriteFile::WriteSpriteAndAnim(Sprite* sprite, Anim* anim)
{
    WriteSprite(sprite);
    return WriteAnim(anim);
}

int SpriteFile::WriteGoodGroup(GoodSpriteGroup* group)
{
    // Only the idle sprite, index 0, is checked for a storable kind here.
    Sprite* idle = group->sprites[0];
    if (idle != nullptr && StoredKindOf(idle) != StoredKind::Plain) {
        ReportUnstorableSprite(idle, "Idle", "good");
        return SPRITEFILE_UNSUPPORTED_SPRITE;
    }
    // The helper receives the action count, a test for which actions hold a sprite, and the writer
    // of one action's sprite and anim.
    return WriteBodyWithOffsetTable(
        *this, GoodSpriteGroup::kActionCount,
        [&](int action) {
            return group->sprites[action] != nullptr;
        },
        [&](int action) {
            WriteSpriteAndAnim(group->sprites[action], group->anims[action]);
        },
        [] {});
}

int SpriteFile::WriteEffectGroup(EffectSpriteGroup* group)
{
    static const char* const kNames[EffectSpriteGroup::kSpriteCount] = {"effect", "flash"};
    for (int i = 0; i < EffectSpriteGroup::kSpriteCount; ++i) {
        Sprite* sprite = group->sprites[i];
        if (sprite != nullptr && StoredKindOf(sprite) != StoredKind::Plain) {
            ReportUnstorableSprite(sprite, kNames[i], "effect");
            return SPRITEFILE_UNSUPPORTED_SPRITE;
        }
    }
    // Each slot is a 32-bit presence flag, then the sprite, then a flag for its anim, then the
    // anim. Example: an effect with an anim and no flash writes 1, sprite, 1, anim, 0.
    for (int i = 0; i < EffectSpriteGroup::kSpriteCount; ++i) {
        Sprite* sprite = group->sprites[i];
        if (sprite == nullptr) {
            // An animation without its sprite is not stored.
            WriteU32(0);
            continue;
        }
        WriteU32(1);
        WriteSprite(sprite);
        Anim* anim = group->anims[i];
        WriteU32(anim != nullptr ? 1 : 0);
        if (anim != nullptr)
            WriteAnim(anim);
    }
    return writeFailed ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
}
