/*
 * Holds the pixel format flag and the lookup tables, and converts between 32-bit source pixels and
 * 16-bit colours. Every conversion reads pixelFormat565 at the call, so changing it changes later
 * results; InitPixelTables must fill the tables before MakeColor reads colorTable.
 */
#include "image/PixelFormat.h"

#include <cstdlib>

int pixelFormat565 = 1;

uint16_t blendTable[16][64][64];
uint16_t colorTable[32768];

uint16_t* ConvertImage(const uint32_t* image, uint16_t width, uint16_t height)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    auto* colors = static_cast<uint16_t*>(std::malloc(count == 0 ? 1 : count * sizeof(uint16_t)));
    if (colors == nullptr)
        return nullptr;
    uint8_t alpha;
    for (std::size_t i = 0; i < count; ++i)
        ConvertPixel(image[i], colors[i], alpha);
    return colors;
}

void SplitPixel(uint32_t pixel, uint16_t& value0, uint16_t& value1, uint16_t& value2, uint16_t& value3)
{
    value0 = static_cast<uint16_t>(pixel & 0xFF);
    value1 = static_cast<uint16_t>(pixel >> 8 & 0xFF);
    value2 = static_cast<uint16_t>(pixel >> 16 & 0xFF);
    value3 = static_cast<uint16_t>(pixel >> 24);
}

uint32_t PackPixel(uint32_t value0, uint32_t value1, uint32_t value2, uint32_t value3)
{
    return (value0 & 0xFF) | (value1 & 0xFF) << 8 | (value2 & 0xFF) << 16 | value3 << 24;
}

uint16_t GreyPixel(uint16_t color)
{
    if (pixelFormat565) {
        // 0x841 copies the 5-bit grey into red, the top of green (its low bit 0) and blue: grey 31
        // gives 0xF800 | 0x7C0 | 0x1F = 0xFFDF.
        const unsigned grey = ((color >> 11) + (color >> 6 & 31) + (color & 31)) / 3;
        return static_cast<uint16_t>(grey * 0x841);
    }
    const unsigned grey = ((color >> 10 & 31) + (color >> 5 & 31) + (color & 31)) / 3;
    return static_cast<uint16_t>(grey * 0x421);
}

uint16_t MakeColor(unsigned red, unsigned green, unsigned blue)
{
    const uint16_t value = colorTable[(red & 31) << 10 | (green & 31) << 5 | (blue & 31)];
    // The table's 5:5:5 value has red and green moved up one bit for 5:6:5: red 31 alone is
    // 0x7C00, which becomes 0xF800.
    if (pixelFormat565)
        return static_cast<uint16_t>((value & 0x7FE0) << 1 | (value & 0x1F));
    return value;
}

void InitPixelTables()
{
    for (unsigned level = 0; level < 16; ++level)
        for (unsigned first = 0; first < 64; ++first)
            for (unsigned second = 0; second < 64; ++second)
                blendTable[level][first][second] = static_cast<uint16_t>((level * first + (15 - level) * second) / 16);
    for (unsigned index = 0; index < 32768; ++index)
        colorTable[index] = static_cast<uint16_t>(index);
}
