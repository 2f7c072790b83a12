#include "sprite/HalfFrameFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/Diagnostics.h"
#include "image/FrameFileLoader.h"
#include "image/HalveImage.h"

namespace {

constexpr char kFrameSuffix[] = ".tif";
constexpr char kHalfSuffix[] = ".half.tif";

struct FreeImage {
    void operator()(uint32_t* image) const { std::free(image); }
};
using OwnedImage = std::unique_ptr<uint32_t, FreeImage>;

} // namespace

std::string HalfFrameFileName(const char* frameName)
{
    const std::size_t length = std::strlen(frameName);
    const std::size_t suffix = sizeof kFrameSuffix - 1;
    if (length <= suffix || std::strcmp(frameName + length - suffix, kFrameSuffix) != 0)
        return std::string();
    return std::string(frameName, length - suffix) + kHalfSuffix;
}

HalfFrameLoadResult LoadHalfFrameFile(const char* label, const char* frameName, uint16_t width, uint16_t height,
                                      uint32_t*& out)
{
    out = nullptr;
    const std::string path = HalfFrameFileName(frameName);
    if (path.empty())
        return HalfFrameLoadResult::Absent;
    // Through the one frame loader, so a half-size file may be of any layout
    // or format a frame file may be.
    FrameFileLoad half = LoadFrameFile(path.c_str());
    if (half.status == FrameFileLoad::Status::Missing)
        return HalfFrameLoadResult::Absent;
    if (half.status == FrameFileLoad::Status::Unreadable) {
        std::printf("\n");
        LogError(label, ": half-size file %s cannot be read: %s.", path.c_str(), half.reason.c_str());
        return HalfFrameLoadResult::Refused;
    }
    uint32_t* pixels = half.pixels;
    const uint16_t halfWidth = half.width;
    const uint16_t halfHeight = half.height;
    if (halfWidth != width / 2 || halfHeight != height / 2) {
        std::printf("\n");
        LogError(label, ": half-size file %s is %u x %u pixels, half of its %u x %u frame is %u x %u.", path.c_str(),
                 halfWidth, halfHeight, width, height, width / 2, height / 2);
        std::free(pixels);
        return HalfFrameLoadResult::Refused;
    }
    out = pixels;
    return HalfFrameLoadResult::Loaded;
}

EncodedFrame* EncodeMergedHalfFrame(const uint32_t* image, const uint32_t* shadow, const uint32_t* halfImage,
                                    const uint32_t* halfShadow, uint16_t width, uint16_t height,
                                    FrameEncodeBuffer& buffer)
{
    if (halfImage == nullptr && halfShadow == nullptr)
        return EncodeHalfFrame(image, shadow, width, height, buffer);
    OwnedImage reducedImage;
    OwnedImage reducedShadow;
    if (halfImage == nullptr) {
        uint32_t* reduced = nullptr;
        reducedImage.reset(HalveImage(image, width, height, reduced, true));
        halfImage = reducedImage.get();
    }
    if (halfShadow == nullptr && shadow != nullptr) {
        uint32_t* reduced = nullptr;
        reducedShadow.reset(HalveImage(shadow, width, height, reduced, false));
        halfShadow = reducedShadow.get();
    }
    return EncodeMergedFrame(halfImage, halfShadow, width >> 1, height >> 1, buffer);
}

EncodedFrame* EncodeWhiteTransparentHalfFrame(const uint32_t* image, const uint32_t* half, uint16_t width,
                                              uint16_t height, bool average, FrameEncodeBuffer& buffer)
{
    if (half == nullptr)
        return EncodeHalfFrameWhiteTransparent(image, width, height, average, buffer);
    return EncodeFrameWhiteTransparent(half, width >> 1, height >> 1, buffer);
}
