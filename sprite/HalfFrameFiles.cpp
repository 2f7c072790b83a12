#include "sprite/HalfFrameFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/Diagnostics.h"
#include "common/Messages.h"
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

HalfFrameFile ReadHalfFrameFile(const char* frameName, uint16_t width, uint16_t height)
{
    HalfFrameFile half;
    half.name = HalfFrameFileName(frameName);
    if (half.name.empty())
        return half;
    // Through the one frame loader, so a half-size file may be of any layout
    // or format a frame file may be.
    FrameFileLoad load = LoadFrameFile(half.name.c_str());
    half.path = FrameFileRead(load);
    if (!load) {
        half.result = HalfFrameLoadResult::Refused;
        if (load.Failure().refusedSheet)
            half.sheetProblem = load.Reason();
        else
            half.problem = "cannot be read: " + load.Reason();
        return half;
    }
    if (!load.Value())
        return half;
    FrameFile& file = *load.Value();
    if (file.width != width / 2 || file.height != height / 2) {
        half.result = HalfFrameLoadResult::Refused;
        half.problem = "is " + std::to_string(file.width) + " x " + std::to_string(file.height) +
                       " pixels, half of its " + std::to_string(width) + " x " + std::to_string(height) + " frame is " +
                       std::to_string(width / 2) + " x " + std::to_string(height / 2);
        return half;
    }
    half.result = HalfFrameLoadResult::Loaded;
    half.pixels = file.pixels.release();
    return half;
}

HalfFrameLoadResult LoadHalfFrameFile(const char* label, const char* frameName, uint16_t width, uint16_t height,
                                      uint32_t*& out, std::string& path)
{
    HalfFrameFile half = ReadHalfFrameFile(frameName, width, height);
    out = half.pixels;
    path = half.path;
    if (half.result == HalfFrameLoadResult::Refused) {
        EmitMessage(MessageStream::Out, "\n");
        if (!half.sheetProblem.empty())
            LogError(label, ": %s.", half.sheetProblem.c_str());
        else
            LogError(label, ": half-size file %s %s.", half.path.c_str(), half.problem.c_str());
    }
    return half.result;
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
