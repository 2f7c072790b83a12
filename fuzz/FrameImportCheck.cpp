#include "fuzz/FrameImportCheck.h"

#include <cstdlib>
#include <vector>

#include "common/ConversionError.h"
#include "common/Memory.h"
#include "image/FrameEncoder.h"
#include "image/HalveImage.h"
#include "image/PixelFormat.h"
#include "sprfile/RecordReading.h"

namespace {

// The encoders refuse a clear pixel with a colour (the import's verdict on
// such a file); give those pixels no colour, so the rest of the image is
// encoded too.
void ClearColouredClearPixels(uint32_t* image, uint32_t pixels)
{
    for (uint32_t i = 0; i < pixels; ++i) {
        uint16_t color = 0;
        uint8_t alpha = 0;
        ConvertPixel(image[i], color, alpha);
        if (alpha == 0 && color != 0 && color != shadowKey())
            image[i] = 0;
    }
}

// They also refuse a frame whose row would start past word 0xFFFE; the rows
// are measured with the encoder's own row functions first, so that the
// encoding of the rest is reached.
bool RowsFitOffsets(const uint32_t* image, uint16_t width, uint16_t height, bool whiteTransparent)
{
    std::vector<uint16_t> scratch(std::size_t{width} * 2 + 2);
    uint64_t used = 0;
    for (uint16_t row = 0; row < height; ++row) {
        uint16_t* cursor = scratch.data();
        const uint32_t* pixels = image + std::size_t{row} * width;
        const int empty =
            whiteTransparent ? EncodeRowWhiteTransparent(pixels, width, cursor) : EncodeRow(pixels, width, cursor);
        if (!empty && used > 0xFFFE)
            return false;
        used += static_cast<uint64_t>(cursor - scratch.data());
    }
    return true;
}

std::string CheckFrame(EncodedFrame* frame, uint16_t width, uint16_t height, const char* what)
{
    if (frame == nullptr)
        return std::string(what) + ": the encoder gave no frame";
    const bool sound = FrameIsSound(frame, MemSize(frame) / 2, width, height);
    ReleaseEncodedFrame(frame);
    return sound ? std::string() : std::string(what) + ": the encoded frame fails the reader's frame check";
}

// The image as it came: an encoder may refuse it by throwing, and must then
// have released everything it made (the leak check sees to that).
std::string EncodeAsLoaded(const uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height,
                           const char* what)
{
    std::vector<uint32_t> copy(image, image + std::size_t{width} * height);
    try {
        return CheckFrame(EncodeFrameWhiteTransparent(copy.data(), width, height), width, height, what);
    } catch (const ConversionError&) {
    }
    try {
        return CheckFrame(EncodeFrame(copy.data(), shadow, width, height), width, height, what);
    } catch (const ConversionError&) {
    }
    return std::string();
}

std::string EncodeBothWays(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height, const char* what)
{
    const uint32_t pixels = uint32_t{width} * height;
    if (std::string finding = EncodeAsLoaded(image, shadow, width, height, what); !finding.empty())
        return finding;
    ClearColouredClearPixels(image, pixels);
    std::string finding;
    if (RowsFitOffsets(image, width, height, true))
        finding = CheckFrame(EncodeFrameWhiteTransparent(image, width, height), width, height, what);
    if (!finding.empty())
        return finding;
    // A shadow whose first pixel is neither white nor black is refused.
    const bool shadowUsable =
        shadow != nullptr && pixels > 0 && ((shadow[0] & 0xFFFFFF) == 0xFFFFFF || (shadow[0] & 0xFFFFFF) == 0);
    if (shadowUsable) {
        MergeShadow(image, shadow, width, height);
        ClearColouredClearPixels(image, pixels);
    }
    if (RowsFitOffsets(image, width, height, false))
        finding = CheckFrame(EncodeFrame(image, nullptr, width, height), width, height, what);
    return finding;
}

} // namespace

std::string ImportLike(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    uint32_t* half = nullptr;
    uint32_t* halfShadow = nullptr;
    HalveImage(image, width, height, half, true);
    if (shadow != nullptr)
        HalveImage(shadow, width, height, halfShadow, false);
    std::string finding = EncodeBothWays(half, halfShadow, width / 2, height / 2, "half-size frame");
    if (finding.empty())
        finding = EncodeBothWays(image, shadow, width, height, "full-size frame");
    std::free(half);
    std::free(halfShadow);
    return finding;
}
