#include <gtest/gtest.h>

#include <random>

#include "RenderTestSupport.h"
#include "render/PixelOps.h"

using render_test::FormatScope;

namespace {

struct MixCase {
    int format565;
    uint16_t k, s;
    int32_t t;
    uint16_t expected;
};

TEST(PixelOpsTest, MixPixelWeighsDrawnColourByLevelOver32)
{
    const MixCase cases[] = {
        {1, 0xF800, 0x001F, 32, 0xF800},                                  // level 32: the drawn colour
        {1, 0xF800, 0x001F, 0, 0x001F},                                   // level 0: the surface
        {1, 0x0000, 0xFFFF, 32, 0x0001},                                  // 0 is stored as 1
        {1, 0xFFFF, 0x0000, 0, 0x0001},  {1, 0xF800, 0x0000, 16, 0x7800}, // half of red 31 rounds down to 15
        {1, 0x001F, 0xF800, 16, 0x780F}, // red and blue mixed in one word, each rounding down
        {1, 0x0001, 0x001F, 16, 0x0010}, // a falling component: (32 * 31 - 30 * 16) / 32
        {1, 0x07E0, 0x0000, 16, 0x03E0}, // green, 6 bits
        {0, 0x7C00, 0x001F, 32, 0x7C00}, // 5:5:5
        {0, 0x7C00, 0x001F, 0, 0x001F},  {0, 0x03E0, 0x0000, 16, 0x01E0}, {0, 0x001F, 0x7C00, 16, 0x3C0F},
    };
    for (const MixCase& c : cases) {
        FormatScope format(c.format565);
        EXPECT_EQ(MixPixel(c.k, c.s, c.t), c.expected)
            << std::hex << c.k << " over " << c.s << " at " << std::dec << c.t << " in " << c.format565;
        // The one-component-at-a-time form, which the packed one is checked against below.
        const uint16_t plain =
            c.format565 ? pixel_ops::MixAnyLevel<true>(c.k, c.s, c.t) : pixel_ops::MixAnyLevel<false>(c.k, c.s, c.t);
        EXPECT_EQ(plain, c.expected) << std::hex << c.k << " over " << c.s << " at " << std::dec << c.t;
    }
}

// For levels 0 to 32 MixPixel weighs the three components in one packed
// multiplication: it must agree with the plain form everywhere.
TEST(PixelOpsTest, MixPixelAgreesWithThePlainFormAtEveryLevel)
{
    std::mt19937 random(8);
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (int n = 0; n < 20000; ++n) {
            const auto k = static_cast<uint16_t>(random()), s = static_cast<uint16_t>(random());
            const int32_t t = n % 33;
            const uint16_t plain =
                format565 ? pixel_ops::MixAnyLevel<true>(k, s, t) : pixel_ops::MixAnyLevel<false>(k, s, t);
            ASSERT_EQ(MixPixel(k, s, t), plain) << std::hex << k << " over " << s << " at " << std::dec << t;
        }
    }
}

// Outside 0 to 32 each component's sum wraps modulo 2^32 and is shifted
// logically, then masked; green keeps the mask 0x07E0 in 5:5:5 too.
TEST(PixelOpsTest, MixPixelOutsideTheLevelsWrapsAsThirtyTwoBitIntegers)
{
    const MixCase cases[] = {
        // rb: 0xF81F * 65535 = 0xF81E07E1, >> 5 = 0x07C0F03F, & 0xF81F = 0xF01F;
        // g: 0x07E0 * 65535 = 0x07DFF820, >> 5 = 0x003EFFC1, & 0x07E0 = 0x07C0
        {1, 0xFFFF, 0x0000, 65535, 0xF7DF},
        // rb: (0xF81F << 5) - 0xF81F * 33 = -0xF81F = 0xFFFF07E1, >> 5 = 0x07FFF83F, & 0xF81F = 0xF81F;
        // g: -0x07E0 = 0xFFFFF820, >> 5 = 0x07FFFFC1, & 0x07E0 = 0x07C0
        {1, 0x0000, 0xFFFF, 33, 0xFFDF},
        // rb: 0xF800 * -1 = 0xFFFF0800, >> 5 = 0x07FFF840, & 0xF81F = 0xF800; g: 0
        {1, 0xF800, 0x0000, -1, 0xF800},
        // blue: 31 * 64 >> 5 = 62 = 0x3E, & 0xF81F = 0x1E: the carry out of blue is dropped
        {1, 0x001F, 0x0000, 64, 0x001E},
        // green: 0x07E0 * 48 = 0x17A00, >> 5 = 0x0BD0, & 0x07E0 = 0x03C0
        {1, 0x07E0, 0x0000, 48, 0x03C0},
        // rb: -0x7C1F = 0xFFFF83E1, >> 5 = 0x07FFFC1F, & 0x7C1F = 0x7C1F;
        // g: -0x03E0 = 0xFFFFFC20, >> 5 = 0x07FFFFE1, & 0x07E0 = 0x07E0, which sets red's low bit
        {0, 0x0000, 0x7FFF, 33, 0x7FFF},
        // every component 0 after the masks: stored as 1
        {1, 0x0000, 0x0000, 65535, 0x0001},
    };
    for (const MixCase& c : cases) {
        FormatScope format(c.format565);
        EXPECT_EQ(MixPixel(c.k, c.s, c.t), c.expected)
            << std::hex << c.k << " over " << c.s << " at " << std::dec << c.t << " in " << c.format565;
    }
}

struct UnaryCase {
    int format565;
    uint16_t in;
    uint16_t expected;
};

TEST(PixelOpsTest, DarkenPixelHalvesEachComponent)
{
    const UnaryCase cases[] = {
        {1, 0xFFFF, 0x7BEF}, {1, 0xF800, 0x7800}, {1, 0x07E0, 0x03E0}, {1, 0x0841, 0x0020},
        {1, 0x0001, 0x0001}, // halves to 0, stored as 1
        {1, 0x0000, 0x0001}, {0, 0x7FFF, 0x3DEF}, {0, 0x7C00, 0x3C00}, {0, 0x0001, 0x0001},
    };
    for (const UnaryCase& c : cases) {
        FormatScope format(c.format565);
        EXPECT_EQ(DarkenPixel(c.in), c.expected) << std::hex << c.in << " in " << c.format565;
    }
}

struct TableMixCase {
    int format565;
    uint16_t k, s;
    unsigned level;
    uint16_t expected;
};

TEST(PixelOpsTest, TableMixPixelMixesThroughBlendTable)
{
    const TableMixCase cases[] = {
        // red and blue (31 -> 62 -> 58 -> 29), green 63 -> 59: 15/16 of the drawn colour
        {1, 0xFFFF, 0x0000, 15, 0xEF7D},
        {1, 0x0000, 0xFFFF, 0, 0xEF7D},  // level 0 keeps 15/16 of the surface
        {1, 0xF800, 0x0000, 8, 0x7800},  // red: (8 * 62) / 16 = 31 -> 15
        {1, 0x0000, 0x0000, 15, 0x0000}, // nothing replaces 0
        {0, 0x7FFF, 0x0000, 15, 0x77BD}, // 5:5:5: every component doubled, then halved
        {0, 0x0000, 0x7FFF, 0, 0x77BD},
        // Levels past the table's 15 saturate to 15: the alpha level a >> 3 reaches 31.
        {1, 0xFFFF, 0x0000, 16, 0xEF7D},
        {1, 0xFFFF, 0x0000, 31, 0xEF7D},
        {1, 0xFFFF, 0x0000, 65535, 0xEF7D},
    };
    for (const TableMixCase& c : cases) {
        FormatScope format(c.format565);
        EXPECT_EQ(TableMixPixel(c.k, c.s, c.level), c.expected)
            << std::hex << c.k << " over " << c.s << " at " << std::dec << c.level;
    }
}

struct FlashCase {
    int format565;
    uint16_t c;
    unsigned i;
    uint16_t expected;
};

TEST(PixelOpsTest, FlashAddPixelBrightensAndCaps)
{
    const FlashCase cases[] = {
        {1, 0x0000, 31, 0xFFDF}, // green gets 2 * 31 = 62 of 63
        {1, 0xFFFF, 5, 0xFFFF},  // capped
        {1, 0x0841, 3, 0x2104},  // red 1 + 3, green 2 + 6, blue 1 + 3
        {1, 0x0000, 0, 0x0000},  // nothing replaces 0
        {0, 0x0000, 31, 0x7FFF}, {0, 0x0421, 3, 0x1084},
    };
    for (const FlashCase& c : cases) {
        FormatScope format(c.format565);
        EXPECT_EQ(FlashAddPixel(c.c, c.i), c.expected) << std::hex << c.c << " + " << c.i;
    }
}

TEST(PixelOpsTest, AveragesTakeComponentMeansRoundingDown)
{
    {
        FormatScope format(1);
        EXPECT_EQ(Average2Pixels(0xF800, 0x001F), 0x780F);
        EXPECT_EQ(Average2Pixels(0xF800, TRANSPARENT_SAMPLE), 0x9904);     // (31 + 8) / 2, 16 / 2, 8 / 2
        EXPECT_EQ(Average4Pixels(0xFFFF, 0, 0, 0), 0x39E7);                // 31 / 4, 63 / 4, 31 / 4
        EXPECT_EQ(Average4Pixels(0x07E0, 0x07E0, 0x07E0, 0x0020), 0x05E0); // green (3 * 63 + 1) / 4 = 47
    }
    {
        FormatScope format(0);
        EXPECT_EQ(Average2Pixels(0x7C00, 0x001F), 0x3C0F);
        EXPECT_EQ(Average4Pixels(0x7FFF, 0, 0, 0), 0x1CE7);
    }
}

} // namespace
