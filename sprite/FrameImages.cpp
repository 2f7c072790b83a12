#include "sprite/FrameImages.h"

#include <cstdio>
#include <cstdlib>

#include "common/Diagnostics.h"
#include "image/TiffFrameLoader.h"
#include "sprite/HalfFrameFiles.h"
#include "sprite/Sprite.h"

void LoadedFrame::Release()
{
    std::free(image);
    std::free(shadow);
    std::free(halfImage);
    std::free(halfShadow);
    image = shadow = halfImage = halfShadow = nullptr;
}

FrameLoadResult LoadFrameImages(const char* label, const char* imageName, const char* shadowName, FrameSize& size,
                                LoadedFrame& out)
{
    out.Release();
    uint16_t width = size.width;
    uint16_t height = size.height;
    uint32_t* image = LoadTiffFrame(imageName, width, height);
    if (image == nullptr)
        return FrameLoadResult::Missing;
    if (size.known && (width != size.width || height != size.height)) {
        std::printf("\n");
        LogError(label, ": frame image %s is %u x %u pixels, the sprite's other frames %u x %u.", imageName,
                 width, height, size.width, size.height);
        std::free(image);
        return FrameLoadResult::Refused;
    }
    size = FrameSize{width, height, true};
    out.image = image;
    if (LoadHalfFrameFile(label, imageName, width, height, out.halfImage) == HalfFrameLoadResult::Refused) {
        out.Release();
        return FrameLoadResult::Refused;
    }

    if (shadowName == nullptr)
        return FrameLoadResult::Loaded;
    uint16_t shadowWidth = 0;
    uint16_t shadowHeight = 0;
    uint32_t* shadow = LoadTiffFrame(shadowName, shadowWidth, shadowHeight);
    if (shadow == nullptr)
        return FrameLoadResult::Loaded;
    // The shadow is read with its image's size.
    if (shadowWidth != width || shadowHeight != height) {
        std::printf("\n");
        LogError(label, ": shadow image %s is %u x %u pixels, its frame image %u x %u.", shadowName, shadowWidth,
                 shadowHeight, width, height);
        std::free(shadow);
        out.Release();
        return FrameLoadResult::Refused;
    }
    out.shadow = shadow;
    if (LoadHalfFrameFile(label, shadowName, width, height, out.halfShadow) == HalfFrameLoadResult::Refused) {
        out.Release();
        return FrameLoadResult::Refused;
    }
    return FrameLoadResult::Loaded;
}

int CheckFrameCount(const char* label, uint16_t count)
{
    if (count <= kMaxSpriteFrames)
        return 1;
    std::printf("\n");
    LogError(label, ": %u frames, more than the %d a sprite can hold.", count, kMaxSpriteFrames);
    return 0;
}
