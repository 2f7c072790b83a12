#pragma once

#include <cstdint>

// A source pixel is 32 bits: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31
// (the bytes red, green, blue, alpha in memory). Alpha 0 is fully transparent.

// Nonzero selects 5:6:5 colours (red 15-11, green 10-5, blue 4-0), zero selects
// 5:5:5 (red 14-10, green 9-5, blue 4-0). Starts as 1; read at every use, never cached.
extern int pixelFormat565;

// [level 0-15][first 0-63][second 0-63] = (level * first + (15 - level) * second) / 16.
extern uint16_t blendTable[16][64][64];
// Identity table over 15-bit red << 10 | green << 5 | blue values.
extern uint16_t colorTable[32768];

// Magenta, the colour that marks a shadow pixel, in the current format.
inline uint16_t shadowKey()
{
    return pixelFormat565 ? 0xF81F : 0x7C1F;
}

// Colour in the current format (low bits of each byte dropped) and the alpha byte.
inline void ConvertPixel(uint32_t pixel, uint16_t& color, uint8_t& alpha)
{
    if (pixelFormat565)
        color = static_cast<uint16_t>((pixel & 0xF8) << 8 | (pixel >> 8 & 0xFC) << 3 | (pixel >> 16 & 0xF8) >> 3);
    else
        color = static_cast<uint16_t>((pixel & 0xF8) << 7 | (pixel >> 8 & 0xF8) << 2 | (pixel >> 16 & 0xF8) >> 3);
    alpha = static_cast<uint8_t>(pixel >> 24);
}

// width * height colours in the current format, alpha dropped. The array comes
// from malloc and is released with free; nullptr when it cannot be allocated.
uint16_t* ConvertImage(const uint32_t* image, uint16_t width, uint16_t height);

// The four bytes of a source pixel, red first.
void SplitPixel(uint32_t pixel, uint16_t& value0, uint16_t& value1, uint16_t& value2, uint16_t& value3);

// value0 & 0xFF | (value1 & 0xFF) << 8 | (value2 & 0xFF) << 16 | value3 << 24.
uint32_t PackPixel(uint32_t value0, uint32_t value1, uint32_t value2, uint32_t value3);

// Grey of the same brightness, in the current format (green counts with its top 5 bits).
uint16_t GreyPixel(uint16_t color);

// Colour of 5-bit components in the current format, through colorTable.
uint16_t MakeColor(unsigned red, unsigned green, unsigned blue);

// Fills blendTable and colorTable; run once before blending or MakeColor.
void InitPixelTables();
