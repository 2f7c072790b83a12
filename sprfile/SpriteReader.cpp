/*
 * Fills sprites and animations from an open SpriteFile in two steps. A staged read
 * (ReadStagedRecord, ReadStagedSprite or ReadStagedAnim) fills a local StagedSprite or StagedAnim.
 * Apply then copies it into the target, but only when that read returned SPRITEFILE_OK, so a
 * failed read returns its code and leaves the target untouched. The Full, FirstFrame and Skip
 * depths share one path; a skip stages into an object that is then dropped.
 */
#include "sprfile/SpriteFile.h"

#include "group/Anim.h"
#include "sprfile/RecordReading.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

// Any nonzero staged result is returned before *entry is touched. A null *entry gets an object
// built for the layout the record held; a non-null one is filled in place.
int ReadRecordInto(SpriteFile& file, Sprite** entry, ReadDepth depth)
{
    StagedSprite staged;
    if (int result = ReadStagedRecord(file, kPlainOrFacedTags, *entry, depth, staged))
        return result;
    if (*entry == nullptr)
        *entry = NewSpriteFor(staged.layout);
    ApplyStagedSprite(staged, *entry);
    return SPRITEFILE_OK;
}

// A record body read into a given object, which keeps its spriteType.
int ReadBodyInto(SpriteFile& file, Sprite* sprite, RecordLayout layout, ReadDepth depth)
{
    StagedSprite staged;
    const int result = ReadStagedSprite(file, static_cast<uint16_t>(sprite->spriteType), layout, depth, staged);
    // Only a complete read reaches the sprite; after a failure it keeps all its old fields.
    if (result == SPRITEFILE_OK)
        ApplyStagedSprite(staged, sprite);
    return result;
}

int ReadAnimInto(SpriteFile& file, Anim* anim, ReadDepth depth)
{
    StagedAnim staged;
    const int result = ReadStagedAnim(file, depth, staged);
    if (result == SPRITEFILE_OK)
        ApplyStagedAnim(staged, anim);
    return result;
}

} // namespace

int SpriteFile::ReadSpriteRecord(Sprite** entry) { return ReadRecordInto(*this, entry, ReadDepth::Full); }

int SpriteFile::ReadSpriteRecordFirstFrame(Sprite** entry)
{
    return ReadRecordInto(*this, entry, ReadDepth::FirstFrame);
}

// Accepts only the shadowed tag and always builds a fresh object. The old *entry is deleted only
// after the new one is filled, so on failure *entry still points at the old object.
int SpriteFile::ReadFacedSpriteWshadowRecord(FacedSpriteWshadow** entry)
{
    StagedSprite staged;
    if (int result = ReadStagedRecord(*this, kShadowedTag, nullptr, ReadDepth::Full, staged))
        return result;
    FacedSpriteWshadow* sprite = new FacedSpriteWshadow();
    ApplyStagedSprite(staged, sprite);
    delete *entry;
    *entry = sprite;
    return SPRITEFILE_OK;
}

int SpriteFile::ReadSprite(Sprite* sprite) { return ReadBodyInto(*this, sprite, RecordLayout::Plain, ReadDepth::Full); }

int SpriteFile::ReadFacedSprite(FacedSprite* sprite)
{
    return ReadBodyInto(*this, sprite, RecordLayout::Faced, ReadDepth::Full);
}

int SpriteFile::ReadFacedSpriteWshadow(FacedSpriteWshadow* sprite)
{
    return ReadBodyInto(*this, sprite, RecordLayout::FacedWithShadow, ReadDepth::Full);
}

int SpriteFile::ReadSpriteFirstFrame(Sprite* sprite)
{
    return ReadBodyInto(*this, sprite, RecordLayout::Plain, ReadDepth::FirstFrame);
}

int SpriteFile::ReadFacedSpriteFirstFrame(FacedSprite* sprite)
{
    return ReadBodyInto(*this, sprite, RecordLayout::Faced, ReadDepth::FirstFrame);
}

// Passes over one record of a plain or faced tag without keeping anything from it.
int SpriteFile::SkipSpriteRecord()
{
    StagedSprite ignored;
    return ReadStagedRecord(*this, kPlainOrFacedTags, nullptr, ReadDepth::Skip, ignored);
}

int SpriteFile::ReadAnim(Anim* anim) { return ReadAnimInto(*this, anim, ReadDepth::Full); }

int SpriteFile::ReadAnimFirstFrame(Anim* anim) { return ReadAnimInto(*this, anim, ReadDepth::FirstFrame); }

int SpriteFile::SkipAnim() { return SkipAnimRecord(*this); }
