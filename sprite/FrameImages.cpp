/*
 * Loads one sprite frame's full-size image, its optional shadow and the hand-drawn half-size files
 * beside each, through LoadFrameFile and LoadHalfFrameFile, while keeping every frame of a sprite
 * at the size held in the caller's FrameSize. LoadFrameImages fills a LoadedFrame with pixel
 * blocks it takes over from the loaders with release(), and LoadedFrame::Release frees them again.
 * The order is image, image half, shadow, shadow half. A refusal at any later step releases what
 * was already taken, so a Refused frame holds nothing. CheckFrameCount and UnreadableFrameDetail
 * are small helpers for the sprite classes' messages.
 */
#include "sprite/FrameImages.h"

#include <cstdio>
#include <cstdlib>

#include "common/Diagnostics.h"
#include "common/Messages.h"
#include "image/FrameFileLoader.h"
#include "sprite/HalfFrameFiles.h"
#include "sprite/Sprite.h"

void LoadedFrame::Release()
{
    // The blocks come from the loaders' released pixels, and free on null does nothing, so a
    // partly filled frame releases without trouble. Resetting to null lets the destructor call
    // Release again.
    std::free(image);
    std::free(shadow);
    std::free(halfImage);
    std::free(halfShadow);
    image = shadow = halfImage = halfShadow = nullptr;
    imagePath.clear();
    shadowPath.clear();
    halfImagePath.clear();
    halfShadowPath.clear();
}

FrameLoadResult LoadFrameImages(const char* label, const char* imageName, const char* shadowName, FrameSize& size,
                                LoadedFrame& out)
{
    // A reused LoadedFrame starts empty; reason is cleared separately because Release leaves it as
    // it is.
    out.Release();
    out.reason.clear();
    FrameFileLoad imageLoad = LoadFrameFile(imageName);
    if (!imageLoad && imageLoad.Failure().refusedSheet) {
        EmitMessage(MessageStream::Out, "\n");
        LogError(label, ": %s.", imageLoad.Reason().c_str());
        return FrameLoadResult::Refused;
    }
    if (!imageLoad) {
        out.imagePath = imageLoad.Failure().path;
        out.reason = imageLoad.Reason();
        return FrameLoadResult::Unreadable;
    }
    // A load with no failure and no value means the file is absent, so the result is Missing and
    // size is left untouched.
    if (!imageLoad.Value())
        return FrameLoadResult::Missing;
    FrameFile& image = *imageLoad.Value();
    out.imagePath = image.path;
    const uint16_t width = image.width;
    const uint16_t height = image.height;
    // The first image that loads fixes the size; for example, once 32 x 24 is known, a later 32 x
    // 16 image is refused.
    if (size.known && (width != size.width || height != size.height)) {
        EmitMessage(MessageStream::Out, "\n");
        LogError(label, ": frame image %s is %u x %u pixels, the sprite's other frames %u x %u.", image.path.c_str(),
                 width, height, size.width, size.height);
        return FrameLoadResult::Refused;
    }
    size = FrameSize{width, height, true};
    out.image = image.pixels.release();
    if (LoadHalfFrameFile(label, imageName, width, height, out.halfImage, out.halfImagePath) ==
        HalfFrameLoadResult::Refused) {
        out.Release();
        return FrameLoadResult::Refused;
    }

    if (shadowName == nullptr)
        return FrameLoadResult::Loaded;
    FrameFileLoad shadowLoad = LoadFrameFile(shadowName);
    if (!shadowLoad && shadowLoad.Failure().refusedSheet) {
        EmitMessage(MessageStream::Out, "\n");
        LogError(label, ": %s.", shadowLoad.Reason().c_str());
        out.Release();
        return FrameLoadResult::Refused;
    }
    if (!shadowLoad) {
        EmitMessage(MessageStream::Out, "\n");
        LogError(label, ": shadow image %s cannot be read: %s. The frame goes on without its shadow.",
                 shadowLoad.Failure().path.c_str(), shadowLoad.Reason().c_str());
        // The image already taken is kept, and out.shadow stays null.
        return FrameLoadResult::Loaded;
    }
    if (!shadowLoad.Value())
        return FrameLoadResult::Loaded;
    FrameFile& shadow = *shadowLoad.Value();
    // The shadow is read with its image's size.
    if (shadow.width != width || shadow.height != height) {
        EmitMessage(MessageStream::Out, "\n");
        LogError(label, ": shadow image %s is %u x %u pixels, its frame image %u x %u.", shadow.path.c_str(),
                 shadow.width, shadow.height, width, height);
        out.Release();
        return FrameLoadResult::Refused;
    }
    out.shadow = shadow.pixels.release();
    out.shadowPath = shadow.path;
    if (LoadHalfFrameFile(label, shadowName, width, height, out.halfShadow, out.halfShadowPath) ==
        HalfFrameLoadResult::Refused) {
        out.Release();
        return FrameLoadResult::Refused;
    }
    return FrameLoadResult::Loaded;
}

std::string UnreadableFrameDetail(const std::string& reason)
{
    return "  The file is there but cannot be read: " + reason + ".";
}

int CheckFrameCount(const char* label, uint16_t count)
{
    if (count <= kMaxSpriteFrames)
        return 1;
    EmitMessage(MessageStream::Out, "\n");
    LogError(label, ": %u frames, more than the %d a sprite can hold.", count, kMaxSpriteFrames);
    return 0;
}
