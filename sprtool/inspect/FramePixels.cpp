/*
 * Decodes a run-length encoded sprite frame into one FramePixel per cell, then builds from those
 * the 32-bit images that frame files need. DecodeFramePixels checks the row table and every run
 * against the frame's length and width before using them, and on failure gives a reason naming the
 * row. The image builders expand 5:6:5 colours through ExpandColour and mark shadows either as
 * magenta in the image or as black in a separate shadow image, with the first pixel treated apart.
 * SameEncodedFrame compares two encoded frames byte for byte.
 */
#include "sprtool/inspect/FramePixels.h"

#include <cstring>

namespace {

constexpr uint32_t kClearPixel = 0;
constexpr uint32_t kOpaqueMagenta = 0xFFFF00FF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

std::string RowText(uint16_t row) { return "row " + std::to_string(row) + ": "; }

} // namespace

bool DecodeFramePixels(const EncodedFrame* frame, uint16_t width, uint16_t height, std::vector<FramePixel>& pixels,
                       std::string& reason)
{
    // The length is counted in 16-bit words. There must be one leading word and one offset per
    // row; for height 3, the runs begin at word 4.
    const std::size_t words = EncodedFrameByteLength(frame) / 2;
    if (words < 1u + height || EncodedFrameHeight(frame) != height) {
        reason = "its height or row table does not match the sprite's height " + std::to_string(height);
        return false;
    }
    pixels.assign(std::size_t{width} * height, FramePixel{});
    const uint16_t* offsets = EncodedFrameRowOffsets(frame);
    const std::size_t runStart = 1u + height;
    for (uint16_t y = 0; y < height; ++y) {
        // Empty rows, like transparent runs, leave their pixels as FramePixel{}.
        if (offsets[y] == EMPTY_ROW)
            continue;
        FramePixel* row = pixels.data() + std::size_t{y} * width;
        std::size_t at = runStart + offsets[y];
        unsigned x = 0;
        for (;;) {
            if (at >= words) {
                reason = RowText(y) + "its runs leave the frame";
                return false;
            }
            const uint16_t header = frame[at++];
            const unsigned kind = RunKind(header);
            // An alpha run covers exactly one pixel, and its count field carries that pixel's
            // alpha instead of a length.
            const unsigned count = kind == RUN_ALPHA ? 1 : RunCount(header);
            // The check x + count > width keeps every write inside the row.
            if (count == 0 || x + count > width ||
                (kind != RUN_TRANSPARENT && kind != RUN_OPAQUE && kind != RUN_SHADOW && kind != RUN_ALPHA)) {
                reason = RowText(y) + "a run that is empty, of no known kind or past the frame's width";
                return false;
            }
            // An opaque run has one colour word per pixel, an alpha run has one, and transparent
            // and shadow runs have none.
            const std::size_t colours = kind == RUN_OPAQUE ? count : kind == RUN_ALPHA ? 1 : 0;
            if (at + colours > words) {
                reason = RowText(y) + "its colours leave the frame";
                return false;
            }
            for (unsigned i = 0; i < count; ++i, ++x) {
                if (kind == RUN_OPAQUE)
                    row[x] = FramePixel{PixelKind::Colour, 255, frame[at + i]};
                else if (kind == RUN_ALPHA)
                    row[x] = FramePixel{PixelKind::Colour, static_cast<uint8_t>(RunCount(header)), frame[at]};
                else if (kind == RUN_SHADOW)
                    row[x] = FramePixel{PixelKind::Shadow, 0, 0};
            }
            at += colours;
            const bool reachesEnd = x == width;
            // The end mark must sit on exactly the run that fills the width. With width 10 and
            // runs of 4 and 6, only the second run may carry it, and a mark on the first or a
            // missing one on the second fails.
            if (IsRowEnd(header) != reachesEnd) {
                reason = RowText(y) + "its end mark is not on the run that reaches the frame's width";
                return false;
            }
            if (reachesEnd)
                break;
        }
    }
    return true;
}

uint32_t ExpandColour(uint16_t colour, uint8_t alpha)
{
    const uint32_t a = uint32_t{alpha} << 24;
    // Colour 1 gives zero red, green and blue, whereas widening would give blue 8 (1 << 3).
    if (colour == 1)
        return a;
    const uint32_t r5 = colour >> 11;
    const uint32_t g6 = colour >> 5 & 0x3F;
    const uint32_t b5 = colour & 0x1F;
    const uint32_t r = r5 << 3 | r5 >> 2;
    const uint32_t g = g6 << 2 | g6 >> 4;
    const uint32_t b = b5 << 3 | b5 >> 2;
    // Red goes in the low byte and alpha in the high one, the order WriteFrameFile expects.
    return r | g << 8 | b << 16 | a;
}

std::vector<uint32_t> MergedFrameImage(const std::vector<FramePixel>& pixels, bool withShadowFile)
{
    std::vector<uint32_t> image(pixels.size(), kClearPixel);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i].kind == PixelKind::Colour)
            image[i] = ExpandColour(pixels[i].colour, pixels[i].alpha);
        else if (pixels[i].kind == PixelKind::Shadow && !withShadowFile)
            image[i] = kOpaqueMagenta;
    }
    // A shadow in the first pixel becomes magenta even when there is a shadow file, because that
    // file and NeedsShadowFile both start from index 1.
    if (!pixels.empty() && pixels[0].kind == PixelKind::Shadow)
        image[0] = kOpaqueMagenta;
    return image;
}

std::vector<uint32_t> MergedFrameShadow(const std::vector<FramePixel>& pixels)
{
    std::vector<uint32_t> shadow(pixels.size(), kOpaqueWhite);
    // Every pixel is white except shadows from the second pixel onward, which become opaque black.
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        if (pixels[i].kind == PixelKind::Shadow)
            shadow[i] = kOpaqueBlack;
    }
    return shadow;
}

bool NeedsShadowFile(const std::vector<FramePixel>& pixels)
{
    // The result is true only when some pixel after the first is a shadow; a shadow at index 0
    // alone needs no shadow file.
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        if (pixels[i].kind == PixelKind::Shadow)
            return true;
    }
    return false;
}

// In this image every shadow, the first pixel included, becomes magenta, and no shadow file is
// used.
std::vector<uint32_t> WhiteRuleFrameImage(const std::vector<FramePixel>& pixels)
{
    std::vector<uint32_t> image(pixels.size(), kClearPixel);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i].kind == PixelKind::Colour)
            image[i] = ExpandColour(pixels[i].colour, pixels[i].alpha);
        else if (pixels[i].kind == PixelKind::Shadow)
            image[i] = kOpaqueMagenta;
    }
    return image;
}

bool SameEncodedFrame(const EncodedFrame* a, const EncodedFrame* b)
{
    // Two null frames count as the same; one null frame and one real frame do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    const std::size_t bytes = EncodedFrameByteLength(a);
    // The lengths are compared first, so memcmp reads only bytes that both frames hold.
    return bytes == EncodedFrameByteLength(b) && std::memcmp(a, b, bytes) == 0;
}
