#include "image/HalveImage.h"

#include <cstdlib>

#include "common/Memory.h"
#include "image/PixelFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kShadowPixel = 0x00FF00FF; // magenta of alpha 0

// Byte-wise (sum + 3) / 4, two bytes at a time in 16-bit lanes.
inline uint32_t CeilingMean(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    const uint32_t low = 0x00030003 + (p0 & 0x00FF00FF) + (p1 & 0x00FF00FF) + (p2 & 0x00FF00FF) + (p3 & 0x00FF00FF);
    const uint32_t high =
        0x00030003 + (p0 >> 8 & 0x00FF00FF) + (p1 >> 8 & 0x00FF00FF) + (p2 >> 8 & 0x00FF00FF) + (p3 >> 8 & 0x00FF00FF);
    return (low >> 2 & 0x00FF00FF) | (high >> 2 & 0x00FF00FF) << 8;
}

// The plain byte-wise mean can break a frame that encodes at full size: a shadow
// pixel mixed with clear ones turns into a coloured alpha pixel (or a coloured
// pixel of alpha 0, which the encoder refuses). So a block is looked at first:
// - with no shadow pixel, it is the plain mean;
// - with shadow pixels and nothing drawn (only clear pixels besides), it is a
//   shadow pixel: thin shadows survive halving;
// - with shadow pixels and drawn pixels (alpha > 0), the drawn pixels win: the
//   mean is taken with the shadow pixels counted as (0, 0, 0, 0).
// A mean of alpha 0 whose colour is not 0 (only from pixels the encoder would
// refuse, or white ones the white rule hides) becomes (0, 0, 0, 0).
template <bool k565>
inline uint32_t AverageBlock(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    // The colour bits that the conversion keeps: a pixel is a shadow pixel when they are magenta's.
    constexpr uint32_t keptBits = k565 ? 0x00F8FCF8 : 0x00F8F8F8;
    const auto isShadow = [](uint32_t p) {
        return (p & keptBits) == 0x00F800F8;
    };
    // Clear ground and flat colour are their own mean; most blocks are one or the other.
    if (p0 == p1 && p0 == p2 && p0 == p3 && !isShadow(p0) && (p0 >> 24 != 0 || p0 == 0))
        return p0;
    const bool s0 = isShadow(p0), s1 = isShadow(p1), s2 = isShadow(p2), s3 = isShadow(p3);
    if (s0 || s1 || s2 || s3) {
        const auto drawn = [](uint32_t p, bool shadow) {
            return !shadow && p >> 24 != 0;
        };
        if (!drawn(p0, s0) && !drawn(p1, s1) && !drawn(p2, s2) && !drawn(p3, s3))
            return kShadowPixel;
        p0 = s0 ? 0 : p0;
        p1 = s1 ? 0 : p1;
        p2 = s2 ? 0 : p2;
        p3 = s3 ? 0 : p3;
    }
    const uint32_t mean = CeilingMean(p0, p1, p2, p3);
    const uint32_t kept = mean & keptBits;
    if (mean >> 24 == 0 && kept != 0 && !isShadow(mean))
        return 0; // an alpha-0 colour the encoder would refuse
    return mean;
}

#if defined(__SSE2__)
// The ceiling means of two blocks, from two pixels of top and two of bottom
// each, in the low four (first block) and high four 16-bit lanes.
inline __m128i TwoBlockMeans(__m128i top, __m128i bottom)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(left, _mm_srli_si128(left, 8)),
                                            _mm_add_epi16(right, _mm_srli_si128(right, 8)));
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(3)), 2);
}

// Bits 0-31 and 32-63 each hold m's two 32-bit lanes of that half combined:
// the two pixels of a block, side by side.
inline __m128i EitherOfPair(__m128i m)
{
    return _mm_or_si128(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
}

inline __m128i BothOfPair(__m128i m)
{
    return _mm_and_si128(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
}

// AverageBlock four blocks at a time. Returns the number of pixels done; the
// caller finishes the row's last few blocks one by one.
template <bool k565>
std::size_t AverageRowWide(const uint32_t* top, const uint32_t* bottom, std::size_t halfWidth, uint32_t* out)
{
    const __m128i keptBits = _mm_set1_epi32(k565 ? 0x00F8FCF8 : 0x00F8F8F8);
    const __m128i magenta = _mm_set1_epi32(0x00F800F8);
    const __m128i zero = _mm_setzero_si128();
    const auto isShadow = [&](__m128i p) {
        return _mm_cmpeq_epi32(_mm_and_si128(p, keptBits), magenta);
    };
    const auto alphaZero = [&](__m128i p) {
        return _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero);
    };
    std::size_t x = 0;
    for (; x + 4 <= halfWidth; x += 4) {
        const auto load = [](const uint32_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        __m128i top0 = load(top + 2 * x), top1 = load(top + 2 * x + 4);
        __m128i bottom0 = load(bottom + 2 * x), bottom1 = load(bottom + 2 * x + 4);
        // Clear ground, all zero bits, halves to itself; it is much of most frames.
        const __m128i any = _mm_or_si128(_mm_or_si128(top0, top1), _mm_or_si128(bottom0, bottom1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), zero);
            continue;
        }
        const __m128i shadowTop0 = isShadow(top0), shadowTop1 = isShadow(top1);
        const __m128i shadowBottom0 = isShadow(bottom0), shadowBottom1 = isShadow(bottom1);
        const bool shadows = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(shadowTop0, shadowTop1),
                                                            _mm_or_si128(shadowBottom0, shadowBottom1))) != 0;
        // Blocks of shadow and undrawn pixels only, one 32-bit lane each.
        __m128i onlyShadow = zero;
        if (shadows) {
            const auto undrawn = [&](__m128i p, __m128i shadow) {
                return _mm_or_si128(shadow, alphaZero(p));
            };
            const __m128i only01 =
                _mm_and_si128(EitherOfPair(_mm_or_si128(shadowTop0, shadowBottom0)),
                              BothOfPair(_mm_and_si128(undrawn(top0, shadowTop0), undrawn(bottom0, shadowBottom0))));
            const __m128i only23 =
                _mm_and_si128(EitherOfPair(_mm_or_si128(shadowTop1, shadowBottom1)),
                              BothOfPair(_mm_and_si128(undrawn(top1, shadowTop1), undrawn(bottom1, shadowBottom1))));
            onlyShadow = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(only01), _mm_castsi128_ps(only23), _MM_SHUFFLE(2, 0, 2, 0)));
            // Elsewhere the drawn pixels win: shadow pixels count as (0, 0, 0, 0).
            top0 = _mm_andnot_si128(shadowTop0, top0);
            top1 = _mm_andnot_si128(shadowTop1, top1);
            bottom0 = _mm_andnot_si128(shadowBottom0, bottom0);
            bottom1 = _mm_andnot_si128(shadowBottom1, bottom1);
        }
        const __m128i mean = _mm_packus_epi16(TwoBlockMeans(top0, bottom0), TwoBlockMeans(top1, bottom1));
        const __m128i kept = _mm_and_si128(mean, keptBits);
        const __m128i refused =
            _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi32(kept, zero), isShadow(mean)), alphaZero(mean));
        const __m128i averaged = _mm_andnot_si128(refused, mean);
        const __m128i result = _mm_or_si128(_mm_andnot_si128(onlyShadow, averaged),
                                            _mm_and_si128(onlyShadow, _mm_set1_epi32(kShadowPixel)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
    }
    return x;
}
#endif

template <bool k565>
void AverageRow(const uint32_t* top, const uint32_t* bottom, std::size_t halfWidth, uint32_t* out)
{
    std::size_t x = 0;
#if defined(__SSE2__)
    x = AverageRowWide<k565>(top, bottom, halfWidth, out);
#endif
    for (; x < halfWidth; ++x)
        out[x] = AverageBlock<k565>(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
}

} // namespace

uint32_t AveragePixels(uint32_t pixel0, uint32_t pixel1, uint32_t pixel2, uint32_t pixel3)
{
    return pixelFormat565 ? AverageBlock<true>(pixel0, pixel1, pixel2, pixel3)
                          : AverageBlock<false>(pixel0, pixel1, pixel2, pixel3);
}

void HalveRow(const uint32_t* top, const uint32_t* bottom, std::size_t halfWidth, uint32_t* out, bool average)
{
    if (!average) {
        for (std::size_t x = 0; x < halfWidth; ++x)
            out[x] = top[2 * x];
    } else if (pixelFormat565) {
        AverageRow<true>(top, bottom, halfWidth, out);
    } else {
        AverageRow<false>(top, bottom, halfWidth, out);
    }
}

uint32_t* HalveImage(const uint32_t* image, uint16_t width, uint16_t height, uint32_t*& out, bool average)
{
    const std::size_t halfWidth = width / 2;
    const std::size_t halfHeight = height / 2;
    const std::size_t count = halfWidth * halfHeight;
    // At least one pixel, so an empty result is still a valid image.
    out = static_cast<uint32_t*>(MallocOrThrow((count == 0 ? 1 : count) * sizeof(uint32_t)));
    for (std::size_t y = 0; y < halfHeight; ++y) {
        const uint32_t* top = image + 2 * y * width;
        HalveRow(top, top + width, halfWidth, out + y * halfWidth, average);
    }
    return out;
}
