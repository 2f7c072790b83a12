#include "image/PixelFormat.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/PixelFormatGuard.h"

namespace {

// One 32-bit pixel with the colour expected in each layout; ConvertPixel takes red from bits 0-7,
// green from bits 8-15 and blue from bits 16-23.
struct ConvertCase {
    uint32_t pixel;
    uint16_t color565;
    uint16_t color555;
};

TEST(PixelFormat, ConvertPixelTruncatesInBothFormatsAndPassesAlpha)
{
    // Worked example: 0x12, 0x34, 0x56 truncate to 2, 13 and 10 in 5:6:5, giving 2 << 11 | 13 << 5
    // | 10 = 0x11AA; in 5:5:5 green keeps 5 bits (6), giving 2 << 10 | 6 << 5 | 10 = 0x08CA.
    const ConvertCase cases[] = {
        {Rgba(255, 0, 255, 17), 0xF81F, 0x7C1F}, // the shadow key
        {Rgba(255, 255, 255, 255), 0xFFFF, 0x7FFF},
        {Rgba(7, 3, 7, 0), 0x0000, 0x0000}, // low bits dropped, not rounded
        {Rgba(8, 4, 8, 128), 0x0821, 0x0001 | 0x0400},
        {Rgba(0, 255, 0, 1), 0x07E0, 0x03E0},
        {Rgba(0x12, 0x34, 0x56, 200), 0x11AA, 0x08CA},
    };
    for (const ConvertCase& c : cases) {
        for (int format : {1, 0}) {
            PixelFormatGuard guard(format);
            // Primed with a value no case expects, so a call that left the colour untouched would
            // fail.
            uint16_t color = 0xAAAA;
            uint8_t alpha = 0;
            ConvertPixel(c.pixel, color, alpha);
            EXPECT_EQ(color, format ? c.color565 : c.color555) << std::hex << c.pixel << " format " << format;
            // Alpha is the top byte unchanged in both layouts.
            EXPECT_EQ(alpha, c.pixel >> 24);
        }
    }
}

TEST(PixelFormat, ShadowKeyFollowsTheCurrentFormat)
{
    {
        PixelFormatGuard guard(1);
        EXPECT_EQ(shadowKey(), 0xF81F);
    }
    PixelFormatGuard guard(0);
    EXPECT_EQ(shadowKey(), 0x7C1F);
}

TEST(PixelFormat, ConvertImageDropsAlpha)
{
    PixelFormatGuard guard(1);
    const uint32_t image[] = {Rgba(255, 0, 0, 0), Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 9),
                              Rgba(0, 0, 0, 255), Rgba(0, 255, 0, 3),   Rgba(8, 8, 8, 8)};
    // The result is a malloc'd buffer of width x height colours, freed with std::free below; alpha
    // plays no part, so Rgba(255, 0, 0, 0) still gives 0xF800.
    uint16_t* colors = ConvertImage(image, 3, 2);
    ASSERT_NE(colors, nullptr);
    const uint16_t expected[] = {0xF800, 0x001F, 0xFFFF, 0x0000, 0x07E0, 0x0841};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(colors[i], expected[i]) << i;
    std::free(colors);
}

TEST(PixelFormat, SplitAndPackPixel)
{
    uint16_t v0, v1, v2, v3;
    // The pixel is split into bytes from the lowest up.
    SplitPixel(0x80C0FF01, v0, v1, v2, v3);
    EXPECT_EQ(v0, 0x01);
    EXPECT_EQ(v1, 0xFF);
    EXPECT_EQ(v2, 0xC0);
    EXPECT_EQ(v3, 0x80);
    // The first three values are masked to a byte; the fourth is shifted as it is.
    EXPECT_EQ(PackPixel(0x101, 0x2FF, 0xC0, 0x80), 0x80C0FF01u);
}

TEST(PixelFormat, GreyPixel)
{
    struct Case {
        int format;
        uint16_t color;
        uint16_t grey;
    };
    // GreyPixel averages red, green's top five bits and blue with truncation, then writes the
    // average back into all three channels, with green shifted up one bit in 5:6:5.
    const Case cases[] = {
        {1, 0xFFFF, 0xFFDF}, // g = 31; green's lowest bit is lost
        {1, 0xF800, 0x528A}, // pure red: g = 10
        {1, 0x07E0, 0x528A}, // pure green counts with its top 5 bits
        {1, 0x0000, 0x0000}, {0, 0x7FFF, 0x7FFF}, {0, 0x7C00, 10 * 0x421}, {0, 0x0021, 0x0000}, // (0 + 1 + 1) / 3 = 0
    };
    for (const Case& c : cases) {
        PixelFormatGuard guard(c.format);
        EXPECT_EQ(GreyPixel(c.color), c.grey) << std::hex << c.color << " format " << c.format;
    }
}

TEST(PixelFormat, TablesAndMakeColor)
{
    InitPixelTables();
    // The expected values fit blendTable[a][x][y] = (a * x + (15 - a) * y) / 16; the weights add
    // up to 15, not 16, so 63 blended with 63 gives 945 / 16 = 59.
    EXPECT_EQ(blendTable[15][63][0], 59);
    EXPECT_EQ(blendTable[0][0][63], 59);
    EXPECT_EQ(blendTable[8][63][63], 59);
    EXPECT_EQ(blendTable[8][32][0], 16);
    EXPECT_EQ(blendTable[3][10][20], (3 * 10 + 12 * 20) / 16);
    EXPECT_EQ(colorTable[0x1234], 0x1234);
    EXPECT_EQ(colorTable[32767], 32767);

    struct Case {
        int format;
        unsigned red, green, blue;
        uint16_t color;
    };
    // In 5:6:5, MakeColor takes a 5-bit green and shifts it up one bit, so 31, 31, 31 gives 0xFFDF
    // rather than 0xFFFF; in 5:5:5, 1, 2, 3 gives 1 << 10 | 2 << 5 | 3 = 0x0443.
    const Case cases[] = {
        {1, 31, 31, 31, 0xFFDF}, {0, 31, 31, 31, 0x7FFF},
        {1, 31, 0, 31, 0xF81F},  {1, 0, 1, 0, 0x0040}, // green moves up one bit
        {0, 1, 2, 3, 0x0443},
    };
    for (const Case& c : cases) {
        PixelFormatGuard guard(c.format);
        EXPECT_EQ(MakeColor(c.red, c.green, c.blue), c.color) << c.red << "," << c.green << "," << c.blue;
    }
}

} // namespace
