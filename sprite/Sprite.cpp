/*
 * Holds and imports a plain sprite's encoded frames. Frame arrays are MemAllocArray blocks of
 * owned EncodedFrame pointers, and the free helpers create, measure, release and replace their
 * entries; Sprite uses them for frames and halfFrames. Import either hands the frame names to the
 * thread's import observer, or loads each frame with LoadFrameImages and encodes it at full and
 * half size. Parse and Export read and write the sprite's script block through the shared
 * SpriteBlock helpers.
 */
#include "sprite/Sprite.h"

#include <cstdio>

#include "common/FolderListings.h"
#include "common/Memory.h"
#include "common/Messages.h"
#include "common/ProgressDot.h"
#include "image/FrameEncoder.h"
#include "image/FrameSheets.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/FrameImages.h"
#include "sprite/HalfFrameFiles.h"
#include "sprite/SpriteBlock.h"
#include "sprite/SpriteImportObserver.h"

EncodedFrame** NewFrameArray(uint16_t count)
{
    return MemAllocArray<EncodedFrame*>(count);
}

std::size_t FrameArrayLength(EncodedFrame* const* array)
{
    // The length comes from the allocation's size and not from numFrames, so it stays right after
    // SetNumFrames; for example, a 24-byte block of 8-byte pointers gives 3.
    return array == nullptr ? 0 : MemSize(array) / sizeof(EncodedFrame*);
}

void ReleaseFrameArray(EncodedFrame** array)
{
    const std::size_t length = FrameArrayLength(array);
    for (std::size_t i = 0; i < length; ++i)
        ReleaseEncodedFrame(array[i]);
    MemFree(array);
}

void ReplaceHeldFrame(EncodedFrame*& entry, EncodedFrame* frame)
{
    // Storing the entry's own frame again must not free it.
    if (entry != frame)
        ReleaseEncodedFrame(entry);
    entry = frame;
}

void NewFacingFrameArrays(FacingFrameArrays& arrays, uint16_t count)
{
    for (EncodedFrame**& array : arrays)
        array = NewFrameArray(count);
}

void ReleaseFacingFrameArrays(FacingFrameArrays& arrays)
{
    for (EncodedFrame**& array : arrays) {
        ReleaseFrameArray(array);
        array = nullptr;
    }
}

Sprite::Sprite()
    : spriteType(0),
      width(0),
      height(0),
      hotPoint{0, 0},
      numFrames(0),
      frames(nullptr),
      halfFrames(nullptr),
      firstFrame(0),
      currentFrame(0),
      drawTarget{}
{
}

Sprite::~Sprite()
{
    ReleaseFrameArrays();
}

void Sprite::ReleaseFrameArrays()
{
    ReleaseFrameArray(frames);
    ReleaseFrameArray(halfFrames);
    frames = nullptr;
    halfFrames = nullptr;
}

void Sprite::AllocFrameArrays()
{
    // The old arrays and their frames are freed first, so calling this again does not leak.
    ReleaseFrameArrays();
    frames = NewFrameArray(numFrames);
    halfFrames = NewFrameArray(numFrames);
}

int Sprite::Import(uint16_t count, const FrameNameList& imageNames, const FrameNameList& shadowNames)
{
    if (!CheckFrameCount("Sprite", count))
        return 0;
    // The observer gets the parsed block and the names; no arrays are allocated and nothing is
    // loaded.
    if (SpriteImportObserver* observer = CurrentSpriteImportObserver()) {
        numFrames = count;
        return observer->ObserveImport({this, 1, &hotPoint, &imageNames, &shadowNames, false, false});
    }

    ReleaseFrameArrays();
    numFrames = count;
    frames = NewFrameArray(count);
    halfFrames = NewFrameArray(count);

    // known is false because the parsed width and height are only a starting point; the first
    // image loaded sets the size.
    FrameSize size{width, height, false};
    FrameEncodeBuffer buffer;
    const ScopedFolderListings listings;
    const ScopedFrameSheets sheets(SheetLayout{width, height, firstFrame, count, 1});
    for (uint16_t i = 0; i < count; ++i) {
        LoadedFrame loaded;
        const FrameLoadResult result = LoadFrameImages("Sprite", imageNames[i], shadowNames[i], size, loaded);
        // Import stops at the first refusal, keeping the frames encoded so far; the message has
        // already been printed.
        if (result == FrameLoadResult::Refused)
            return 0;
        width = size.width;
        height = size.height;
        if (result == FrameLoadResult::Loaded) {
            // Full size first, so that a pixel the encoder refuses is told at the file's own coordinates.
            {
                const EncodingSource source(loaded.imagePath.c_str());
                frames[i] = EncodeMergedFrame(loaded.image, loaded.shadow, width, height, buffer);
            }
            // A hand-drawn half is told as its own file.
            const bool drawnHalf = loaded.halfImage != nullptr;
            // The second argument is true only when the half is reduced from the full-size image.
            const EncodingSource source(drawnHalf ? loaded.halfImagePath.c_str() : loaded.imagePath.c_str(),
                                        !drawnHalf);
            halfFrames[i] = EncodeMergedHalfFrame(loaded.image, loaded.shadow, loaded.halfImage, loaded.halfShadow,
                                                  width, height, buffer);
        } else if (result == FrameLoadResult::Unreadable) {
            // The message names loaded.imagePath, the file the loader tried, rather than the
            // listed name.
            EmitFormattedMessage(MessageStream::Out, "Could not find %s.%s\n", loaded.imagePath.c_str(),
                                 UnreadableFrameDetail(loaded.reason).c_str());
        } else {
            EmitFormattedMessage(MessageStream::Out, "Could not find %s.\n", imageNames[i]);
        }
        PrintProgressDot();
    }
    return 1;
}

int Sprite::Parse(Token& token)
{
    if (!ParseSpriteSizeFields(token, *this))
        return 0;
    if (!token.ExpectKeyword(kw::SPRITE_HOT_POINT))
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    // Both numbers must be read before hotPoint changes, so a failed parse leaves it as it was.
    if (!ReadScriptNumber(token, x) || !ReadScriptNumber(token, y))
        return 0;
    hotPoint = POINT{x, y};
    return token.ExpectCloseBrace();
}

void Sprite::Export(FILE* stream) const
{
    ExportSpriteSizeFields(stream, *this);
    std::fprintf(stream, "\t\t%s\t%d %d\n", KeywordName(kw::SPRITE_HOT_POINT), hotPoint.x, hotPoint.y);
    std::fprintf(stream, "\t}\n\n");
}

EncodedFrame* Sprite::GetFrame(uint16_t index) const
{
    // Both bounds are checked because numFrames can be changed after the arrays were made.
    if (index >= numFrames || index >= FrameArrayLength(frames))
        return nullptr;
    return frames[index];
}

EncodedFrame* Sprite::GetHalfFrame(uint16_t index) const
{
    if (index >= numFrames || index >= FrameArrayLength(halfFrames))
        return nullptr;
    return halfFrames[index];
}

void Sprite::SetFrame(uint16_t index, EncodedFrame* frame)
{
    if (frame == nullptr || index >= numFrames || index >= FrameArrayLength(frames))
        return;
    ReplaceHeldFrame(frames[index], frame);
}

void Sprite::SetHalfFrame(uint16_t index, EncodedFrame* frame)
{
    if (frame == nullptr || index >= numFrames || index >= FrameArrayLength(halfFrames))
        return;
    ReplaceHeldFrame(halfFrames[index], frame);
}
