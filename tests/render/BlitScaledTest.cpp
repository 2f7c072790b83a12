/*
 * Checks BlitFrameScaled and BlitFlashScaled, both reached through Scaled. A broad sweep compares
 * them with a plain reference over frame sizes, target sizes, positions, flags, levels, mirroring
 * and both pixel formats. Hand-built cases pin down particular behaviours: targets of the frame's
 * size or larger drawing one row and column fewer, half-height sampling of row pairs, smoothing
 * against transparent samples, and targets not wholly inside drawing nothing. Further cases cover
 * wide empty rows, the parsing of one run header by NextRun, and damaged frames that must stay
 * within their block and target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "RenderTestSupport.h"
#include "render/BlitScaled.h"
#include "render/PixelOps.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// The sprite takes the frame's own size w by h, while sw by sh is the target drawn into; flash
// chooses the flash blitter over the plain one.
void Scaled(TestSurface& surface, const EncodedFrame* frame, int32_t w, int32_t h, int32_t x, int32_t y, int32_t sw,
            int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored, bool flash = false)
{
    Sprite sprite;
    sprite.width = static_cast<uint16_t>(w);
    sprite.height = static_cast<uint16_t>(h);
    sprite.drawTarget = surface.Record();
    if (flash)
        BlitFlashScaled(sprite, frame, x, y, sw, sh, level, color, flags, mirrored);
    else
        BlitFrameScaled(sprite, frame, x, y, sw, sh, level, color, flags, mirrored);
}

SourceImage SolidImage(int32_t w, int32_t h, uint32_t pixel)
{
    SourceImage image = ClearImage(w, h);
    // Every pixel of the w by h image gets the same value.
    std::fill(image.pixels.begin(), image.pixels.end(), pixel);
    return image;
}

struct Size {
    int32_t w, h;
};

TEST(BlitScaledTest, MatchesPlainReferenceOverSizesTargetsPositionsAndFlags)
{
    // The widest is drawn column by column, past the list of sampled columns.
    const Size sizes[] = {{2, 2}, {5, 3}, {16, 12}, {33, 20}, {300, 6}, {1030, 3}};
    const uint16_t flagSets[] = {
        0,
        DRAW_SMOOTH,
        DRAW_SMOOTH | DRAW_SMOOTH4,
        DRAW_ALPHA_EDGES,
        DRAW_TRANSLUCENT | DRAW_ALPHA_EDGES | DRAW_SMOOTH,
        DRAW_TRANSLUCENT | DRAW_GREY,
        DRAW_DARKEN | DRAW_GREY | DRAW_ALPHA_EDGES,
        DRAW_GREY | DRAW_SMOOTH | DRAW_SMOOTH4,
        DRAW_EDGE_COLOR | DRAW_DARKEN | DRAW_FLASH,
        DRAW_ALPHA_EDGES | DRAW_SMOOTH,
    };
    std::mt19937 random(77);
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (const Size& size : sizes) {
            const SourceImage image = RandomImage(random, size.w, size.h);
            const FramePtr frame = Encode(image);
            const DecodedFrame decoded = Decode(image);
            // Room for a target twice the frame's size and one pixel out; for 1030x3 this is 2064
            // by 10.
            const int32_t W = std::max(90, 2 * size.w + 4), H = 2 * size.h + 4;
            const auto check = [&](int32_t x, int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t flags,
                                   bool mirrored, bool flash) {
                TestSurface actual(W, H), expected(W, H);
                Scaled(actual, frame.get(), size.w, size.h, x, y, sw, sh, level, 0x1357, flags, mirrored, flash);
                ReferenceScaled(expected, decoded, x, y, sw, sh, level, 0x1357, flags, mirrored, flash);
                ASSERT_EQ(actual.Differences(expected), 0)
                    << size.w << "x" << size.h << " to " << sw << "x" << sh << " at " << x << "," << y << " level "
                    << level << " flags " << flags << (mirrored ? " mirrored" : "") << (flash ? " flash" : "")
                    << " format " << format565;
            };
            // For a 5x3 frame the target widths are 1, 1, 4, 5 and 10, and the heights 1, 1, 2, 3
            // and 6.
            const std::vector<int32_t> widths = {1, std::max(1, size.w / 3), size.w - 1, size.w, 2 * size.w};
            const std::vector<int32_t> heights = {1, std::max(1, size.h / 3), size.h / 2 + 1, size.h, 2 * size.h};
            for (int32_t sw : widths)
                for (int32_t sh : heights)
                    for (bool flash : {false, true})
                        for (bool mirrored : {false, true}) {
                            // Inside, flush with the right and bottom edges, one pixel out.
                            for (const auto& [x, y] :
                                 {std::pair{1, 2}, std::pair{W - sw - 1, H - sh}, std::pair{W - sw, 0},
                                  std::pair{W - sw + 1, 0}, std::pair{0, H - sh + 1}, std::pair{-1, 0}})
                                check(x, y, sw, sh, 15, DRAW_SMOOTH | DRAW_SMOOTH4, mirrored, flash);
                            // Levels within the table and past it, in turn.
                            for (size_t n = 0; n < std::size(flagSets); ++n)
                                check(0, 1, sw, sh, n % 2 ? 40 : 5, flagSets[n], mirrored, flash);
                        }
        }
    }
}

TEST(BlitScaledTest, TargetOfTheFramesSizeOrLargerDrawsOneRowAndColumnFewer)
{
    FormatScope format(1);
    const FramePtr frame = Encode(SolidImage(6, 4, Rgba(255, 0, 0, 255)));
    for (const Size& target : {Size{6, 4}, Size{12, 8}, Size{7, 9}}) {
        TestSurface surface(20, 20);
        const TestSurface before(20, 20);
        // Red is drawn in full here, since only DRAW_TRANSLUCENT mixes by level.
        Scaled(surface, frame.get(), 6, 4, 2, 3, target.w, target.h, 0, 0, 0, false);
        // Whether the target is 6x4, 12x8 or 7x9, exactly a 5x3 block changes: (6 - 1) by (4 - 1),
        // at columns 2 to 6 and rows 3 to 5.
        EXPECT_EQ(surface.Differences(before), 5 * 3) << target.w << "x" << target.h;
        for (int32_t row = 3; row < 3 + 3; ++row)
            for (int32_t column = 2; column < 2 + 5; ++column)
                EXPECT_EQ(surface.At(column, row), 0xF800);
    }
}

TEST(BlitScaledTest, HalfHeightSamplesTwoAdjacentRows)
{
    FormatScope format(1);
    SourceImage image = ClearImage(2, 4);
    const uint32_t rows[] = {Rgba(255, 0, 0, 255), Rgba(0, 0, 255, 255), Rgba(0, 255, 0, 255),
                             Rgba(255, 255, 255, 255)};
    for (int32_t row = 0; row < 4; ++row)
        image.At(0, row) = image.At(1, row) = rows[row];
    const FramePtr frame = Encode(image);
    TestSurface surface(6, 6);
    // The target is as wide as the frame, so only column 1 is drawn; halving the height gives two
    // target rows, each averaging two transparent samples with two adjacent frame rows.
    Scaled(surface, frame.get(), 2, 4, 1, 1, 2, 2, 0, 0, DRAW_SMOOTH | DRAW_SMOOTH4, false);
    const uint16_t T = TRANSPARENT_SAMPLE;
    EXPECT_EQ(surface.At(1, 1), Average4Pixels(T, T, 0xF800, 0x001F)); // rows 0 and 1
    EXPECT_EQ(surface.At(1, 2), Average4Pixels(T, T, 0x07E0, 0xFFFF)); // rows 2 and 3
}

TEST(BlitScaledTest, SmoothingAveragesWithTransparentSamplesAs4208)
{
    FormatScope format(1);
    SourceImage image = ClearImage(4, 2);
    // Only frame column 1 of row 0 is opaque red; every other pixel is transparent.
    image.At(1, 0) = Rgba(255, 0, 0, 255);
    const FramePtr frame = Encode(image);
    struct Case {
        uint16_t flags;
        bool changed[3];
        uint16_t values[3];
    };
    // (31 + 8) / 2, (0 + 16) / 2, (0 + 8) / 2: red averaged with 0x4208.
    const Case cases[] = {
        {0, {false, true, false}, {0, 0xF800, 0}},
        {DRAW_SMOOTH, {false, false, true}, {0, 0, 0x9904}}, // the previous sample of the second row and this one
        {DRAW_SMOOTH | DRAW_SMOOTH4, {false, true, true}, {0, 0x9904, 0x9904}},
    };
    for (const Case& c : cases) {
        TestSurface surface(8, 4);
        const TestSurface before(8, 4);
        // A 4x2 target of a 4x2 frame draws three columns of one row, at columns 2 to 4 of row 1.
        Scaled(surface, frame.get(), 4, 2, 2, 1, 4, 2, 0, 0, c.flags, false);
        for (int32_t m = 0; m < 3; ++m) {
            if (c.changed[m])
                EXPECT_EQ(surface.At(2 + m, 1), c.values[m]) << "flags " << c.flags << " column " << m;
            else
                EXPECT_EQ(surface.At(2 + m, 1), before.At(2 + m, 1)) << "flags " << c.flags << " column " << m;
        }
        // Column 5 would be the fourth target column, which is never drawn.
        EXPECT_EQ(surface.At(5, 1), before.At(5, 1));
    }
}

TEST(BlitScaledTest, TargetsNotWhollyInsideOrEmptyDrawNothing)
{
    FormatScope format(1);
    const FramePtr frame = Encode(SolidImage(8, 8, Rgba(0, 255, 0, 255)));
    struct Case {
        int32_t x, y, sw, sh;
        bool mirrored;
    };
    const Case cases[] = {
        {13, 0, 4, 4, false}, // one pixel past the right edge of 16
        {0, 13, 4, 4, false}, // past the bottom edge of 16
        {-1, 0, 4, 4, false}, {0, -1, 4, 4, false},
        {12, 0, 4, 4, true}, // mirrored: the first column would be x + sw = 16
        {0, 0, 0, 4, false},  {0, 0, 4, 0, false},
        {0, 0, -3, 4, false},
    };
    // Each case is tried with both the plain and the flash scaled blitters.
    for (const Case& c : cases)
        for (bool flash : {false, true}) {
            TestSurface surface(16, 16);
            const TestSurface before(16, 16);
            Scaled(surface, frame.get(), 8, 8, c.x, c.y, c.sw, c.sh, 0, 0, 0, c.mirrored, flash);
            EXPECT_EQ(surface.Differences(before), 0) << c.x << "," << c.y << " " << c.sw << "x" << c.sh;
        }
    // Flush with the edges is inside.
    TestSurface surface(16, 16);
    const TestSurface before(16, 16);
    // A 4x4 target at (12,12) ends exactly at the 16x16 surface's right and bottom edges.
    Scaled(surface, frame.get(), 8, 8, 12, 12, 4, 4, 0, 0, 0, false);
    EXPECT_GT(surface.Differences(before), 0);
}

// Rows with nothing to draw read as transparent across the whole width, also
// when the frame is wider than one run can count; a second sampled row beyond
// the frame's last row reads as the last row.
TEST(BlitScaledTest, WideEmptyRowsAndFarSecondRowsMatchReference)
{
    FormatScope format(1);
    SourceImage image = ClearImage(300, 7);
    for (int32_t row : {1, 4, 6})
        for (int32_t column = 0; column < 300; ++column)
            image.At(column, row) = Rgba(column & 0xFF, row * 30, 90, 255);
    const FramePtr frame = Encode(image);
    const DecodedFrame decoded = Decode(image);
    // Target heights from 1 to 6 and widths of 299, 150 and 300, with no smoothing, full smoothing
    // and DRAW_SMOOTH alone.
    for (int32_t sh : {1, 2, 3, 6})
        for (int32_t sw : {299, 150, 300})
            for (uint16_t flags : {uint16_t{0}, uint16_t(DRAW_SMOOTH | DRAW_SMOOTH4), DRAW_SMOOTH}) {
                TestSurface actual(320, 10), expected(320, 10);
                Scaled(actual, frame.get(), 300, 7, 2, 1, sw, sh, 0, 0, flags, false);
                ReferenceScaled(expected, decoded, 2, 1, sw, sh, 0, 0, flags, false, false);
                EXPECT_EQ(actual.Differences(expected), 0) << sw << "x" << sh << " flags " << flags;
            }
}

TEST(BlitScaledTest, NextRunReadsOneHeader)
{
    const uint16_t words[] = {0x0A05, 0xFC02, 0x1111, 0x2222, 0xFF80, 0x3333, 0xFE07, 0x0500};
    struct Step {
        ptrdiff_t at;
        unsigned kind;
        int32_t columns;
    };
    const Step steps[] = {
        {0, RUN_TRANSPARENT, 5}, {1, RUN_OPAQUE, 2}, {4, RUN_ALPHA, 1}, {6, RUN_SHADOW, 7}, {7, 0x5, 1}};
    for (const Step& s : steps) {
        // Each step starts at a header word. The colour words after the opaque and alpha headers
        // are never read as headers, since the next step starts past them.
        const uint16_t* cursor = words + s.at;
        unsigned kind = 0, alpha = 0;
        EXPECT_EQ(NextRun(cursor, kind, alpha), s.columns);
        EXPECT_EQ(kind, s.kind);
        // NextRun consumes exactly the header, leaving any colour words for the caller.
        EXPECT_EQ(cursor, words + s.at + 1);
        if (s.kind == RUN_ALPHA) {
            EXPECT_EQ(alpha, 0x80u);
        }
    }
}

} // namespace

// Frames from damaged files, drawn by the column list (width 4) and column by
// column (width 1030): nothing read past the block, nothing written outside
// the target rectangle.
TEST(BlitScaledTest, DamagedFramesStayInsideTheirBlockAndTarget)
{
    FormatScope format(1);
    const std::vector<FramePtr> frames = DamagedFrames();
    for (size_t n = 0; n < frames.size(); ++n)
        for (int32_t w : {4, 1030})
            for (uint16_t flags :
                 {uint16_t{0}, uint16_t(DRAW_SMOOTH | DRAW_SMOOTH4), uint16_t(DRAW_ALPHA_EDGES | DRAW_SMOOTH)})
                for (bool mirrored : {false, true}) {
                    // The target is one column narrower than the frame and as tall as the frame's
                    // 2 rows, at level 8.
                    const int32_t x = 2, y = 1, sw = w - 1, sh = 2;
                    TestSurface surface(w + 8, 5);
                    const TestSurface before(w + 8, 5);
                    Scaled(surface, frames[n].get(), w, 2, x, y, sw, sh, 8, 0, flags, mirrored);
                    // A mirrored target covers columns x + 1 to x + sw, so the allowed rectangle
                    // starts one column further right.
                    const int32_t first = mirrored ? x + 1 : x;
                    for (int32_t row = 0; row < surface.Height(); ++row)
                        for (int32_t column = 0; column < surface.Width(); ++column)
                            if (!(row >= y && row < y + sh && column >= first && column < first + sw)) {
                                ASSERT_EQ(surface.At(column, row), before.At(column, row))
                                    << "frame " << n << " width " << w << " flags " << flags
                                    << (mirrored ? " mirrored" : "");
                            }
                }
}
