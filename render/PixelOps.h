#pragma once

#include <cstdint>

#include "image/PixelFormat.h"

// The value the scaled blitters use for a sample with nothing to draw. A drawn
// colour equal to it counts as transparent there.
inline constexpr uint16_t TRANSPARENT_SAMPLE = 0x4208;

// Each component halved, rounding down; 1 in place of 0.
uint16_t DarkenPixel(uint16_t color);
// Drawn colour k over surface colour s with weight t / 32 (t = 0 keeps s, 32 gives
// k), red and blue mixed in one word; 1 in place of 0.
uint16_t MixPixel(uint16_t k, uint16_t s, int32_t t);
// k over s through blendTable at level (drawn component first). Levels above 15
// are taken as 15, so no lookup leaves the table. Nothing replaces 0.
uint16_t TableMixPixel(uint16_t k, uint16_t s, unsigned level);
// Each 5-bit component plus i (at most 31); the 6-bit green of 5:6:5 plus 2 * i
// (at most 63). Nothing replaces 0.
uint16_t FlashAddPixel(uint16_t color, unsigned i);
// Component means, rounding down.
uint16_t Average2Pixels(uint16_t a, uint16_t b);
uint16_t Average4Pixels(uint16_t a, uint16_t b, uint16_t c, uint16_t d);

// A blendTable level from a draw level or an alpha's a >> 3 (up to 31): values
// above the table's last level 15 saturate to 15. Below 16 nothing changes.
inline unsigned BlendLevel(unsigned level)
{
    return level > 15 ? 15 : level;
}

// Format-specific forms for the blitters, which read pixelFormat565 once per call.
namespace pixel_ops {

template <bool k565>
inline uint16_t Darken(uint16_t c)
{
    unsigned v;
    if constexpr (k565)
        v = ((c >> 12) << 11) | ((c >> 1) & 0x03E0) | ((c & 0x1F) >> 1);
    else
        v = ((c >> 1) & 0x3C00) | ((c >> 1) & 0x01E0) | ((c & 0x1F) >> 1);
    return v != 0 ? static_cast<uint16_t>(v) : 1;
}

// Levels far beyond 32 wrap like 32-bit integers. The sum is formed unsigned so
// that the wrap is defined; the logical shift differs from an arithmetic one
// only in bits the masks drop.
template <bool k565>
inline uint16_t MixAnyLevel(uint16_t k, uint16_t s, int32_t t)
{
    constexpr uint32_t RB = k565 ? 0xF81F : 0x7C1F;
    constexpr uint32_t G = k565 ? 0x07E0 : 0x03E0;
    const auto mix = [t](uint32_t base, uint32_t drawn) {
        return ((base << 5) + (drawn - base) * static_cast<uint32_t>(t)) >> 5;
    };
    const uint32_t v = (mix(s & RB, k & RB) & RB) | (mix(s & G, k & G) & 0x07E0);
    return v != 0 ? static_cast<uint16_t>(v) : 1;
}

// For levels 0 to 32 each component's 32 * s + (k - s) * t equals
// s * (32 - t) + k * t, which is never negative and stays below its field's
// room once green is moved 16 bits up, clear of red and blue. The whole word
// then holds the exact sum of the fields, so one multiplication modulo 2^32
// weighs all three components at once.
template <bool k565>
inline uint16_t Mix(uint16_t k, uint16_t s, int32_t t)
{
    if (static_cast<uint32_t>(t) > 32)
        return MixAnyLevel<k565>(k, s, t);
    constexpr uint32_t spread = k565 ? 0x07E0F81Fu : 0x03E07C1Fu;
    const uint32_t s32 = (s | static_cast<uint32_t>(s) << 16) & spread;
    const uint32_t k32 = (k | static_cast<uint32_t>(k) << 16) & spread;
    const uint32_t v = (((s32 << 5) + (k32 - s32) * static_cast<uint32_t>(t)) >> 5) & spread;
    const uint32_t c = (v & 0xFFFF) | v >> 16;
    return c != 0 ? static_cast<uint16_t>(c) : 1;
}

template <bool k565>
inline uint16_t TableMix(uint16_t k, uint16_t s, unsigned level)
{
    const auto& t = blendTable[BlendLevel(level)];
    if constexpr (k565) {
        const unsigned r = t[(k >> 11) * 2][(s >> 11) * 2] >> 1;
        const unsigned g = t[(k >> 5) & 63][(s >> 5) & 63];
        const unsigned b = t[(k & 31) * 2][(s & 31) * 2] >> 1;
        return static_cast<uint16_t>(r << 11 | g << 5 | b);
    } else {
        const unsigned r = t[((k >> 10) & 31) * 2][((s >> 10) & 31) * 2] >> 1;
        const unsigned g = t[((k >> 5) & 31) * 2][((s >> 5) & 31) * 2] >> 1;
        const unsigned b = t[(k & 31) * 2][(s & 31) * 2] >> 1;
        return static_cast<uint16_t>(r << 10 | g << 5 | b);
    }
}

template <bool k565>
inline uint16_t FlashAdd(uint16_t c, unsigned i)
{
    const auto cap = [](unsigned v, unsigned top) {
        return v > top ? top : v;
    };
    if constexpr (k565) {
        return static_cast<uint16_t>(cap((c >> 11) + i, 31) << 11 | cap(((c >> 5) & 63) + 2 * i, 63) << 5 |
                                     cap((c & 31) + i, 31));
    } else {
        return static_cast<uint16_t>(cap(((c >> 10) & 31) + i, 31) << 10 | cap(((c >> 5) & 31) + i, 31) << 5 |
                                     cap((c & 31) + i, 31));
    }
}

template <bool k565>
inline uint16_t Average2(uint16_t a, uint16_t b)
{
    constexpr unsigned RS = k565 ? 11 : 10, GM = k565 ? 63 : 31;
    const unsigned r = (((a >> RS) & 31) + ((b >> RS) & 31)) >> 1;
    const unsigned g = (((a >> 5) & GM) + ((b >> 5) & GM)) >> 1;
    const unsigned bl = ((a & 31) + (b & 31)) >> 1;
    return static_cast<uint16_t>(r << RS | g << 5 | bl);
}

template <bool k565>
inline uint16_t Average4(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    constexpr unsigned RS = k565 ? 11 : 10, GM = k565 ? 63 : 31;
    const auto red = [](uint16_t v) {
        return (v >> RS) & 31u;
    };
    const auto green = [](uint16_t v) {
        return (v >> 5) & GM;
    };
    const auto blue = [](uint16_t v) {
        return v & 31u;
    };
    const unsigned r = (red(a) + red(b) + red(c) + red(d)) >> 2;
    const unsigned g = (green(a) + green(b) + green(c) + green(d)) >> 2;
    const unsigned bl = (blue(a) + blue(b) + blue(c) + blue(d)) >> 2;
    return static_cast<uint16_t>(r << RS | g << 5 | bl);
}

} // namespace pixel_ops
