/*
 * Holds a faced sprite with four arrays per stored facing (image, half image, shadow and half
 * shadow), plus a hot point per facing and a hasShadows flag. Import and ImportWithoutShadows both
 * run ImportFrames; without shadow lists the shadow arrays are not made. Unlike FacedSprite, the
 * image and the shadow are encoded apart. A missing or unreadable frame leaves its entries empty
 * instead of stopping the conversion. An active import observer takes the name lists in place of
 * any loading.
 */
#include "sprite/FacedSpriteWshadow.h"

#include <cstdio>

#include "common/Diagnostics.h"
#include "common/FolderListings.h"
#include "common/Messages.h"
#include "common/ProgressDot.h"

#include "image/FrameEncoder.h"
#include "image/FrameSheets.h"
#include "script/Token.h"
#include "sprite/FrameImages.h"
#include "sprite/HalfFrameFiles.h"
#include "sprite/SpriteBlock.h"
#include "sprite/SpriteImportObserver.h"

FacedSpriteWshadow::FacedSpriteWshadow()
    : facingFrames{}, facingHalfFrames{}, facingShadows{}, facingHalfShadows{}, hasShadows(1), hotPoints{}
{
    // spriteType is 2 here and 1 in FacedSprite. The arrays start null, and hasShadows starts at
    // 1; only ImportWithoutShadows and SetHasShadows change it.
    spriteType = 2;
}

FacedSpriteWshadow::~FacedSpriteWshadow()
{
    ReleaseFacingArrays();
}

// Drops all four sets, so an import without shadows that follows a shadowed one keeps no old
// shadow frames.
void FacedSpriteWshadow::ReleaseFacingArrays()
{
    ReleaseFacingFrameArrays(facingFrames);
    ReleaseFacingFrameArrays(facingHalfFrames);
    ReleaseFacingFrameArrays(facingShadows);
    ReleaseFacingFrameArrays(facingHalfShadows);
}

void FacedSpriteWshadow::AllocFrameArrays()
{
    ReleaseFacingArrays();
    NewFacingFrameArrays(facingFrames, numFrames);
    NewFacingFrameArrays(facingHalfFrames, numFrames);
    NewFacingFrameArrays(facingShadows, numFrames);
    NewFacingFrameArrays(facingHalfShadows, numFrames);
}

int FacedSpriteWshadow::Import(uint16_t count, const FrameNameList* imageNames, const FrameNameList* shadowNames)
{
    return ImportFrames(count, imageNames, shadowNames);
}

int FacedSpriteWshadow::ImportWithoutShadows(uint16_t count, const FrameNameList* imageNames)
{
    // No shadow arrays are made, so nothing may go looking for them, even after a throw.
    hasShadows = 0;
    return ImportFrames(count, imageNames, nullptr);
}

int FacedSpriteWshadow::ImportFrames(uint16_t count, const FrameNameList* imageNames, const FrameNameList* shadowNames)
{
    if (!CheckFrameCount("FacedSpriteWshadow", count))
        return 0;
    // The observer gets the lists, with shadowNames null for an import without shadows. Nothing is
    // released or loaded; only numFrames changes.
    if (SpriteImportObserver* observer = CurrentSpriteImportObserver()) {
        numFrames = count;
        return observer->ObserveImport({this, kStoredFacings, hotPoints, imageNames, shadowNames, true, false});
    }

    ReleaseFacingArrays();
    numFrames = count;
    FrameSize size{width, height, false};
    FrameEncodeBuffer buffer;
    const ScopedFolderListings listings;
    const ScopedFrameSheets sheets(SheetLayout{width, height, firstFrame, count, kStoredFacings});
    for (int facing = 0; facing < kStoredFacings; ++facing) {
        facingFrames[facing] = NewFrameArray(count);
        facingHalfFrames[facing] = NewFrameArray(count);
        // Shadow arrays are made only when shadow lists were given.
        if (shadowNames != nullptr) {
            facingShadows[facing] = NewFrameArray(count);
            facingHalfShadows[facing] = NewFrameArray(count);
        }
        for (uint16_t i = 0; i < count; ++i) {
            LoadedFrame loaded;
            // With no shadow lists, a null shadow name goes to LoadFrameImages.
            const char* shadowName = shadowNames != nullptr ? shadowNames[facing][i] : nullptr;
            const FrameLoadResult result =
                LoadFrameImages("FacedSpriteWshadow", imageNames[facing][i], shadowName, size, loaded);
            if (result == FrameLoadResult::Refused)
                return 0;
            // A missing image leaves its entries empty without a word; one that is
            // there but cannot be read is worth telling.
            if (result == FrameLoadResult::Unreadable) {
                // The newline ends the line of progress dots, so the message starts on a line of
                // its own.
                EmitMessage(MessageStream::Out, "\n");
                LogError("FacedSpriteWshadow", ": frame image %s cannot be read: %s. Its frame stays empty.",
                         loaded.imagePath.c_str(), loaded.reason.c_str());
            }
            // The size is copied back for every result, including missing and unreadable frames.
            width = size.width;
            height = size.height;
            // Only a loaded frame is encoded; Missing and Unreadable leave the entries as
            // NewFrameArray made them.
            if (result == FrameLoadResult::Loaded) {
                {
                    const EncodingSource source(loaded.imagePath.c_str());
                    facingFrames[facing][i] = EncodeFrameWhiteTransparent(loaded.image, width, height, buffer);
                }
                {
                    // A hand-drawn half is told as its own file.
                    const bool drawnHalf = loaded.halfImage != nullptr;
                    const EncodingSource source(drawnHalf ? loaded.halfImagePath.c_str() : loaded.imagePath.c_str(),
                                                !drawnHalf);
                    facingHalfFrames[facing][i] =
                        EncodeWhiteTransparentHalfFrame(loaded.image, loaded.halfImage, width, height, true, buffer);
                }
                // A frame loaded without a shadow keeps its shadow entries empty.
                if (loaded.shadow != nullptr) {
                    {
                        const EncodingSource source(loaded.shadowPath.c_str());
                        facingShadows[facing][i] = EncodeFrameWhiteTransparent(loaded.shadow, width, height, buffer);
                    }
                    // Point sampled, so key and background colours stay exact.
                    const bool drawnHalf = loaded.halfShadow != nullptr;
                    const EncodingSource source(drawnHalf ? loaded.halfShadowPath.c_str() : loaded.shadowPath.c_str(),
                                                !drawnHalf);
                    facingHalfShadows[facing][i] =
                        EncodeWhiteTransparentHalfFrame(loaded.shadow, loaded.halfShadow, width, height, false, buffer);
                }
            }
            PrintProgressDot();
        }
    }
    return 1;
}

// Reads the same fields as FacedSprite::Parse: the size fields, then the hot points up to the
// close.
int FacedSpriteWshadow::Parse(Token& token)
{
    if (!ParseSpriteSizeFields(token, *this))
        return 0;
    return ParseHotPointsAndClose(token, hotPoints);
}

void FacedSpriteWshadow::SetHotPoints(const POINT points[kStoredFacings])
{
    for (int facing = 0; facing < kStoredFacings; ++facing)
        hotPoints[facing] = points[facing];
}
