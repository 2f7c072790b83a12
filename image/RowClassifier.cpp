/*
 * Works out, for each pixel of a row of 32-bit pixels, its 16-bit colour, its alpha and whether it
 * is clear, the key colour or opaque, packing the three tests into bit sets of 64 pixels a word. A
 * shadow drawing can first be merged into pixels that are not opaque, on a white or a black
 * background. ClassifyRow chooses templates from the pixel format, the white rule and the merge
 * kind, and with SSE2 handles sixteen pixels a step, finishing the row's tail pixel by pixel.
 * ClassifyRowPlain does the same with runtime branches for each pixel and is the reference the
 * fast path must match bit for bit.
 */
#include "image/RowClassifier.h"

#include <cstring>

#include "image/PixelFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The low three bytes of a pixel are red, green and blue, from the lowest byte up, and the top
// byte is alpha.
constexpr uint32_t kColorBits = 0x00FFFFFF;
constexpr uint16_t kWhite = 0xFFFF;

// Red and blue fields full and green zero. The white-background merge writes 0x00FF00FF, and
// ColorOf turns that into exactly this value in both formats.
template <bool k565>
constexpr uint16_t kKey = k565 ? 0xF81F : 0x7C1F;

template <bool k565>
inline uint16_t ColorOf(uint32_t pixel)
{
    // Keeps the top 5 or 6 bits of each channel and puts red in the highest field. For example,
    // opaque pure red 0xFF0000FF becomes 0xF800 in 565 and 0x7C00 in 555.
    if constexpr (k565)
        return static_cast<uint16_t>((pixel & 0xF8) << 8 | (pixel >> 8 & 0xFC) << 3 | (pixel >> 16 & 0xF8) >> 3);
    else
        return static_cast<uint16_t>((pixel & 0xF8) << 7 | (pixel >> 8 & 0xF8) << 2 | (pixel >> 16 & 0xF8) >> 3);
}

// Pixel x of the row with the shadow merged in.
template <ShadowMerge kMerge>
inline uint32_t MergedPixel(const RowToClassify& row, std::size_t x)
{
    const uint32_t pixel = row.pixels[x];
    if constexpr (kMerge == ShadowMerge::None) {
        return pixel;
    } else {
        // Only the shadow's colour bits are kept, so any pixel replaced by the black-background
        // merge has alpha 0.
        const uint32_t s = row.shadow[x * row.shadowStep] & kColorBits;
        // Opaque pixels hide the shadow and are never merged.
        if (pixel >> 24 == 255)
            return pixel;
        if constexpr (kMerge == ShadowMerge::WhiteBackground)
            return s != kColorBits ? 0x00FF00FFu : pixel;
        else
            return s != 0 ? s : pixel;
    }
}

// ORs into the bit sets rather than storing to them, so the words for x must already be zero
// (ClearSets, or the zeroing in ClassifyRowWide).
template <bool k565, bool kWhiteTransparent>
inline void ClassifyPixel(uint32_t pixel, std::size_t x, const ClassifiedRow& out)
{
    const uint16_t color = ColorOf<k565>(pixel);
    const uint32_t alpha = pixel >> 24;
    const bool clear = (color == 0 && alpha == 0) || (kWhiteTransparent && color == kWhite);
    const bool key = color == kKey<k565>;
    const bool opaque = alpha == 255 && !key;
    const uint64_t bit = uint64_t{1} << (x % 64);
    out.clear[x / 64] |= clear ? bit : 0;
    out.key[x / 64] |= key ? bit : 0;
    out.opaque[x / 64] |= opaque ? bit : 0;
    // A stored colour of 0 becomes 1, so a drawn black pixel keeps a non-zero colour.
    out.colors[x] = color == 0 ? 1 : color;
    out.alphas[x] = static_cast<uint8_t>(alpha);
}

void ClearSets(std::size_t width, const ClassifiedRow& out)
{
    // Only whole words are cleared, which covers the bits past the row as the header requires.
    const std::size_t bytes = ClassWords(width) * sizeof(uint64_t);
    if (bytes == 0)
        return; // an empty row may come with no sets at all
    std::memset(out.clear, 0, bytes);
    std::memset(out.key, 0, bytes);
    std::memset(out.opaque, 0, bytes);
}

template <bool k565, bool kWhiteTransparent, ShadowMerge kMerge>
void ClassifyPixelsFrom(const RowToClassify& row, std::size_t x, std::size_t width, const ClassifiedRow& out)
{
    for (; x < width; ++x)
        ClassifyPixel<k565, kWhiteTransparent>(MergedPixel<kMerge>(row, x), x, out);
}

#if defined(__SSE2__)
inline __m128i Load(const uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The shadow pixels under the four pixels from x on, colour bits only.
template <std::size_t kStep>
inline __m128i ShadowFour(const uint32_t* shadow, std::size_t x)
{
    __m128i four;
    if constexpr (kStep == 1) {
        // With step 1 the shadow is pixel-for-pixel. With step 2 the shadow is read at twice the
        // width, up to shadow[2 * x + 7].
        four = Load(shadow + x);
    } else {
        // Every second shadow pixel: the even lanes of eight.
        const __m128 low = _mm_castsi128_ps(Load(shadow + 2 * x));
        const __m128 high = _mm_castsi128_ps(Load(shadow + 2 * x + 4));
        // Takes lanes 0 and 2 of each load, which are shadow pixels 2x, 2x+2, 2x+4 and 2x+6.
        four = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    return _mm_and_si128(four, _mm_set1_epi32(kColorBits));
}

// Merges the shadow into the sixteen pixels from x on, as MergedPixel does.
template <ShadowMerge kMerge, std::size_t kStep>
[[gnu::always_inline]] inline void MergeSixteen(const RowToClassify& row, std::size_t x, __m128i& p0, __m128i& p1,
                                                __m128i& p2, __m128i& p3)
{
    const bool white = kMerge == ShadowMerge::WhiteBackground;
    const __m128i background = white ? _mm_set1_epi32(kColorBits) : _mm_setzero_si128();
    const __m128i s0 = ShadowFour<kStep>(row.shadow, x), s1 = ShadowFour<kStep>(row.shadow, x + 4);
    const __m128i s2 = ShadowFour<kStep>(row.shadow, x + 8), s3 = ShadowFour<kStep>(row.shadow, x + 12);
    const __m128i b0 = _mm_cmpeq_epi32(s0, background), b1 = _mm_cmpeq_epi32(s1, background);
    const __m128i b2 = _mm_cmpeq_epi32(s2, background), b3 = _mm_cmpeq_epi32(s3, background);
    // Most of a shadow drawing is background: nothing to merge there.
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(b0, b1), _mm_and_si128(b2, b3))) == 0xFFFF)
        return;
    // Lane-wise form of MergedPixel: alpha 255 or background shadow keeps the pixel; any other
    // lane becomes the key colour (white background) or the shadow colour with alpha 0 (black
    // background).
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto merge = [&](__m128i& p, __m128i s, __m128i onBackground) {
        // Lanes kept: the pixel is opaque or has background under it.
        const __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(p, alphaBits), alphaBits), onBackground);
        const __m128i replacement = white ? _mm_set1_epi32(0x00FF00FF) : s;
        p = _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, replacement));
    };
    merge(p0, s0, b0);
    merge(p1, s1, b1);
    merge(p2, s2, b2);
    merge(p3, s3, b3);
}

// The low (red and green) and high (blue and alpha) 16 bits of the
// pixels of a and b, in eight 16-bit lanes each.
inline __m128i Low16(__m128i a, __m128i b)
{
    // _mm_packs_epi32 saturates signed values, so each half is first sign-extended to 32 bits. A
    // 16-bit value then packs back unchanged instead of clamping to 0x7FFF or 0x8000.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

inline __m128i High16(__m128i a, __m128i b)
{
    // The arithmetic shift sign-extends the top half, so the signed pack keeps its 16 bits
    // unchanged.
    return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

struct EightClasses {
    __m128i clear, key, opaque; // 16-bit lanes of all ones or zero
};

// Classifies eight pixels and stores their colours and alphas.
template <bool k565, bool kWhiteTransparent>
[[gnu::always_inline]] inline EightClasses ClassifyEight(__m128i p0, __m128i p1, uint16_t* colors, uint8_t* alphas)
{
    const __m128i redGreen = Low16(p0, p1);
    const __m128i blueAlpha = High16(p0, p1);
    const auto bits = [](int value) {
        return _mm_set1_epi16(static_cast<short>(value));
    };
    // Each 16-bit lane of blueAlpha holds blue in its low byte and alpha in its high byte, and
    // redGreen holds red low and green high.
    const __m128i blue = _mm_srli_epi16(_mm_and_si128(blueAlpha, bits(0xF8)), 3);
    __m128i color;
    // For 565, red << 8 masked by 0xF800 keeps red's top five bits, and green (bits 8 to 15) >> 5
    // masked by 0x07E0 keeps its top six. In 555 the shifts are 7 and 6, with masks 0x7C00 and
    // 0x03E0.
    if constexpr (k565)
        color = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi16(redGreen, 8), bits(0xF800)),
                                          _mm_and_si128(_mm_srli_epi16(redGreen, 5), bits(0x07E0))),
                             blue);
    else
        color = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi16(redGreen, 7), bits(0x7C00)),
                                          _mm_and_si128(_mm_srli_epi16(redGreen, 6), bits(0x03E0))),
                             blue);
    const __m128i alpha = _mm_srli_epi16(blueAlpha, 8);
    const __m128i zero = _mm_setzero_si128();
    const __m128i zeroColor = _mm_cmpeq_epi16(color, zero);
    __m128i clear = _mm_and_si128(zeroColor, _mm_cmpeq_epi16(alpha, zero));
    if constexpr (kWhiteTransparent)
        clear = _mm_or_si128(clear, _mm_cmpeq_epi16(color, bits(kWhite)));
    const __m128i key = _mm_cmpeq_epi16(color, bits(kKey<k565>));
    const __m128i opaque = _mm_andnot_si128(key, _mm_cmpeq_epi16(alpha, bits(255)));
    // ORs 1 into lanes whose colour is zero, matching the scalar rule that 0 is stored as 1.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colors), _mm_or_si128(color, _mm_and_si128(zeroColor, bits(1))));
    // Alpha is already 0 to 255, so the unsigned saturating pack only narrows it, and the low
    // eight bytes are its eight pixels.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(alphas), _mm_packus_epi16(alpha, alpha));
    return {clear, key, opaque};
}

inline uint64_t Bits16(__m128i low, __m128i high)
{
    // Lanes are all ones or zero, so the signed pack gives bytes 0xFF or 0x00. Bit i of the mask
    // is then pixel i of the sixteen.
    return static_cast<uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

template <bool k565, bool kWhiteTransparent, ShadowMerge kMerge, std::size_t kStep>
void ClassifyRowWide(const RowToClassify& row, std::size_t width, const ClassifiedRow& out)
{
    // Each word of the sets is gathered here and stored once.
    uint64_t clear = 0, key = 0, opaque = 0;
    std::size_t x = 0;
    // x advances in steps of 16, so shift is 0, 16, 32 or 48 and a word fills after four steps.
    for (; x + 16 <= width; x += 16) {
        __m128i p0 = Load(row.pixels + x), p1 = Load(row.pixels + x + 4);
        __m128i p2 = Load(row.pixels + x + 8), p3 = Load(row.pixels + x + 12);
        if constexpr (kMerge != ShadowMerge::None)
            MergeSixteen<kMerge, kStep>(row, x, p0, p1, p2, p3);
        const unsigned shift = x % 64;
        // Clear ground, all zero bits, is most of many rows: its colours are never read.
        const __m128i any = _mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3));
        // An all-zero pixel is colour 0 with alpha 0, clear under either rule and neither key nor
        // opaque, so setting the clear bits alone is exact. Its colours and alphas are left
        // unwritten.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF) {
            clear |= uint64_t{0xFFFF} << shift;
        } else {
            const EightClasses low = ClassifyEight<k565, kWhiteTransparent>(p0, p1, out.colors + x, out.alphas + x);
            const EightClasses high =
                ClassifyEight<k565, kWhiteTransparent>(p2, p3, out.colors + x + 8, out.alphas + x + 8);
            clear |= Bits16(low.clear, high.clear) << shift;
            key |= Bits16(low.key, high.key) << shift;
            opaque |= Bits16(low.opaque, high.opaque) << shift;
        }
        // The fourth group of sixteen completes word x / 64, which is stored whole.
        if (shift == 48) {
            out.clear[x / 64] = clear;
            out.key[x / 64] = key;
            out.opaque[x / 64] = opaque;
            clear = key = opaque = 0;
        }
    }
    // Example, width 100: the loop stops at x 96, partial word 1 is stored, ClassWords(100) is 2
    // so no word is zeroed, and pixels 96 to 99 are ORed into word 1 by the scalar tail.
    std::size_t word = x / 64;
    if (x % 64 != 0) {
        out.clear[word] = clear;
        out.key[word] = key;
        out.opaque[word] = opaque;
        ++word;
    }
    // Words the loop never reached are zeroed here because the scalar tail ORs into them.
    for (; word < ClassWords(width); ++word)
        out.clear[word] = out.key[word] = out.opaque[word] = 0;
    ClassifyPixelsFrom<k565, kWhiteTransparent, kMerge>(row, x, width, out);
}
#endif

template <bool k565, bool kWhiteTransparent, ShadowMerge kMerge>
void ClassifyRowAs(const RowToClassify& row, std::size_t width, const ClassifiedRow& out)
{
#if defined(__SSE2__)
    // Without a merge the shadow is never read, so step 1 is chosen regardless of shadowStep.
    if (kMerge == ShadowMerge::None || row.shadowStep == 1)
        ClassifyRowWide<k565, kWhiteTransparent, kMerge, 1>(row, width, out);
    else
        ClassifyRowWide<k565, kWhiteTransparent, kMerge, 2>(row, width, out);
#else
    ClearSets(width, out);
    ClassifyPixelsFrom<k565, kWhiteTransparent, kMerge>(row, 0, width, out);
#endif
}

template <bool k565, bool kWhiteTransparent>
void ClassifyRowIn(const RowToClassify& row, std::size_t width, const ClassifiedRow& out)
{
    // Turns the runtime merge kind into a template argument, so the per-pixel code has no branch
    // on it.
    switch (row.merge) {
    case ShadowMerge::None:
        ClassifyRowAs<k565, kWhiteTransparent, ShadowMerge::None>(row, width, out);
        break;
    case ShadowMerge::WhiteBackground:
        ClassifyRowAs<k565, kWhiteTransparent, ShadowMerge::WhiteBackground>(row, width, out);
        break;
    case ShadowMerge::BlackBackground:
        ClassifyRowAs<k565, kWhiteTransparent, ShadowMerge::BlackBackground>(row, width, out);
        break;
    }
}

template <bool k565>
void ClassifyRowPlainIn(const RowToClassify& row, std::size_t width, const ClassifiedRow& out)
{
    ClearSets(width, out);
    for (std::size_t x = 0; x < width; ++x) {
        uint32_t pixel = row.pixels[x];
        if (row.merge == ShadowMerge::WhiteBackground)
            pixel = MergedPixel<ShadowMerge::WhiteBackground>(row, x);
        else if (row.merge == ShadowMerge::BlackBackground)
            pixel = MergedPixel<ShadowMerge::BlackBackground>(row, x);
        if (row.whiteTransparent)
            ClassifyPixel<k565, true>(pixel, x, out);
        else
            ClassifyPixel<k565, false>(pixel, x, out);
    }
}

} // namespace

void ClassifyRow(const RowToClassify& row, std::size_t width, const ClassifiedRow& out)
{
    // pixelFormat565 is read on every call, so the format in force at that moment decides the
    // layout of colors.
    if (pixelFormat565)
        row.whiteTransparent ? ClassifyRowIn<true, true>(row, width, out) : ClassifyRowIn<true, false>(row, width, out);
    else
        row.whiteTransparent ? ClassifyRowIn<false, true>(row, width, out)
                             : ClassifyRowIn<false, false>(row, width, out);
}

void ClassifyRowPlain(const RowToClassify& row, std::size_t width, const ClassifiedRow& out)
{
    if (pixelFormat565)
        ClassifyRowPlainIn<true>(row, width, out);
    else
        ClassifyRowPlainIn<false>(row, width, out);
}
