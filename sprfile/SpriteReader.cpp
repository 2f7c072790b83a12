#include "sprfile/SpriteFile.h"

#include "common/Diagnostics.h"
#include "group/Anim.h"
#include "sprfile/RecordReading.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

constexpr unsigned kPlainOrFaced = 1u << 0 | 1u << 1;
constexpr unsigned kShadowedOnly = 1u << 2;

int ReadRecordInto(SpriteFile& file, Sprite** entry, ReadDepth depth)
{
    uint16_t tag = 0;
    RecordLayout layout = RecordLayout::Plain;
    int result = ReadRecordTag(file, tag);
    if (result == SPRITEFILE_OK)
        result = LayoutOfTag(file, tag, kPlainOrFaced, layout);
    if (result != SPRITEFILE_OK)
        return result;
    if (*entry != nullptr && !SpriteMatchesLayout(*entry, layout)) {
        LogError("SpriteFile", "A sprite record in '%s' is of type %u, but the sprite it would fill is of another kind.",
                 file.GetPath(), static_cast<unsigned>(tag));
        return SPRITEFILE_DAMAGED;
    }
    StagedSprite staged;
    if ((result = ReadStagedSprite(file, tag, layout, depth, staged)) != SPRITEFILE_OK)
        return result;
    if (*entry == nullptr)
        *entry = NewSpriteFor(layout);
    ApplyStagedSprite(staged, *entry);
    return SPRITEFILE_OK;
}

// A record body read into a given object, which keeps its spriteType.
int ReadBodyInto(SpriteFile& file, Sprite* sprite, RecordLayout layout, ReadDepth depth)
{
    StagedSprite staged;
    const int result = ReadStagedSprite(file, static_cast<uint16_t>(sprite->spriteType), layout, depth, staged);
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

int SpriteFile::ReadFacedSpriteWshadowRecord(FacedSpriteWshadow** entry)
{
    uint16_t tag = 0;
    RecordLayout layout = RecordLayout::Plain;
    int result = ReadRecordTag(*this, tag);
    if (result == SPRITEFILE_OK)
        result = LayoutOfTag(*this, tag, kShadowedOnly, layout);
    StagedSprite staged;
    if (result == SPRITEFILE_OK)
        result = ReadStagedSprite(*this, tag, layout, ReadDepth::Full, staged);
    if (result != SPRITEFILE_OK)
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

int SpriteFile::SkipSpriteRecord()
{
    uint16_t tag = 0;
    RecordLayout layout = RecordLayout::Plain;
    int result = ReadRecordTag(*this, tag);
    if (result == SPRITEFILE_OK)
        result = LayoutOfTag(*this, tag, kPlainOrFaced, layout);
    StagedSprite ignored;
    if (result == SPRITEFILE_OK)
        result = ReadStagedSprite(*this, tag, layout, ReadDepth::Skip, ignored);
    return result;
}

int SpriteFile::ReadAnim(Anim* anim) { return ReadAnimInto(*this, anim, ReadDepth::Full); }

int SpriteFile::ReadAnimFirstFrame(Anim* anim) { return ReadAnimInto(*this, anim, ReadDepth::FirstFrame); }

int SpriteFile::SkipAnim() { return SkipAnimRecord(*this); }
