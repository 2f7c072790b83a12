/*
 * Shared write helpers for sprite file records: points as pairs of u32 words, frame length tables
 * and frame bytes, a group body whose action offset table is filled in afterwards, and a check
 * that a sprite's class agrees with its spriteType. The helpers keep writing after a failed write
 * instead of stopping. Each one reports through Status, which reads the file's lasting
 * write-failed flag, so a short write anywhere shows up as 5 from the next helper that returns.
 */
#include "sprfile/RecordWriting.h"

#include <vector>

#include "common/Diagnostics.h"
#include "common/Memory.h"
#include "sprfile/SpriteFile.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

int Status(SpriteFile& file)
{
    return file.WriteFailed() ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
}

} // namespace

int WritePoint(SpriteFile& file, const POINT& point)
{
    // Negative coordinates are stored in two's complement, so -1 becomes 0xFFFFFFFF.
    file.WriteU32(static_cast<uint32_t>(point.x));
    return file.WriteU32(static_cast<uint32_t>(point.y));
}

int WritePoints(SpriteFile& file, const POINT* points, int count)
{
    for (int i = 0; i < count; ++i)
        WritePoint(file, points[i]);
    return Status(file);
}

int WriteFrameLengths(SpriteFile& file, EncodedFrame* const* frames, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        // A null array counts as all empty entries, so exactly count words are still written.
        EncodedFrame* frame = frames != nullptr ? frames[i] : nullptr;
        file.WriteU32(frame != nullptr ? static_cast<uint32_t>(MemSize(frame)) : 0);
    }
    return Status(file);
}

int WriteFrameData(SpriteFile& file, EncodedFrame* const* frames, uint16_t count)
{
    // An absent array writes no bytes, which agrees with the 0 lengths WriteFrameLengths stores
    // for it.
    if (frames == nullptr)
        return Status(file);
    for (uint16_t i = 0; i < count; ++i) {
        if (frames[i] != nullptr)
            file.WriteBytes(frames[i], MemSize(frames[i]));
    }
    return Status(file);
}

int WriteBodyWithOffsetTable(SpriteFile& file, int actionCount, const std::function<bool(int)>& isPresent,
                             const std::function<void(int)>& writeAction, const std::function<void()>& writeTrailer)
{
    // These placeholders are later overwritten by seeking to byte 12, so the table must be written
    // right after the header.
    for (int i = 0; i < actionCount; ++i)
        file.WriteU32(0);
    std::vector<uint32_t> offsets(actionCount, 0xFFFFFFFFu);
    for (int i = 0; i < actionCount; ++i) {
        if (!isPresent(i)) {
            file.WriteU32(0);
            continue;
        }
        file.WriteU32(1);
        // The recorded offset is the first byte after the presence word, where the action's
        // records begin.
        offsets[i] = static_cast<uint32_t>(file.Tell());
        writeAction(i);
    }
    writeTrailer();
    const int64_t end = file.Tell();
    // With 3 actions the table fills bytes 12 to 23, and absent actions keep 0xFFFFFFFF.
    file.Seek(kSpriteFileHeaderSize);
    for (uint32_t offset : offsets)
        file.WriteU32(offset);
    // Going back to the end lets later writes append after the trailer.
    file.Seek(end);
    return Status(file);
}

StoredKind StoredKindOf(Sprite* sprite)
{
    // The shadowed class is tested first. A sprite that casts to neither class is taken as plain
    // and must have type 0.
    if (dynamic_cast<FacedSpriteWshadow*>(sprite) != nullptr)
        return sprite->spriteType == 2 ? StoredKind::FacedWithShadow : StoredKind::Mismatch;
    if (dynamic_cast<FacedSprite*>(sprite) != nullptr)
        return sprite->spriteType == 1 ? StoredKind::Faced : StoredKind::Mismatch;
    return sprite->spriteType == 0 ? StoredKind::Plain : StoredKind::Mismatch;
}

void ReportUnstorableSprite(Sprite* sprite, const char* action, const char* group)
{
    LogError("SpriteFile", "The %s sprite of this %s group is of type %u, which its sprite file cannot hold.", action,
             group, static_cast<unsigned>(sprite->spriteType));
}
