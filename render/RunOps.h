#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/PixelOps.h"

// Whole runs of pixels as the 1:1 blitters draw them: copies, darkening and
// mixing of n consecutive surface pixels.

// Copies n colour words forward in 16-byte pieces, the last piece overlapping.
inline void CopyColors(uint16_t* d, const uint16_t* s, int32_t n)
{
    if (n >= 8) {
        int32_t m = 0;
        for (; m + 8 < n; m += 8)
            std::memcpy(d + m, s + m, 16);
        std::memcpy(d + n - 8, s + n - 8, 16);
    } else if (n >= 4) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 4, s + n - 4, 8);
    } else if (n >= 2) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 2, s + n - 2, 4);
    } else if (n == 1) {
        *d = *s;
    }
}

#if defined(__SSE2__)
// The eight words of v in reverse order.
inline __m128i ReverseLanes(__m128i v)
{
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

// Eight pixels darkened as pixel_ops::Darken does: halving every component is
// one shift and one mask, and 0 becomes 1.
template <bool k565>
inline __m128i DarkenLanes(__m128i v)
{
    v = _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi16(k565 ? 0x7BEF : 0x3DEF));
    return _mm_sub_epi16(v, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
}
#endif

// Copies n colour words to d, d - 1, ..., d - n + 1: eight, four or two at a
// time with their order reversed in a register where SSE2 is at hand (always
// on x86-64), the last piece overlapping the one before as CopyColors does.
inline void CopyColorsReversed(uint16_t* d, const uint16_t* s, int32_t n)
{
#if defined(__SSE2__)
    const auto reverse8 = [](const uint16_t* from, uint16_t* to) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         ReverseLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
    };
    const auto reverse4 = [](const uint16_t* from, uint16_t* to) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)));
    };
    if (n >= 8) {
        for (int32_t m = 0; m + 8 < n; m += 8)
            reverse8(s + m, d - m - 7);
        reverse8(s + n - 8, d - n + 1);
    } else if (n >= 4) {
        reverse4(s, d - 3);
        reverse4(s + n - 4, d - n + 1);
    } else {
        for (int32_t m = 0; m < n; ++m)
            d[-m] = s[m];
    }
#else
    for (int32_t m = 0; m < n; ++m)
        d[-m] = s[m];
#endif
}

// Rewrites the n surface pixels from d (going left when mirrored) as
// pixel(m, s) of their own values s, each read before the one before it is written.
template <bool kMirrored, class Pixel>
inline void ReadAheadRun(uint16_t* d, int32_t n, Pixel pixel)
{
    constexpr std::ptrdiff_t step = kMirrored ? -1 : 1;
    if (n <= 0)
        return;
    uint16_t s = *d;
    for (int32_t m = 0; m + 1 < n; ++m) {
        const uint16_t next = d[step * (m + 1)];
        d[step * m] = pixel(m, s);
        s = next;
    }
    d[step * (n - 1)] = pixel(n - 1, s);
}

// Darkens the n surface pixels from d on in place, eight at a time where SSE2
// is at hand.
template <bool k565>
inline void DarkenRange(uint16_t* d, int32_t n)
{
    int32_t m = 0;
#if defined(__SSE2__)
    for (; m + 8 <= n; m += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(d + m);
        _mm_storeu_si128(at, DarkenLanes<k565>(_mm_loadu_si128(at)));
    }
#endif
    for (; m < n; ++m)
        d[m] = pixel_ops::Darken<k565>(d[m]);
}

#if defined(__SSE2__)
// Eight colours c over eight surface pixels s, each at the level in its lane
// of kt (0 to 32; st holds 32 minus it): each component in its own 16-bit
// lane as s * (32 - t) + k * t, the sums the one-word mix forms, so the
// results match it bit for bit, 1 in place of 0. Green is worked in its place
// in the word: its sums still fit 16 bits.
template <bool k565>
inline __m128i MixLanes(__m128i s, __m128i c, __m128i kt, __m128i st)
{
    constexpr int redShift = k565 ? 11 : 10;
    const __m128i five = _mm_set1_epi16(0x1F);
    const __m128i greenMask = _mm_set1_epi16(k565 ? 0x07E0 : 0x03E0);
    const auto weigh = [&](__m128i sc, __m128i kc) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, st), _mm_mullo_epi16(kc, kt)), 5);
    };
    const __m128i blue = weigh(_mm_and_si128(s, five), _mm_and_si128(c, five));
    const __m128i green = _mm_and_si128(weigh(_mm_and_si128(s, greenMask), _mm_and_si128(c, greenMask)), greenMask);
    __m128i red = _mm_srli_epi16(s, redShift);
    __m128i cRed = _mm_srli_epi16(c, redShift);
    if constexpr (!k565) {
        red = _mm_and_si128(red, five);
        cRed = _mm_and_si128(cRed, five);
    }
    red = _mm_slli_epi16(weigh(red, cRed), redShift);
    const __m128i v = _mm_or_si128(_mm_or_si128(blue, green), red);
    return _mm_sub_epi16(v, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
}
#endif

// Mixes the n colours k over the surface pixels from d on (leftwards when
// mirrored) at a level t of 0 to 32, eight at a time where SSE2 is at hand.
template <bool k565, bool kMirrored>
inline void MixRun(uint16_t* d, const uint16_t* k, int32_t n, int32_t t)
{
    constexpr std::ptrdiff_t step = kMirrored ? -1 : 1;
    int32_t m = 0;
#if defined(__SSE2__)
    const __m128i kt = _mm_set1_epi16(static_cast<short>(t));
    const __m128i st = _mm_set1_epi16(static_cast<short>(32 - t));
    for (; m + 8 <= n; m += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(kMirrored ? d - m - 7 : d + m);
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + m));
        _mm_storeu_si128(at, MixLanes<k565>(_mm_loadu_si128(at), kMirrored ? ReverseLanes(c) : c, kt, st));
    }
#endif
    ReadAheadRun<kMirrored>(d + step * m, n - m, [&](int32_t i, uint16_t s) {
        return pixel_ops::Mix<k565>(k[m + i], s, t);
    });
}

// MixRun at any level: levels above 32 (which the tables allow) mix pixel by pixel.
template <bool k565, bool kMirrored>
inline void MixRunAtLevel(uint16_t* d, const uint16_t* k, int32_t n, int32_t level)
{
    if (level <= 32)
        MixRun<k565, kMirrored>(d, k, n, level);
    else
        ReadAheadRun<kMirrored>(d, n, [&](int32_t m, uint16_t s) {
            return pixel_ops::Mix<k565>(k[m], s, level);
        });
}
