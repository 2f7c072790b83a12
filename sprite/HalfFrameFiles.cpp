/*
 * Finds, reads and encodes hand-drawn half-size frames. HalfFrameFileName maps a frame name to its
 * half-size name, and ReadHalfFrameFile loads that file through LoadFrameFile and checks its size
 * without printing. LoadHalfFrameFile turns the result into a message and a released malloc block
 * for LoadedFrame. The two encode functions take a given half directly, or else halve the
 * full-size pixels, and encode at half the frame's size.
 */
#include "sprite/HalfFrameFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/Diagnostics.h"
#include "common/Messages.h"
#include "image/FrameFileLoader.h"
#include "image/HalveImage.h"

namespace {

constexpr char kFrameSuffix[] = ".tif";
constexpr char kHalfSuffix[] = ".half.tif";

} // namespace

std::string HalfFrameFileName(const char* frameName)
{
    const std::size_t length = std::strlen(frameName);
    // This is the suffix length without the terminating null. For example, "a.tif" has length 5
    // and suffix 4, its last four characters match, and the result is "a" + ".half.tif"; ".tif"
    // alone has length 4 and gives an empty name.
    const std::size_t suffix = sizeof kFrameSuffix - 1;
    if (length <= suffix || std::strcmp(frameName + length - suffix, kFrameSuffix) != 0)
        return std::string();
    return std::string(frameName, length - suffix) + kHalfSuffix;
}

Result<std::optional<HalfFrame>, RefusedHalfFrame> ReadHalfFrameFile(const char* frameName, uint16_t width,
                                                                     uint16_t height)
{
    const std::string name = HalfFrameFileName(frameName);
    // No half-size name means no half-size file, so the caller uses the reduction.
    if (name.empty())
        return std::optional<HalfFrame>();
    // Through the one frame loader, so a half-size file may be of any layout
    // or format a frame file may be.
    FrameFileLoad load = LoadFrameFile(name.c_str());
    if (!load) {
        if (load.Failure().refusedSheet)
            return RefusedHalfFrame{{load.Reason()}, load.Failure().path, true};
        return RefusedHalfFrame{{"cannot be read: " + load.Reason()}, load.Failure().path};
    }
    if (!load.Value())
        return std::optional<HalfFrame>();
    FrameFile& file = *load.Value();
    // Integer division drops an odd pixel, so a 9 x 8 frame wants a 4 x 4 half.
    if (file.width != width / 2 || file.height != height / 2)
        return RefusedHalfFrame{{"is " + std::to_string(file.width) + " x " + std::to_string(file.height) +
                                 " pixels, half of its " + std::to_string(width) + " x " + std::to_string(height) +
                                 " frame is " + std::to_string(width / 2) + " x " + std::to_string(height / 2)},
                                file.path};
    return std::optional<HalfFrame>(HalfFrame{std::move(file.pixels), std::move(file.path)});
}

HalfFrameLoadResult LoadHalfFrameFile(const char* label, const char* frameName, uint16_t width, uint16_t height,
                                      uint32_t*& out, std::string& path)
{
    auto half = ReadHalfFrameFile(frameName, width, height);
    // The outputs are reset before any return, so Absent leaves out null and path empty.
    out = nullptr;
    path.clear();
    if (!half) {
        path = half.Failure().path;
        EmitMessage(MessageStream::Out, "\n");
        if (half.Failure().refusedSheet)
            LogError(label, ": %s.", half.Reason().c_str());
        else
            LogError(label, ": half-size file %s %s.", path.c_str(), half.Reason().c_str());
        return HalfFrameLoadResult::Refused;
    }
    if (!half.Value())
        return HalfFrameLoadResult::Absent;
    path = half.Value()->path;
    out = half.Value()->pixels.release();
    return HalfFrameLoadResult::Loaded;
}

EncodedFrame* EncodeMergedHalfFrame(const uint32_t* image, const uint32_t* shadow, const uint32_t* halfImage,
                                    const uint32_t* halfShadow, uint16_t width, uint16_t height,
                                    FrameEncodeBuffer& buffer)
{
    // With neither half given, the whole half frame comes from the full-size images.
    if (halfImage == nullptr && halfShadow == nullptr)
        return EncodeHalfFrame(image, shadow, width, height, buffer);
    OwnedPixels reducedImage;
    OwnedPixels reducedShadow;
    // Only a missing half is made by halving, and a given half is used as it is. The reduced block
    // lives in OwnedPixels until the encode below has returned.
    if (halfImage == nullptr) {
        uint32_t* reduced = nullptr;
        reducedImage.reset(HalveImage(image, width, height, reduced, true));
        halfImage = reducedImage.get();
    }
    // With no shadow at all, halfShadow stays null and the half frame has no shadow.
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
