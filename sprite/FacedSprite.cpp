/*
 * Holds a sprite whose frames come once per stored facing: each facing has a full and a half frame
 * array of numFrames entries and its own hot point. Import has two paths. With an active import
 * observer it sets only numFrames and passes the name lists on. Otherwise it loads every image
 * with its shadow and encodes a merged full frame and half frame for each facing and index. Parse
 * and Export carry the size fields followed by the hot points. The frame arrays are released
 * before each new set is made, and again in the destructor.
 */
#include "sprite/FacedSprite.h"

#include <cstdio>

#include "common/Diagnostics.h"
#include "common/FolderListings.h"
#include "common/ProgressDot.h"

#include "image/FrameEncoder.h"
#include "image/FrameSheets.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/FrameImages.h"
#include "sprite/HalfFrameFiles.h"
#include "sprite/SpriteBlock.h"
#include "sprite/SpriteImportObserver.h"

// Traced: (-1,-1) gives 7, (-1,0) gives 6, (0,-2) gives 0, (3,0) gives 2 and (2,5) gives 3. (0,0)
// falls into the dx == 0 branch and gives 4, the same as straight down.
int32_t FacingFromDelta(int32_t dx, int32_t dy)
{
    if (dx < 0)
        return dy < 0 ? 7 : (dy == 0 ? 6 : 5);
    if (dx == 0)
        return dy < 0 ? 0 : 4;
    return dy < 0 ? 1 : (dy == 0 ? 2 : 3);
}

FacedSprite::FacedSprite() : facingFrames{}, facingHalfFrames{}, hotPoints{}
{
    spriteType = 1;
}

FacedSprite::~FacedSprite()
{
    ReleaseFacingArrays();
}

void FacedSprite::ReleaseFacingArrays()
{
    ReleaseFacingFrameArrays(facingFrames);
    ReleaseFacingFrameArrays(facingHalfFrames);
}

// The release comes first so that a second call replaces the old set; numFrames must already hold
// the new count.
void FacedSprite::AllocFrameArrays()
{
    ReleaseFacingArrays();
    NewFacingFrameArrays(facingFrames, numFrames);
    NewFacingFrameArrays(facingHalfFrames, numFrames);
}

int FacedSprite::Import(uint16_t count, const FrameNameList* imageNames, const FrameNameList* shadowNames)
{
    if (!CheckFrameCount("FacedSprite", count))
        return 0;
    // With an observer nothing is released or loaded; only numFrames changes, and the observer's
    // result is returned.
    if (SpriteImportObserver* observer = CurrentSpriteImportObserver()) {
        numFrames = count;
        return observer->ObserveImport({this, kStoredFacings, hotPoints, imageNames, shadowNames, false, true});
    }

    ReleaseFacingArrays();
    numFrames = count;
    // size starts from the sprite's width and height and is updated by LoadFrameImages. It is
    // copied back after each frame so that the encoders use the images' own size.
    FrameSize size{width, height, false};
    FrameEncodeBuffer buffer;
    const ScopedFolderListings listings;
    const ScopedFrameSheets sheets(SheetLayout{width, height, firstFrame, count, kStoredFacings});
    for (int facing = 0; facing < kStoredFacings; ++facing) {
        facingFrames[facing] = NewFrameArray(count);
        facingHalfFrames[facing] = NewFrameArray(count);
        for (uint16_t i = 0; i < count; ++i) {
            const char* imageName = imageNames[facing][i];
            LoadedFrame loaded;
            const FrameLoadResult result =
                LoadFrameImages("FacedSprite", imageName, shadowNames[facing][i], size, loaded);
            if (result == FrameLoadResult::Refused)
                return 0;
            // Missing and unreadable images both throw. An unreadable one names the path that was
            // found and adds why it could not be read.
            if (result == FrameLoadResult::Missing)
                StopConversion(ConversionError::Cause::MissingFacedFrame, "Could not locate %s.  Aborting.\n\n",
                               imageName);
            if (result == FrameLoadResult::Unreadable)
                StopConversion(ConversionError::Cause::MissingFacedFrame, "Could not locate %s.  Aborting.%s\n\n",
                               loaded.imagePath.c_str(), UnreadableFrameDetail(loaded.reason).c_str());
            width = size.width;
            height = size.height;
            // Full size first, so that a pixel the encoder refuses is told at the file's own coordinates.
            {
                const EncodingSource source(loaded.imagePath.c_str());
                facingFrames[facing][i] = EncodeMergedFrame(loaded.image, loaded.shadow, width, height, buffer);
            }
            // A hand-drawn half is told as its own file.
            const bool drawnHalf = loaded.halfImage != nullptr;
            const EncodingSource source(drawnHalf ? loaded.halfImagePath.c_str() : loaded.imagePath.c_str(),
                                        !drawnHalf);
            facingHalfFrames[facing][i] = EncodeMergedHalfFrame(loaded.image, loaded.shadow, loaded.halfImage,
                                                                loaded.halfShadow, width, height, buffer);
            PrintProgressDot();
        }
    }
    return 1;
}

int FacedSprite::Parse(Token& token)
{
    if (!ParseSpriteSizeFields(token, *this))
        return 0;
    return ParseHotPointsAndClose(token, hotPoints);
}

void FacedSprite::Export(FILE* stream) const
{
    ExportSpriteSizeFields(stream, *this);
    ExportHotPointsAndClose(stream, hotPoints);
}

void FacedSprite::SetHotPoints(const POINT points[kStoredFacings])
{
    for (int facing = 0; facing < kStoredFacings; ++facing)
        hotPoints[facing] = points[facing];
}
