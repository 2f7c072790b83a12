#include "image/FrameEncoder.h"

#include <cstring>
#include <memory>

#include "common/Diagnostics.h"
#include "image/PixelFormat.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint32_t kColorBits = 0x00FFFFFF;

using Cause = ConversionError::Cause;

// Writes a run of pixels without data words, in pieces of at most 255 pixels.
inline void WriteBareRun(uint16_t*& cursor, uint16_t kind, unsigned length, bool reachesRowEnd)
{
    for (; length > kMaxRunLength; length -= kMaxRunLength)
        *cursor++ = MakeRunHeader(kind, kMaxRunLength, false);
    *cursor++ = MakeRunHeader(kind, length, reachesRowEnd);
}

template <bool kWhiteTransparent>
inline bool IsClear(uint16_t color, uint8_t alpha)
{
    return (color == 0 && alpha == 0) || (kWhiteTransparent && color == kWhite);
}

// ConvertPixel with the format fixed, so the row loop does not reload the setting per pixel.
template <bool k565>
inline void ConvertPixelAs(uint32_t pixel, uint16_t& color, uint8_t& alpha)
{
    if constexpr (k565)
        color = static_cast<uint16_t>((pixel & 0xF8) << 8 | (pixel >> 8 & 0xFC) << 3 | (pixel >> 16 & 0xF8) >> 3);
    else
        color = static_cast<uint16_t>((pixel & 0xF8) << 7 | (pixel >> 8 & 0xF8) << 2 | (pixel >> 16 & 0xF8) >> 3);
    alpha = static_cast<uint8_t>(pixel >> 24);
}

template <bool kWhiteTransparent, bool k565>
int EncodeRowIn(const uint32_t* row, uint16_t width, uint16_t*& cursor)
{
    if (width == 0)
        return 1;
    const uint16_t key = shadowKey();
    unsigned x = 0;
    uint16_t color;
    uint8_t alpha;
    const auto ConvertPixel = ConvertPixelAs<k565>;
    ConvertPixel(row[0], color, alpha);
    while (x < width) {
        // Each branch leaves color and alpha holding pixel x (when x < width).
        if (IsClear<kWhiteTransparent>(color, alpha)) {
            const unsigned start = x;
            do {
                // Pixels that are all zero bits are clear in every format; skip them unconverted.
                do
                    ++x;
                while (x < width && row[x] == 0);
                if (x == width)
                    break;
                ConvertPixel(row[x], color, alpha);
            } while (IsClear<kWhiteTransparent>(color, alpha));
            if (start == 0 && x == width)
                return 1;
            WriteBareRun(cursor, RUN_TRANSPARENT, x - start, x == width);
        } else if (color == key) {
            const unsigned start = x;
            do {
                if (++x == width)
                    break;
                ConvertPixel(row[x], color, alpha);
            } while (color == key);
            WriteBareRun(cursor, RUN_SHADOW, x - start, x == width);
        } else if (alpha == 0) {
            StopConversion(Cause::PixelWithoutAlpha, "\nError in bitmap data.  Pixel with no associated alpha.\n");
        } else if (alpha == 255) {
            uint16_t* header = cursor++;
            unsigned count = 0;
            for (;;) {
                *cursor++ = color == 0 ? 1 : color;
                ++count;
                if (++x == width)
                    break;
                ConvertPixel(row[x], color, alpha);
                if (color == key || alpha != 255)
                    break;
                if (count == kMaxRunLength) {
                    *header = MakeRunHeader(RUN_OPAQUE, count, false);
                    header = cursor++;
                    count = 0;
                }
            }
            *header = MakeRunHeader(RUN_OPAQUE, count, x == width);
        } else {
            *cursor++ = MakeRunHeader(RUN_ALPHA, alpha, x + 1 == width);
            *cursor++ = color == 0 ? 1 : color;
            if (++x < width)
                ConvertPixel(row[x], color, alpha);
        }
    }
    return 0;
}

template <bool kWhiteTransparent>
int EncodeRowOf(const uint32_t* row, uint16_t width, uint16_t*& cursor)
{
    return pixelFormat565 ? EncodeRowIn<kWhiteTransparent, true>(row, width, cursor)
                          : EncodeRowIn<kWhiteTransparent, false>(row, width, cursor);
}

template <bool kWhiteTransparent, bool k565>
EncodedFrame* EncodeFrameIn(const uint32_t* image, uint16_t width, uint16_t height)
{
    // At most two words per pixel (an alpha run), plus the height and the offsets.
    const std::size_t capacity = 1 + std::size_t{height} + 2 * std::size_t{width} * height;
    std::unique_ptr<uint16_t[]> work(new uint16_t[capacity]);
    uint16_t* const runData = work.get() + 1 + height;
    uint16_t* cursor = runData;
    work[0] = height;
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t offset = static_cast<std::size_t>(cursor - runData);
        if (EncodeRowIn<kWhiteTransparent, k565>(image + y * width, width, cursor) != 0) {
            work[1 + y] = EMPTY_ROW;
            continue;
        }
        // A larger offset would wrap the 16-bit entry or read as an empty row.
        if (offset > kMaxRowOffset)
            StopConversion(Cause::FrameTooLarge, "\nError in bitmap data.  Frame too large to encode.\n");
        work[1 + y] = static_cast<uint16_t>(offset);
    }
    const std::size_t used = static_cast<std::size_t>(cursor - work.get());
    EncodedFrame* frame = AllocateEncodedFrame(used);
    std::memcpy(frame, work.get(), used * sizeof(uint16_t));
    return frame;
}

template <bool kWhiteTransparent>
EncodedFrame* EncodeFrameOf(const uint32_t* image, uint16_t width, uint16_t height)
{
    return pixelFormat565 ? EncodeFrameIn<kWhiteTransparent, true>(image, width, height)
                          : EncodeFrameIn<kWhiteTransparent, false>(image, width, height);
}

} // namespace

int EncodeRow(const uint32_t* row, uint16_t width, uint16_t*& cursor)
{
    return EncodeRowOf<false>(row, width, cursor);
}

int EncodeRowWhiteTransparent(const uint32_t* row, uint16_t width, uint16_t*& cursor)
{
    return EncodeRowOf<true>(row, width, cursor);
}

EncodedFrame* EncodeFrame(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    if (shadow != nullptr)
        MergeShadow(image, shadow, width, height);
    return EncodeFrameOf<false>(image, width, height);
}

EncodedFrame* EncodeFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height)
{
    return EncodeFrameOf<true>(image, width, height);
}

void MergeShadow(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    // An empty image (the half size of a 1-pixel frame) has no background pixel to read.
    if (width == 0 || height == 0)
        return;
    const std::size_t count = std::size_t{width} * height;
    const uint32_t background = shadow[0] & kColorBits;
    if (background == kColorBits) {
        for (std::size_t i = 0; i < count; ++i)
            if ((shadow[i] & kColorBits) != kColorBits && image[i] >> 24 != 255)
                image[i] = 0x00FF00FF;
    } else if (background == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t s = shadow[i] & kColorBits;
            if (s != 0 && image[i] >> 24 != 255)
                image[i] = s;
        }
    } else {
        StopConversion(Cause::InvalidShadow, "\nShadow file is in invalid format.\n");
    }
}
