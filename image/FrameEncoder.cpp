#include "image/FrameEncoder.h"

#include <cstring>
#include <string>

#include "common/Diagnostics.h"
#include "image/HalveImage.h"
#include "image/PixelFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint32_t kColorBits = 0x00FFFFFF;

using Cause = ConversionError::Cause;

// The frame being encoded on this thread, for the messages (EncodingSource).
thread_local const char* sourceName = nullptr;
thread_local bool sourceHalfSize = false;

// Raised inside a row, where the row number is not known; reported by the
// caller that knows it.
struct PixelWithoutAlpha {
    unsigned x;
    uint32_t pixel;
    bool fromShadow; // the colour a black-background shadow gave a clear pixel
};

// "\nError in bitmap data.  Pixel with no associated alpha." and where it is:
// the file, the spot and the pixel, so the artist need not count dots; then
// how to fix it, in words an artist knows.
[[noreturn]] void StopAtPixelWithoutAlpha(const PixelWithoutAlpha& at, long y)
{
    std::string where;
    if (sourceName != nullptr)
        where = std::string("  File ") + sourceName + (sourceHalfSize ? " (half-size frame)," : ",");
    else
        where = " ";
    where += " x " + std::to_string(at.x);
    if (y >= 0)
        where += ", y " + std::to_string(y);
    const char* const fix =
        at.fromShadow ? "The shadow file's colour there is neither black nor magenta: on a black background, draw "
                        "shadows in magenta only."
                      : "The pixel is fully transparent but has a colour: make fully transparent pixels black, or "
                        "save the frame as PNG.";
    StopConversion(
        Cause::PixelWithoutAlpha,
        "\nError in bitmap data.  Pixel with no associated alpha.%s: colour (%u, %u, %u) with alpha %u.  %s\n",
        where.c_str(), at.pixel & 0xFF, at.pixel >> 8 & 0xFF, at.pixel >> 16 & 0xFF, at.pixel >> 24, fix);
}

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

// The pixels of one row, read once each by the encoder: the row itself, or the
// row with a shadow merged into it on the fly (see MergeShadow), the shadow
// read every step-th pixel (2 for a half-size frame, point sampled).
//
// FromShadow(x) tells whether a refused pixel x took its colour from a
// black-background shadow: every pixel under a shadow pixel that is not black
// did, as no other is refused (the white background gives the key).
struct RowPixels {
    const uint32_t* row;
    const uint32_t* blackShadow = nullptr; // the black-background shadow already merged into row, if any
    uint32_t operator[](std::size_t x) const { return row[x]; }
    bool FromShadow(std::size_t x) const { return blackShadow != nullptr && (blackShadow[x] & kColorBits) != 0; }
};

template <bool kWhiteBackground>
struct MergedRowPixels {
    const uint32_t* row;
    const uint32_t* shadow;
    std::size_t step;
    uint32_t operator[](std::size_t x) const
    {
        const uint32_t pixel = row[x];
        const uint32_t s = shadow[x * step] & kColorBits;
        if (pixel >> 24 == 255)
            return pixel;
        if constexpr (kWhiteBackground)
            return s != kColorBits ? 0x00FF00FFu : pixel;
        else
            return s != 0 ? s : pixel;
    }
    bool FromShadow(std::size_t x) const { return !kWhiteBackground && (shadow[x * step] & kColorBits) != 0; }
};

template <bool kWhiteTransparent, bool k565, typename Pixels>
int EncodeRowIn(const Pixels& row, uint16_t width, uint16_t*& cursor)
{
    if (width == 0)
        return 1;
    const uint16_t key = shadowKey();
    unsigned x = 0;
    uint16_t color;
    uint8_t alpha;
    uint32_t pixel = 0;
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
                while (x < width && (pixel = row[x]) == 0);
                if (x == width)
                    break;
                ConvertPixel(pixel, color, alpha);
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
            throw PixelWithoutAlpha{x, row[x], row.FromShadow(x)};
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
    try {
        return pixelFormat565 ? EncodeRowIn<kWhiteTransparent, true>(RowPixels{row}, width, cursor)
                              : EncodeRowIn<kWhiteTransparent, false>(RowPixels{row}, width, cursor);
    } catch (const PixelWithoutAlpha& at) {
        StopAtPixelWithoutAlpha(at, -1);
    }
}

RowToClassify ToClassify(const RowPixels& row, bool whiteTransparent)
{
    return {row.row, nullptr, 1, ShadowMerge::None, whiteTransparent};
}

template <bool kWhiteBackground>
RowToClassify ToClassify(const MergedRowPixels<kWhiteBackground>& row, bool)
{
    return {row.row, row.shadow, row.step,
            kWhiteBackground ? ShadowMerge::WhiteBackground : ShadowMerge::BlackBackground, false};
}

// Copies count colour words in steps of eight: a short run costs a step or
// two rather than a copy call's set-up. It reads and writes up to seven words
// past the run, which the buffers leave room for (kColorCopySlack).
inline void CopyColors(uint16_t* to, const uint16_t* from, std::size_t count)
{
#if defined(__SSE2__)
    for (std::size_t i = 0; i < count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#else
    std::memcpy(to, from, count * sizeof(uint16_t));
#endif
}

// EncodeRowIn's runs from a classified row; pixels gives the pixels again
// (merged), read only for the message about a refused pixel.
template <typename Pixels>
int EncodeClassifiedRow(const ClassifiedRow& row, const Pixels& pixels, uint16_t width, uint16_t*& cursor)
{
    std::size_t x = 0;
    while (x < width) {
        const std::size_t start = x;
        if (InClass(row.clear, x)) {
            x = ClassRunEnd(row.clear, x, width);
            if (start == 0 && x == width)
                return 1;
            WriteBareRun(cursor, RUN_TRANSPARENT, static_cast<unsigned>(x - start), x == width);
        } else if (InClass(row.key, x)) {
            x = ClassRunEnd(row.key, x, width);
            WriteBareRun(cursor, RUN_SHADOW, static_cast<unsigned>(x - start), x == width);
        } else if (InClass(row.opaque, x)) {
            x = ClassRunEnd(row.opaque, x, width);
            for (std::size_t at = start; at < x;) {
                const std::size_t count = x - at < kMaxRunLength ? x - at : kMaxRunLength;
                *cursor++ = MakeRunHeader(RUN_OPAQUE, static_cast<unsigned>(count), at + count == width);
                CopyColors(cursor, row.colors + at, count);
                cursor += count;
                at += count;
            }
        } else {
            // Alpha pixels, one run each, up to a pixel of another kind.
            const std::size_t end = ClassifiedPixelFrom(row, x, width);
            for (; x < end; ++x) {
                const unsigned alpha = row.alphas[x];
                if (alpha == 0)
                    throw PixelWithoutAlpha{static_cast<unsigned>(x), pixels[x], pixels.FromShadow(x)};
                *cursor++ = MakeRunHeader(RUN_ALPHA, alpha, x + 1 == width);
                *cursor++ = row.colors[x];
            }
        }
    }
    return width == 0 ? 1 : 0;
}

// Encodes height rows of width pixels, row y read through rowAt(y) (RowPixels
// or MergedRowPixels), which may build the row on the spot (halved) so that no
// whole image is made.
// The plain path (kPlain) encodes pixel by pixel with EncodeRowIn; the other
// classifies each row first (ClassifyRow). Both write the same words.
template <bool kPlain, bool kWhiteTransparent, bool k565, typename RowSource>
EncodedFrame* EncodeRowsIn(FrameEncodeBuffer& buffer, uint16_t width, uint16_t height, RowSource& rowAt)
{
    // At most two words per pixel (an alpha run), plus the height and the
    // offsets, and room for the colour copies' last step.
    const std::size_t capacity = 1 + std::size_t{height} + 2 * std::size_t{width} * height + kColorCopySlack;
    uint16_t* const work = buffer.Words(capacity);
    uint16_t* const runData = work + 1 + height;
    uint16_t* cursor = runData;
    const ClassifiedRow classes = kPlain ? ClassifiedRow{} : buffer.Classes(width);
    work[0] = height;
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t offset = static_cast<std::size_t>(cursor - runData);
        int empty = 0;
        try {
            const auto pixels = rowAt(y);
            if constexpr (kPlain) {
                empty = EncodeRowIn<kWhiteTransparent, k565>(pixels, width, cursor);
            } else {
                ClassifyRow(ToClassify(pixels, kWhiteTransparent), width, classes);
                empty = EncodeClassifiedRow(classes, pixels, width, cursor);
            }
        } catch (const PixelWithoutAlpha& at) {
            StopAtPixelWithoutAlpha(at, static_cast<long>(y));
        }
        if (empty != 0) {
            work[1 + y] = EMPTY_ROW;
            continue;
        }
        // A larger offset would wrap the 16-bit entry or read as an empty row.
        if (offset > kMaxRowOffset)
            StopConversion(Cause::FrameTooLarge, "\nError in bitmap data.  Frame too large to encode.\n");
        work[1 + y] = static_cast<uint16_t>(offset);
    }
    return NewEncodedFrame(work, static_cast<std::size_t>(cursor - work));
}

template <bool kWhiteTransparent, bool kPlain = false, typename RowSource>
EncodedFrame* EncodeRows(FrameEncodeBuffer& buffer, uint16_t width, uint16_t height, RowSource&& rowAt)
{
    return pixelFormat565 ? EncodeRowsIn<kPlain, kWhiteTransparent, true>(buffer, width, height, rowAt)
                          : EncodeRowsIn<kPlain, kWhiteTransparent, false>(buffer, width, height, rowAt);
}

// The background of a shadow image, told by its first pixel's colour: white or
// black. Any other stops the conversion.
uint32_t ShadowBackground(const uint32_t* shadow)
{
    const uint32_t background = shadow[0] & kColorBits;
    if (background != kColorBits && background != 0)
        StopConversion(Cause::InvalidShadow, "\nShadow file is in invalid format.\n");
    return background;
}

// Encodes rows that rowAt(y) gives as plain rows, with shadow rows (of
// shadowAt(y), read every step-th pixel) merged in when shadow is not null.
template <typename RowSource, typename ShadowSource>
EncodedFrame* EncodeMergedRows(FrameEncodeBuffer& buffer, uint16_t width, uint16_t height, const uint32_t* shadow,
                               std::size_t step, RowSource&& rowAt, ShadowSource&& shadowAt)
{
    // An empty image (the half size of a 1-pixel frame) has no background pixel to read.
    if (shadow == nullptr || width == 0 || height == 0)
        return EncodeRows<false>(buffer, width, height, [&](std::size_t y) {
            return RowPixels{rowAt(y)};
        });
    if (ShadowBackground(shadow) == kColorBits)
        return EncodeRows<false>(buffer, width, height, [&](std::size_t y) {
            return MergedRowPixels<true>{rowAt(y), shadowAt(y), step};
        });
    return EncodeRows<false>(buffer, width, height, [&](std::size_t y) {
        return MergedRowPixels<false>{rowAt(y), shadowAt(y), step};
    });
}

// Merges shadow into image, as EncodeFrame documents; returns the shadow when
// its background is black (its colours then explain a refused pixel), else null.
const uint32_t* MergeForEncoding(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    if (shadow == nullptr)
        return nullptr;
    MergeShadow(image, shadow, width, height);
    return width != 0 && height != 0 && ShadowBackground(shadow) == 0 ? shadow : nullptr;
}

// Work memory the calls without a buffer keep between calls on a thread:
// enough for frames up to about 700 x 700.
constexpr std::size_t kKeptBufferBytes = std::size_t{2} << 20;

thread_local FrameEncodeBuffer threadBuffer;
thread_local bool threadBufferInUse = false;

// Runs encode(buffer) with this thread's buffer. A call made while the
// thread's buffer is in use (by a message sink printing an encoder's
// refusal, say) gets a buffer of its own.
template <typename Encode>
EncodedFrame* WithThreadBuffer(Encode&& encode)
{
    if (threadBufferInUse) {
        FrameEncodeBuffer own;
        return encode(own);
    }
    struct Done {
        ~Done()
        {
            threadBufferInUse = false;
            threadBuffer.ReleaseAbove(kKeptBufferBytes);
        }
    };
    threadBufferInUse = true;
    const Done done;
    return encode(threadBuffer);
}

} // namespace

EncodingSource::EncodingSource(const char* fileName, bool halfSize)
    : previousName_(sourceName), previousHalfSize_(sourceHalfSize)
{
    sourceName = fileName;
    sourceHalfSize = halfSize;
}

EncodingSource::~EncodingSource()
{
    sourceName = previousName_;
    sourceHalfSize = previousHalfSize_;
}

int EncodeRow(const uint32_t* row, uint16_t width, uint16_t*& cursor)
{
    return EncodeRowOf<false>(row, width, cursor);
}

int EncodeRowWhiteTransparent(const uint32_t* row, uint16_t width, uint16_t*& cursor)
{
    return EncodeRowOf<true>(row, width, cursor);
}

uint16_t* FrameEncodeBuffer::Words(std::size_t count)
{
    if (count > wordCapacity_) {
        words_.reset(new uint16_t[count]);
        wordCapacity_ = count;
    }
    return words_.get();
}

ClassifiedRow FrameEncodeBuffer::Classes(std::size_t width)
{
    const std::size_t words = ClassWords(width);
    if (width > classWidth_) {
        colors_.reset(new uint16_t[width + kColorCopySlack]);
        alphas_.reset(new uint8_t[width]);
        classSets_.reset(new uint64_t[3 * words]);
        classWidth_ = width;
    }
    const std::size_t stride = ClassWords(classWidth_);
    return {colors_.get(), classSets_.get(), classSets_.get() + stride, classSets_.get() + 2 * stride, alphas_.get()};
}

uint32_t* FrameEncodeBuffer::Pixels(std::size_t count)
{
    if (count > pixelCapacity_) {
        pixels_.reset(new uint32_t[count]);
        pixelCapacity_ = count;
    }
    return pixels_.get();
}

std::size_t FrameEncodeBuffer::HeldBytes() const
{
    const std::size_t classes = classWidth_ == 0 ? 0
                                                 : (classWidth_ + kColorCopySlack) * sizeof(uint16_t) + classWidth_ +
                                                       3 * ClassWords(classWidth_) * sizeof(uint64_t);
    return wordCapacity_ * sizeof(uint16_t) + pixelCapacity_ * sizeof(uint32_t) + classes;
}

void FrameEncodeBuffer::ReleaseAbove(std::size_t bytes)
{
    if (HeldBytes() > bytes)
        *this = FrameEncodeBuffer();
}

EncodedFrame* EncodeFrame(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    const uint32_t* blackShadow = MergeForEncoding(image, shadow, width, height);
    return WithThreadBuffer([&](FrameEncodeBuffer& buffer) {
        return EncodeRows<false>(buffer, width, height, [&](std::size_t y) {
            return RowPixels{image + y * width, blackShadow != nullptr ? blackShadow + y * width : nullptr};
        });
    });
}

EncodedFrame* EncodeFramePlain(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    const uint32_t* blackShadow = MergeForEncoding(image, shadow, width, height);
    FrameEncodeBuffer buffer;
    return EncodeRows<false, true>(buffer, width, height, [&](std::size_t y) {
        return RowPixels{image + y * width, blackShadow != nullptr ? blackShadow + y * width : nullptr};
    });
}

EncodedFrame* EncodeMergedFrame(const uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height,
                                FrameEncodeBuffer& buffer)
{
    return EncodeMergedRows(
        buffer, width, height, shadow, 1,
        [&](std::size_t y) {
            return image + y * width;
        },
        [&](std::size_t y) {
            return shadow + y * width;
        });
}

EncodedFrame* EncodeFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height)
{
    return WithThreadBuffer([&](FrameEncodeBuffer& buffer) {
        return EncodeFrameWhiteTransparent(image, width, height, buffer);
    });
}

EncodedFrame* EncodeFrameWhiteTransparentPlain(const uint32_t* image, uint16_t width, uint16_t height)
{
    FrameEncodeBuffer buffer;
    return EncodeRows<true, true>(buffer, width, height, [&](std::size_t y) {
        return RowPixels{image + y * width};
    });
}

EncodedFrame* EncodeFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height,
                                          FrameEncodeBuffer& buffer)
{
    return EncodeRows<true>(buffer, width, height, [&](std::size_t y) {
        return RowPixels{image + y * width};
    });
}

EncodedFrame* EncodeHalfFrame(const uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height,
                              FrameEncodeBuffer& buffer)
{
    const uint16_t halfWidth = width >> 1;
    uint32_t* const row = buffer.Pixels(halfWidth);
    return EncodeMergedRows(
        buffer, halfWidth, height >> 1, shadow, 2,
        [&](std::size_t y) {
            const uint32_t* top = image + 2 * y * width;
            HalveRow(top, top + width, halfWidth, row, true);
            return row;
        },
        [&](std::size_t y) {
            return shadow + 2 * y * width;
        });
}

EncodedFrame* EncodeHalfFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height, bool average,
                                              FrameEncodeBuffer& buffer)
{
    const uint16_t halfWidth = width >> 1;
    uint32_t* const row = buffer.Pixels(halfWidth);
    return EncodeRows<true>(buffer, halfWidth, height >> 1, [&](std::size_t y) {
        const uint32_t* top = image + 2 * y * width;
        HalveRow(top, top + width, halfWidth, row, average);
        return RowPixels{row};
    });
}

void MergeShadow(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height)
{
    // An empty image (the half size of a 1-pixel frame) has no background pixel to read.
    if (width == 0 || height == 0)
        return;
    const std::size_t count = std::size_t{width} * height;
    if (ShadowBackground(shadow) == kColorBits) {
        for (std::size_t i = 0; i < count; ++i)
            if ((shadow[i] & kColorBits) != kColorBits && image[i] >> 24 != 255)
                image[i] = 0x00FF00FF;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t s = shadow[i] & kColorBits;
            if (s != 0 && image[i] >> 24 != 255)
                image[i] = s;
        }
    }
}
