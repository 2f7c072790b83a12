/*
 * Reads sprite and anim records from a SpriteFile into staged copies, then applies them to live
 * Sprite and Anim objects. All numbers are little-endian, and ReadBlock refuses any block longer
 * than the bytes left, so a damaged count never causes a large allocation. A record's tag selects
 * its layout, which fixes how many facings and frame arrays it stores. All frame lengths are read
 * and validated before any frame, and each frame is checked by FrameIsSound. ReadDepth decides
 * whether frames are kept, limited to the first one, or skipped by seeking. ApplyStagedSprite and
 * ApplyStagedAnim then move the staged frames and arrays into the target objects.
 */
#include "sprfile/RecordReading.h"

#include <algorithm>

#include "common/Diagnostics.h"
#include "common/Memory.h"
#include "group/Anim.h"
#include "sprfile/SpriteFile.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

int EndsEarly(SpriteFile& file)
{
    LogError("SpriteFile", "'%s' ends in the middle of a record.", file.GetPath());
    return SPRITEFILE_SHORT_READ;
}

int ReadBlock(SpriteFile& file, std::vector<uint8_t>& bytes, std::size_t count)
{
    // The check comes before resize, so a count read from a damaged file can never grow the vector
    // past the bytes actually left.
    if (static_cast<uint64_t>(count) > static_cast<uint64_t>(file.Remaining()))
        return EndsEarly(file);
    bytes.resize(count);
    if (file.ReadBytes(bytes.data(), count) != SPRITEFILE_OK)
        return EndsEarly(file);
    return SPRITEFILE_OK;
}

uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    // Low byte first, for example 0x34 0x12 gives 0x1234.
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    // Two 16-bit halves, low half first, so the bytes 01 00 02 00 give 0x00020001.
    return uint32_t(U16At(bytes, offset)) | uint32_t(U16At(bytes, offset + 2)) << 16;
}

// Frame arrays a layout holds per facing (plain: one "facing").
int ArraysPerFacing(RecordLayout layout) { return layout == RecordLayout::FacedWithShadow ? 4 : 2; }
int FacingsOf(RecordLayout layout) { return layout == RecordLayout::Plain ? 1 : kStoredFacings; }

// The array must belong to the record being filled.
template <typename T>
void FillInPlace(T*& array, const std::vector<T>& values)
{
    // An existing array that is large enough is reused, and only its first values.size() entries
    // are overwritten. A smaller one is freed and replaced with one of exactly that size.
    const std::size_t needed = values.size() * sizeof(T);
    if (array == nullptr || MemSize(array) < needed) {
        MemFree(array);
        array = MemAllocArray<T>(values.size());
    }
    std::copy(values.begin(), values.end(), array);
}

} // namespace

int ReadStagedU16(SpriteFile& file, uint16_t& value)
{
    std::vector<uint8_t> bytes;
    if (int result = ReadBlock(file, bytes, 2))
        return result;
    value = U16At(bytes, 0);
    return SPRITEFILE_OK;
}

int ReadStagedU32(SpriteFile& file, uint32_t& value)
{
    std::vector<uint8_t> bytes;
    if (int result = ReadBlock(file, bytes, 4))
        return result;
    value = U32At(bytes, 0);
    return SPRITEFILE_OK;
}

int ReadStagedPoints(SpriteFile& file, POINT* points, int count)
{
    std::vector<uint8_t> bytes;
    // Each point takes 8 bytes, x then y, both as signed 32-bit values.
    if (int result = ReadBlock(file, bytes, std::size_t(count) * 8))
        return result;
    for (int i = 0; i < count; ++i)
        points[i] = POINT{static_cast<int32_t>(U32At(bytes, 8 * i)), static_cast<int32_t>(U32At(bytes, 8 * i + 4))};
    return SPRITEFILE_OK;
}

int ReadRecordTag(SpriteFile& file, uint16_t& tag) { return ReadStagedU16(file, tag); }

int LayoutOfTag(SpriteFile& file, uint16_t tag, unsigned acceptedTags, RecordLayout& layout)
{
    // acceptedTags holds bit n for tag n; for example, a mask of 3 takes tags 0 and 1 and rejects
    // 2. Tags above 2 are rejected before the shift.
    if (tag > 2 || (acceptedTags & (1u << tag)) == 0) {
        LogError("SpriteFile", "A sprite record in '%s' is of type %u, which this group does not take.",
                 file.GetPath(), static_cast<unsigned>(tag));
        return SPRITEFILE_DAMAGED;
    }
    layout = tag == 0 ? RecordLayout::Plain : tag == 1 ? RecordLayout::Faced : RecordLayout::FacedWithShadow;
    return SPRITEFILE_OK;
}

int ReadRecordLayout(SpriteFile& file, unsigned acceptedTags, Sprite* reused, uint16_t& tag, RecordLayout& layout)
{
    int result = ReadRecordTag(file, tag);
    if (result == SPRITEFILE_OK)
        result = LayoutOfTag(file, tag, acceptedTags, layout);
    if (result != SPRITEFILE_OK)
        return result;
    // A reused sprite is filled in place later, so its class must match the record's layout.
    if (reused != nullptr && !SpriteMatchesLayout(reused, layout)) {
        LogError("SpriteFile", "A sprite record in '%s' is of type %u, but the sprite it would fill is of another kind.",
                 file.GetPath(), static_cast<unsigned>(tag));
        return SPRITEFILE_DAMAGED;
    }
    return SPRITEFILE_OK;
}

int ReadStagedRecord(SpriteFile& file, unsigned acceptedTags, Sprite* reused, ReadDepth depth, StagedSprite& staged)
{
    uint16_t tag = 0;
    RecordLayout layout = RecordLayout::Plain;
    // Nothing is reused for a skipped record, because CommitReusing deletes the sprite anyway, and
    // a kind mismatch must not fail a read that keeps nothing.
    const int result = ReadRecordLayout(file, acceptedTags, depth == ReadDepth::Skip ? nullptr : reused, tag, layout);
    if (result != SPRITEFILE_OK)
        return result;
    return ReadStagedSprite(file, tag, layout, depth, staged);
}

int ReadStagedSprite(SpriteFile& file, uint16_t tag, RecordLayout layout, ReadDepth depth, StagedSprite& staged)
{
    // The staging is reset, so frames left from an earlier use never reach ApplyStagedSprite.
    staged = StagedSprite();
    staged.spriteType = tag;
    staged.layout = layout;
    int result = ReadStagedU16(file, staged.width);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, staged.height);
    if (result == SPRITEFILE_OK)
        result = layout == RecordLayout::Plain ? ReadStagedPoints(file, &staged.hotPoint, 1)
                                               : ReadStagedPoints(file, staged.hotPoints, kStoredFacings);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, staged.firstFrame);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, staged.storedFrames);
    if (result == SPRITEFILE_OK && layout == RecordLayout::FacedWithShadow)
        result = ReadStagedU16(file, staged.hasShadows);
    if (result != SPRITEFILE_OK)
        return result;

    const uint16_t count = staged.storedFrames;
    // The frame count is limited before the length table is sized from it.
    if (count > kMaxFramesPerRecord) {
        LogError("SpriteFile", "A sprite record in '%s' holds %u frames; at most %u can be read.", file.GetPath(),
                 static_cast<unsigned>(count), static_cast<unsigned>(kMaxFramesPerRecord));
        return SPRITEFILE_DAMAGED;
    }
    // A first-frame read needs a frame to keep; with none, the resulting sprite would have no
    // frame for its numFrames of 1.
    if (depth == ReadDepth::FirstFrame && count == 0) {
        LogError("SpriteFile", "A sprite record in '%s' holds no frame to keep.", file.GetPath());
        return SPRITEFILE_DAMAGED;
    }

    // Runs stored in the file, in order; a shadowed record without shadows
    // stores only the image runs of each facing.
    const int perFacing = ArraysPerFacing(layout);
    // For example, a shadowed record with hasShadows 0 has perFacing 4 but stores 2 runs, so
    // storedRuns is 0, 1, 4, 5 and so on. The shadow runs 2, 3, 6, 7 stay empty. A plain record
    // with 3 frames has storedRuns {0, 1} and a length block of 2 × 3 × 4 = 24 bytes.
    const int storedPerFacing = layout == RecordLayout::FacedWithShadow && staged.hasShadows == 0 ? 2 : perFacing;
    const int facings = FacingsOf(layout);
    std::vector<int> storedRuns;   // index into staged.runs of each stored run
    for (int f = 0; f < facings; ++f)
        for (int k = 0; k < storedPerFacing; ++k)
            storedRuns.push_back(f * perFacing + k);

    std::vector<uint8_t> lengthBytes;
    if ((result = ReadBlock(file, lengthBytes, storedRuns.size() * count * 4)) != SPRITEFILE_OK)
        return result;
    uint64_t total = 0;
    for (std::size_t i = 0; i < storedRuns.size() * count; ++i) {
        const uint32_t length = U32At(lengthBytes, 4 * i);
        // Frames are made of 16-bit words, so an odd byte length cannot be a frame.
        if (length % 2 != 0) {
            LogError("SpriteFile", "A frame in '%s' is damaged.", file.GetPath());
            return SPRITEFILE_DAMAGED;
        }
        total += length;
    }
    // The sum is checked before any frame is allocated, so lengths that add up past the end fail
    // as damaged here rather than partway through.
    if (total > static_cast<uint64_t>(file.Remaining())) {
        LogError("SpriteFile", "Frame lengths in '%s' reach past the end of the file.", file.GetPath());
        return SPRITEFILE_DAMAGED;
    }

    // Every run exists, including those the file does not store, so ApplyStagedSprite can index
    // each run by facing and array.
    staged.runs.resize(std::size_t(facings) * perFacing);
    for (auto& run : staged.runs)
        run.resize(count);
    for (std::size_t r = 0; r < storedRuns.size(); ++r) {
        const int target = storedRuns[r];
        // Odd arrays of each facing hold half-size frames.
        const bool half = target % 2 == 1;
        // For example, a sprite 33 pixels wide has half frames 16 pixels wide.
        const uint16_t frameWidth = half ? staged.width >> 1 : staged.width;
        const uint16_t frameHeight = half ? staged.height >> 1 : staged.height;
        for (uint16_t i = 0; i < count; ++i) {
            const uint32_t length = U32At(lengthBytes, 4 * (r * count + i));
            if (length == 0)
                continue;   // an empty entry, as the writer stores a missing frame
            // Frames that are not kept are passed over with a seek, in stored order, so the reader
            // stays at the next frame's bytes.
            if (depth == ReadDepth::Skip || (depth == ReadDepth::FirstFrame && i > 0)) {
                if (file.Seek(file.Tell() + int64_t{length}) != 0)
                    return EndsEarly(file);
                continue;
            }
            // The length is in bytes and the frame in words, so a length of 14 allocates 7 words.
            FramePtr frame(AllocateEncodedFrame(length / 2));
            if (file.ReadBytes(frame.get(), length) != SPRITEFILE_OK)
                return EndsEarly(file);
            if (!FrameIsSound(frame.get(), length / 2, frameWidth, frameHeight)) {
                LogError("SpriteFile", "A frame in '%s' is damaged.", file.GetPath());
                return SPRITEFILE_DAMAGED;
            }
            FixFrameColors(frame.get());
            staged.runs[target][i] = std::move(frame);
        }
    }
    // storedFrames keeps the count in the file; numFrames is what the sprite ends up exposing.
    staged.numFrames = depth == ReadDepth::FirstFrame ? 1 : count;
    return SPRITEFILE_OK;
}

int ReadStagedAnim(SpriteFile& file, ReadDepth depth, StagedAnim& staged)
{
    staged = StagedAnim();
    uint16_t steps = 0;
    int result = ReadStagedU16(file, staged.type);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, steps);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, staged.playbackTime);
    if (result == SPRITEFILE_OK)
        result = ReadStagedU16(file, staged.delay);
    if (result != SPRITEFILE_OK)
        return result;
    // This also guards the division of playbackTime by steps further down.
    if (depth == ReadDepth::FirstFrame && steps == 0) {
        LogError("SpriteFile", "An animation in '%s' has no steps.", file.GetPath());
        return SPRITEFILE_DAMAGED;
    }
    if (depth == ReadDepth::Skip) {
        // The bytes left are compared first, so a seek never goes past the end.
        if (uint64_t(steps) * 12 > static_cast<uint64_t>(file.Remaining()))
            return EndsEarly(file);
        return file.Seek(file.Tell() + int64_t{steps} * 12) == 0 ? SPRITEFILE_OK : EndsEarly(file);
    }
    std::vector<uint8_t> bytes;
    // Each step takes 12 bytes, stored as three separate arrays. For example, with 3 steps the
    // frames are at 0, 2 and 4, the deltas at 6, 14 and 22, and the transparencies at 30, 32 and
    // 34.
    if ((result = ReadBlock(file, bytes, std::size_t(steps) * 12)) != SPRITEFILE_OK)
        return result;
    staged.frames.resize(steps);
    staged.deltas.resize(steps);
    staged.transparencies.resize(steps);
    for (uint16_t i = 0; i < steps; ++i) {
        staged.frames[i] = U16At(bytes, 2 * i);
        const std::size_t delta = 2 * std::size_t(steps) + 8 * i;
        staged.deltas[i] = POINT{static_cast<int32_t>(U32At(bytes, delta)), static_cast<int32_t>(U32At(bytes, delta + 4))};
        staged.transparencies[i] = U16At(bytes, 10 * std::size_t(steps) + 2 * i);
    }
    staged.numFrames = steps;
    // One step remains, with the average step time: 300 over 3 steps gives 100. Its frame index is
    // set to 0, the only frame a first-frame sprite keeps.
    if (depth == ReadDepth::FirstFrame) {
        staged.playbackTime = static_cast<uint16_t>(staged.playbackTime / steps);
        staged.numFrames = 1;
        staged.frames[0] = 0;
    }
    return SPRITEFILE_OK;
}

int SkipAnimRecord(SpriteFile& file)
{
    StagedAnim ignored;
    return ReadStagedAnim(file, ReadDepth::Skip, ignored);
}

bool SpriteMatchesLayout(Sprite* sprite, RecordLayout layout)
{
    const bool shadowed = dynamic_cast<FacedSpriteWshadow*>(sprite) != nullptr;
    const bool faced = dynamic_cast<FacedSprite*>(sprite) != nullptr;
    switch (layout) {
    // Plain accepts only a sprite that casts to neither faced class.
    case RecordLayout::Plain: return !shadowed && !faced;
    case RecordLayout::Faced: return faced;
    case RecordLayout::FacedWithShadow: return shadowed;
    }
    return false;
}

Sprite* NewSpriteFor(RecordLayout layout)
{
    switch (layout) {
    case RecordLayout::Faced: return new FacedSprite();
    case RecordLayout::FacedWithShadow: return new FacedSpriteWshadow();
    case RecordLayout::Plain: break;
    }
    // A plain layout, and any value outside the switch, gets a plain Sprite.
    return new Sprite();
}

void ApplyStagedSprite(StagedSprite& staged, Sprite* sprite)
{
    sprite->spriteType = staged.spriteType;
    sprite->width = staged.width;
    sprite->height = staged.height;
    sprite->firstFrame = staged.firstFrame;
    // numFrames holds the stored count while the frame arrays are allocated and filled, and it is
    // lowered to staged.numFrames only at the end.
    sprite->numFrames = staged.storedFrames;
    switch (staged.layout) {
    case RecordLayout::Plain:
        sprite->hotPoint = staged.hotPoint;
        sprite->AllocFrameArrays();
        for (uint16_t i = 0; i < staged.storedFrames; ++i) {
            // release() hands each frame to the sprite. A run entry that stayed null, such as a
            // skipped, missing or unstored shadow frame, leaves a null slot.
            sprite->frames[i] = staged.runs[0][i].release();
            sprite->halfFrames[i] = staged.runs[1][i].release();
        }
        break;
    case RecordLayout::Faced: {
        FacedSprite* faced = static_cast<FacedSprite*>(sprite);
        std::copy(staged.hotPoints, staged.hotPoints + kStoredFacings, faced->hotPoints);
        faced->AllocFrameArrays();
        for (int f = 0; f < kStoredFacings; ++f) {
            for (uint16_t i = 0; i < staged.storedFrames; ++i) {
                faced->facingFrames[f][i] = staged.runs[2 * f][i].release();
                faced->facingHalfFrames[f][i] = staged.runs[2 * f + 1][i].release();
            }
        }
        break;
    }
    case RecordLayout::FacedWithShadow: {
        FacedSpriteWshadow* shadowed = static_cast<FacedSpriteWshadow*>(sprite);
        std::copy(staged.hotPoints, staged.hotPoints + kStoredFacings, shadowed->hotPoints);
        shadowed->hasShadows = staged.hasShadows;
        shadowed->AllocFrameArrays();
        for (int f = 0; f < kStoredFacings; ++f) {
            for (uint16_t i = 0; i < staged.storedFrames; ++i) {
                shadowed->facingFrames[f][i] = staged.runs[4 * f][i].release();
                shadowed->facingHalfFrames[f][i] = staged.runs[4 * f + 1][i].release();
                shadowed->facingShadows[f][i] = staged.runs[4 * f + 2][i].release();
                shadowed->facingHalfShadows[f][i] = staged.runs[4 * f + 3][i].release();
            }
        }
        break;
    }
    }
    // After a first-frame read this is 1, although the arrays hold storedFrames slots.
    sprite->numFrames = staged.numFrames;
}

void ApplyStagedAnim(const StagedAnim& staged, Anim* anim)
{
    anim->type = staged.type;
    anim->numFrames = staged.numFrames;
    anim->playbackTime = staged.playbackTime;
    anim->delay = staged.delay;
    // Arrays held for another owner are neither overwritten nor kept.
    anim->DetachSharedArrays();
    FillInPlace(anim->frames, staged.frames);
    FillInPlace(anim->deltas, staged.deltas);
    FillInPlace(anim->transparencies, staged.transparencies);
}

bool FrameIsSound(const EncodedFrame* frame, std::size_t words, uint16_t width, uint16_t height)
{
    // A frame starts with its height, then one row offset per row, so at least 1 + height words
    // must exist before any row is read.
    if (words < 1 || frame[0] != height || words < std::size_t(1) + height)
        return false;
    const std::size_t runStart = std::size_t(1) + height;
    // Rows follow one another with nothing between or after them, as the
    // encoder writes them: no word is read by two rows (a colour of one row
    // must never be another row's header, which would change meaning once
    // the colours are converted) and none is left over.
    std::size_t position = runStart;
    for (uint16_t row = 0; row < height; ++row) {
        const uint16_t offset = frame[1 + row];
        if (offset == EMPTY_ROW)
            continue;
        // A row's offset must point exactly where the previous row ended. For example, with height
        // 2 the runs start at word 3, and if row 0 ends at word 7 then row 1's offset must be 4.
        if (runStart + offset != position)
            return false;
        uint32_t pixels = 0;
        for (;;) {
            if (position >= words)
                return false;
            const uint16_t header = frame[position++];
            const unsigned count = RunCount(header);
            // Only the headers the encoder writes: a row end of 0 or 0xF,
            // no empty runs, and alpha strictly between clear and opaque.
            if ((header >> 12 != 0 && !IsRowEnd(header)) || count == 0)
                return false;
            switch (RunKind(header)) {
            case RUN_TRANSPARENT:
            case RUN_SHADOW:
                pixels += count;
                break;
            // An opaque run is followed by one colour word per pixel, which is skipped over here.
            case RUN_OPAQUE:
                pixels += count;
                position += count;
                break;
            // For an alpha run the count is the alpha level, and the run covers one pixel with one
            // colour word.
            case RUN_ALPHA:
                if (count == 0xFF)
                    return false;
                pixels += 1;
                position += 1;
                break;
            default:
                return false;
            }
            // This catches colour words that reach past the frame as well as a row wider than the
            // sprite.
            if (position > words || pixels > width)
                return false;
            if (IsRowEnd(header))
                break;
        }
        // Every non-empty row must cover the full width exactly.
        if (pixels != width)
            return false;
    }
    // The last row must end on the frame's last word, so no trailing words are allowed.
    return position == words;
}
