/*
 * Checks BlitFrame and BlitFrameMirrored, mostly through the Blit helper, against a plain
 * reference over frame sizes, positions around every edge, flag combinations, levels and both
 * pixel formats. Narrower tests pin down the behaviours the reference alone does not show clearly:
 * clipping into a window of a larger buffer, where a mirrored frame lands, how the flags take
 * precedence on single pixels, and bounds on damaged frames. They also build the encoded words by
 * hand to drive alpha chains, shadow runs and translucent runs through every ending and surface
 * value. Each test runs under both parameter values of the fixture, so every check covers both
 * draw paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/BlitFrame.h"
#include "render/PixelOps.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// Positions around every edge and corner, inside and wholly outside.
std::vector<int32_t> Offsets(int32_t size, int32_t limit)
{
    // For size 23 and limit 40 this gives -24, -23, -22, -1, 0, 1, 8, 16, 17, 18, 39, 40: wholly
    // out, crossing, flush and inside at each edge.
    std::vector<int32_t> v = {-size - 1, -size, -size + 1, -1, 0, 1, (limit - size) / 2,
                              limit - size - 1, limit - size, limit - size + 1, limit - 1, limit};
    std::sort(v.begin(), v.end());
    // Small sizes produce repeats. Size 1 with limit 80 yields -1 and 0 twice, and 79 and 80
    // twice, so only distinct offsets are kept.
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Every test draws through the public calls twice: from the encoded frames
// alone, and through forms built at the first draw.
class BlitFrameTest : public testing::TestWithParam<std::size_t> {
    // A fixture member, so the budget scope is in place before each test body runs and lasts until
    // the test ends.
    FirstDrawBudgetScope budget_{GetParam()};
};

// Budget 0 and the default budget instantiate every test once each, under the readable names
// EncodedFrames and FormsBuiltOnFirstDraw.
INSTANTIATE_TEST_SUITE_P(DrawPaths, BlitFrameTest, testing::Values(std::size_t{0}, kDefaultFirstDrawFormBudget),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(info.param == 0 ? "EncodedFrames" : "FormsBuiltOnFirstDraw");
                         });

struct Size {
    int32_t w, h;
};

TEST_P(BlitFrameTest, MatchesPlainReferenceOverSizesPositionsAndFlags)
{
    const Size sizes[] = {{1, 1}, {3, 2}, {17, 9}, {64, 40}, {300, 5}};
    std::mt19937 random(2024);
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (const Size& size : sizes) {
            const SourceImage image = RandomImage(random, size.w, size.h);
            const FramePtr frame = Encode(image);
            const DecodedFrame decoded = Decode(image);
            // Surfaces are at least 80 wide and 12 wider than the frame; for 300x5 this is 312 by
            // 60.
            const int32_t W = std::max(80, size.w + 12), H = 60;
            // Draws once with the blitter and once with the reference on identical fresh surfaces,
            // then requires no pixel to differ.
            const auto check = [&](int32_t x, int32_t y, uint16_t level, uint16_t flags, bool mirrored) {
                TestSurface actual(W, H), expected(W, H);
                Blit(actual, frame.get(), x, y, size.w, size.h, level, flags, mirrored);
                ReferenceBlit(expected, decoded, x, y, level, flags, mirrored);
                ASSERT_EQ(actual.Differences(expected), 0)
                    << size.w << "x" << size.h << " at " << x << "," << y << " level " << level << " flags "
                    << flags << (mirrored ? " mirrored" : "") << " format " << format565;
            };
            for (bool mirrored : {false, true}) {
                for (int32_t x : Offsets(size.w, W))
                    for (int32_t y : Offsets(size.h, H))
                        check(x, y, 32, (x + y) % 2 ? DRAW_ALPHA_EDGES : 0, mirrored);
                // Every combination of the four flags these blitters test, with
                // the flags they do not test mixed in, inside and across edges.
                for (uint16_t combo = 0; combo < 16; ++combo) {
                    // Bits 0 to 3 of combo select the four tested flags, so the loop covers all 16
                    // combinations.
                    uint16_t flags = (combo & 1 ? DRAW_ALPHA_EDGES : 0) | (combo & 2 ? DRAW_TRANSLUCENT : 0) |
                                     (combo & 4 ? DRAW_DARKEN : 0) | (combo & 8 ? DRAW_GREY : 0);
                    // Every third combination (0, 3, 6, 9, 12, 15) also carries the untested
                    // flags; the reference gets the same flags.
                    if (combo % 3 == 0)
                        flags |= DRAW_EDGE_COLOR | DRAW_SMOOTH | DRAW_SMOOTH4 | DRAW_FLASH;
                    for (uint16_t level : {0, 7, 32})
                        for (const auto& [x, y] : {std::pair{2, 3}, std::pair{-size.w / 2, -size.h / 2},
                                                   std::pair{W - size.w / 2, H - size.h / 2 - 1}})
                            check(x, y, level, flags, mirrored);
                }
            }
        }
    }
}

// A sub-surface is a window into a larger buffer with the larger pitch: a frame
// clipped to the window must show exactly what the same draw shows there on the
// whole buffer, and nothing outside the window may change.
TEST_P(BlitFrameTest, ClippedDrawShowsTheVisiblePartOfTheSameDrawOnALargerSurface)
{
    FormatScope format(1);
    std::mt19937 random(99);
    const SourceImage image = RandomImage(random, 23, 17);
    const FramePtr frame = Encode(image);
    // The window is 40x30 with its top-left at (30,25), inside a 100x90 buffer.
    const int32_t left = 30, top = 25, W = 40, H = 30;
    for (bool mirrored : {false, true})
        for (int32_t x : Offsets(23, W))
            for (int32_t y : Offsets(17, H)) {
                // A mirrored frame at x = -w is not drawn at all, though its first
                // column would land on column 0.
                if (mirrored && x == -23)
                    continue;
                TestSurface whole(100, 90), windowed(100, 90);
                // Never drawn on; a fresh surface serves as the baseline for pixels outside the
                // window.
                const TestSurface untouched(100, 90);
                // The same draw on the whole buffer, shifted by the window's origin, supplies what
                // the window should show.
                Blit(whole, frame.get(), x + left, y + top, 23, 17, 32, DRAW_ALPHA_EDGES, mirrored);
                Sprite sprite;
                sprite.drawTarget = windowed.Record();
                // Width and height become the window's, while the pitch from Record stays that of
                // the whole buffer.
                sprite.drawTarget.pixels = &windowed.At(left, top);
                sprite.drawTarget.width = W;
                sprite.drawTarget.height = H;
                if (mirrored)
                    BlitFrameMirrored(sprite, frame.get(), x, y, 23, 17, 32, 0, DRAW_ALPHA_EDGES);
                else
                    BlitFrame(sprite, frame.get(), x, y, 23, 17, 32, 0, DRAW_ALPHA_EDGES);
                for (int32_t row = 0; row < 90; ++row)
                    for (int32_t column = 0; column < 100; ++column) {
                        const bool inWindow = column >= left && column < left + W && row >= top && row < top + H;
                        // Inside the window the result must match the draw on the whole buffer,
                        // and outside it nothing may have changed.
                        const uint16_t want = inWindow ? whole.At(column, row) : untouched.At(column, row);
                        ASSERT_EQ(windowed.At(column, row), want)
                            << "pixel " << column << "," << row << " drawing at " << x << "," << y
                            << (mirrored ? " mirrored" : "");
                    }
            }
}

TEST_P(BlitFrameTest, MirroredFramePutsItsFirstColumnAtXPlusW)
{
    FormatScope format(1);
    SourceImage image = ClearImage(4, 1);
    // 565 values of the four opaque colours set below, in frame column order.
    const uint16_t colors[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    image.At(0, 0) = Rgba(255, 0, 0, 255);
    image.At(1, 0) = Rgba(0, 255, 0, 255);
    image.At(2, 0) = Rgba(0, 0, 255, 255);
    image.At(3, 0) = Rgba(255, 255, 255, 255);
    const FramePtr frame = Encode(image);

    TestSurface atZero(10, 3);
    const TestSurface before(10, 3);
    // Mirrored at x = 0, frame column j lands on column 4 - j: column 0 goes to 4 and column 3 to
    // 1, while column 0 of the surface is left as it was.
    Blit(atZero, frame.get(), 0, 1, 4, 1, 32, 0, true);
    EXPECT_EQ(atZero.At(0, 1), before.At(0, 1));
    for (int32_t j = 0; j < 4; ++j)
        EXPECT_EQ(atZero.At(4 - j, 1), colors[j]) << "frame column " << j;

    // At x = W - w the first column would land at W and is left out.
    TestSurface atRight(10, 3);
    Blit(atRight, frame.get(), 6, 1, 4, 1, 32, 0, true);
    EXPECT_EQ(atRight.At(9, 1), colors[1]);
    EXPECT_EQ(atRight.At(7, 1), colors[3]);
    EXPECT_EQ(atRight.At(6, 1), before.At(6, 1));
    // At x = 6, frame columns 1, 2 and 3 land on 9, 8 and 7, and column 0 would land on 10, off
    // the surface, so exactly three pixels change.
    EXPECT_EQ(atRight.Differences(before), 3);
}

struct PixelRuleCase {
    const char* what;
    uint32_t source;  // the frame's one pixel
    uint16_t surface;
    // Passed to Blit as the draw level.
    uint16_t level;
    uint16_t flags;
    uint16_t expected;
};

TEST_P(BlitFrameTest, OpaqueAndAlphaPixelsFollowTheFlagPrecedence)
{
    FormatScope format(1);
    const uint32_t opaqueRed = Rgba(255, 0, 0, 255), halfRed = Rgba(255, 0, 0, 128), faintRed = Rgba(255, 0, 0, 7);
    const PixelRuleCase cases[] = {
        {"opaque, flags 0", opaqueRed, 0x001F, 32, 0, 0xF800},
        {"opaque black darkened is stored as 1", Rgba(0, 0, 0, 255), 0x001F, 32, DRAW_DARKEN, 0x0001},
        {"opaque, translucent wins", opaqueRed, 0x001F, 16, DRAW_TRANSLUCENT | DRAW_DARKEN | DRAW_GREY, 0x780F},
        {"opaque, darken wins over grey", opaqueRed, 0x001F, 32, DRAW_DARKEN | DRAW_GREY, 0x7800},
        {"opaque, grey", opaqueRed, 0x001F, 32, DRAW_GREY, 0x528A},
        {"alpha without alpha edges is opaque", halfRed, 0x001F, 32, 0, 0xF800},
        {"alpha 128 mixes at level 16", halfRed, 0x001F, 32, DRAW_ALPHA_EDGES, 0x780F},
        {"alpha 7 mixes at level 0", faintRed, 0x001F, 32, DRAW_ALPHA_EDGES, 0x001F},
        {"alpha 7 over 0 stores 1", faintRed, 0x0000, 32, DRAW_ALPHA_EDGES, 0x0001},
        {"alpha, translucent ignores alpha", faintRed, 0x001F, 32, DRAW_TRANSLUCENT | DRAW_ALPHA_EDGES, 0xF800},
        {"alpha, darkened then grey", halfRed, 0x001F, 32, DRAW_DARKEN | DRAW_GREY, 0x2945},
        {"alpha, darkened, grey, then mixed", halfRed, 0x0000, 32, DRAW_DARKEN | DRAW_GREY | DRAW_ALPHA_EDGES,
         0x10A2},
        {"shadow darkens the surface", Rgba(255, 0, 255, 255), 0xFFFF, 32, DRAW_TRANSLUCENT, 0x7BEF},
    };
    for (const PixelRuleCase& c : cases) {
        SourceImage image = ClearImage(1, 1);
        image.At(0, 0) = c.source;
        const FramePtr frame = Encode(image);
        TestSurface surface(3, 3);
        surface.At(1, 1) = c.surface;
        // A 1x1 frame drawn at (1,1) on a 3x3 surface touches only the centre pixel.
        Blit(surface, frame.get(), 1, 1, 1, 1, c.level, c.flags, false);
        EXPECT_EQ(surface.At(1, 1), c.expected) << c.what;
    }
}

// Frames from damaged files: nothing may be read past the frame's block or
// written outside the frame's rectangle.
TEST_P(BlitFrameTest, DamagedFramesStayInsideTheirBlockAndRectangle)
{
    FormatScope format(1);
    const std::vector<FramePtr> frames = DamagedFrames();
    for (size_t n = 0; n < frames.size(); ++n)
        for (bool mirrored : {false, true})
            for (int32_t x : {2, -1, 5}) {
                TestSurface surface(8, 6);
                const TestSurface before(8, 6);
                // The 4x2 frame is drawn at row 2 with x at 2, at -1 (crossing the left edge) and
                // at 5 (crossing the right edge of the 8-wide surface).
                Blit(surface, frames[n].get(), x, 2, 4, 2, 32, DRAW_ALPHA_EDGES, mirrored);
                for (int32_t row = 0; row < 6; ++row)
                    for (int32_t column = 0; column < 8; ++column) {
                        // A mirrored frame covers columns x + 1 to x + w, so its rectangle starts
                        // one column further right.
                        const int32_t first = mirrored ? x + 1 : x;
                        const bool inRectangle = row >= 2 && row < 4 && column >= first && column < first + 4;
                        // Pixels inside the rectangle may take any value from damaged data; only
                        // those outside are checked.
                        if (!inRectangle) {
                            EXPECT_EQ(surface.At(column, row), before.At(column, row))
                                << "frame " << n << " at " << x << (mirrored ? " mirrored" : "");
                        }
                    }
                if (n == 0) {
                    EXPECT_EQ(surface.Differences(before), 0) << "a frame of another height is not drawn";
                }
            }
}

// Chains of alpha pixels are drawn several at a time: chains of every short
// length, starting at different columns, ending the row, followed by other
// runs, cut off by the end of the block or (with no ROW_END) by the frame's width.
TEST_P(BlitFrameTest, AlphaChainsOfEveryShortLengthAndEnding)
{
    // NextRowFollows: the chain ends the row and the next row's runs, alpha
    // pixels too, follow in the block.
    enum Ending { LastEndsRow, NextRowFollows, OpaqueFollows, BlockEnds, DanglingHeader, WiderThanFrame };
    std::mt19937 random(31);
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (int32_t length = 1; length <= 9; ++length)
            for (int32_t prefix = 0; prefix <= 3; ++prefix)
                for (Ending ending :
                     {LastEndsRow, NextRowFollows, OpaqueFollows, BlockEnds, DanglingHeader, WiderThanFrame}) {
                    if (ending == WiderThanFrame && length == 1)
                        continue;
                    // A frame header of one row whose runs start at offset 0 of the run data; the
                    // runs follow.
                    std::vector<uint16_t> words = {1, 0};
                    if (prefix > 0)
                        words.push_back(MakeRunHeader(RUN_TRANSPARENT, prefix, false));
                    std::vector<std::pair<unsigned, uint16_t>> chain;  // alpha, colour
                    for (int32_t m = 0; m < length; ++m) {
                        // Alphas below 8 (level 0) and 255 (level 31); dark colours
                        // that mix to 0 over a black surface.
                        const unsigned alpha = m % 3 == 0 ? random() % 8 : m % 3 == 1 ? 255 : random() % 256;
                        // Colours start at 1, never 0; odd pixels get the dark values 1 to 3.
                        const uint16_t color = m % 2 ? 1 + random() % 3 : 1 + random() % 0xFFFF;
                        chain.emplace_back(alpha, color);
                        const bool last = m == length - 1;
                        // The row-end bit goes on the chain's last pixel only for the two endings
                        // where the chain closes the row.
                        words.push_back(MakeRunHeader(RUN_ALPHA, alpha,
                                                      last && (ending == LastEndsRow || ending == NextRowFollows)));
                        words.push_back(color);
                    }
                    // w is the frame width given to Blit and drawn is the number of chain pixels
                    // expected on the surface. With length 3 and prefix 1, OpaqueFollows gives w =
                    // 8.
                    int32_t w = prefix + length;
                    int32_t drawn = length;
                    if (ending == OpaqueFollows) {
                        words.insert(words.end(), {MakeRunHeader(RUN_OPAQUE, 2, false), 0x1234, 0x5678,
                                                   MakeRunHeader(RUN_TRANSPARENT, 2, true)});
                        w += 4;
                    } else if (ending == NextRowFollows) {
                        for (int32_t m = 0; m < 4; ++m)
                            words.insert(words.end(), {MakeRunHeader(RUN_ALPHA, 255, m == 3), 0x4321});
                        w += 3;
                    } else if (ending == BlockEnds) {
                        w += 3;
                    } else if (ending == DanglingHeader) {
                        // A header left without its colour word at the end of the block; nothing
                        // may be drawn for it.
                        words.push_back(MakeRunHeader(RUN_ALPHA, 200, false));
                        w += 3;
                    } else if (ending == WiderThanFrame) {
                        // Without a row end the chain's last pixel falls one column past the width
                        // and must not be drawn; with a chain of one, nothing would be left to
                        // draw, so that case is skipped above.
                        w -= 1;
                        drawn -= 1;
                    }
                    FramePtr frame(NewEncodedFrame(words.data(), words.size()));
                    for (bool mirrored : {false, true})
                        for (uint16_t flags : {uint16_t{0}, DRAW_ALPHA_EDGES}) {
                            const int32_t x = 2, y = 1;
                            TestSurface actual(w + 5, 3, 11), expected(w + 5, 3, 11);
                            // Every third column of the row is set to 0 on both surfaces, so some
                            // chain pixels mix over black.
                            for (int32_t column = 0; column < w + 5; column += 3)
                                actual.At(column, y) = expected.At(column, y) = 0;
                            for (int32_t m = 0; m < drawn; ++m) {
                                const int32_t j = prefix + m;
                                // Mirrored, frame column j lands on x + w - j; with x = 2 and w =
                                // 5, column 0 lands on 7.
                                uint16_t& pixel = expected.At(mirrored ? x + w - j : x + j, y);
                                const auto [alpha, color] = chain[m];
                                // Without DRAW_ALPHA_EDGES the colour is stored as is; with it the
                                // colour is mixed at alpha >> 3, so 255 mixes at 31 and alphas
                                // below 8 at 0.
                                pixel = flags ? MixPixel(color, pixel, static_cast<int32_t>(alpha >> 3)) : color;
                            }
                            if (ending == OpaqueFollows) {
                                const int32_t j = prefix + length;
                                expected.At(mirrored ? x + w - j : x + j, y) = 0x1234;
                                expected.At(mirrored ? x + w - j - 1 : x + j + 1, y) = 0x5678;
                            }
                            Blit(actual, frame.get(), x, y, w, 1, 32, flags, mirrored);
                            ASSERT_EQ(actual.Differences(expected), 0)
                                << "chain of " << length << " after " << prefix << " ending " << ending << " flags "
                                << flags << (mirrored ? " mirrored" : "") << " format " << format565;
                        }
                }
    }
}

// Shadow runs of many lengths, in both directions, over every 16-bit surface
// value: each pixel is darkened once, 1 standing in for 0.
TEST_P(BlitFrameTest, ShadowRunsDarkenEverySurfaceValue)
{
    // 255 x 258 = 65790 pixels, so the cast values i * w + j wrap through every 16-bit surface
    // value at least once.
    const int32_t w = 255, h = 258, x = 1, y = 1;
    std::vector<uint16_t> words = {static_cast<uint16_t>(h)};
    std::vector<uint16_t> runs;
    for (int32_t i = 0; i < h; ++i) {
        // Each row's offset counts run words from the start of the run data, which follows the
        // offset table.
        words.push_back(static_cast<uint16_t>(runs.size()));
        // Row i uses runs of 1 + i % 20 columns, with the last run cut to fit 255; for n = 20 that
        // is twelve runs of 20 and one of 15, the last with the row-end bit.
        for (int32_t j = 0, n = 1 + i % 20; j < w; j += n) {
            n = std::min(n, w - j);
            runs.push_back(MakeRunHeader(RUN_SHADOW, n, j + n == w));
        }
    }
    words.insert(words.end(), runs.begin(), runs.end());
    FramePtr frame(NewEncodedFrame(words.data(), words.size()));
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (bool mirrored : {false, true}) {
            TestSurface actual(w + 3, h + 2), expected(w + 3, h + 2);
            for (int32_t i = 0; i < h; ++i)
                for (int32_t j = 0; j < w; ++j) {
                    const int32_t column = mirrored ? x + w - j : x + j;
                    const auto value = static_cast<uint16_t>(i * w + j);
                    actual.At(column, y + i) = value;
                    // Each pixel must be darkened exactly once, in both directions and both
                    // formats.
                    expected.At(column, y + i) = DarkenPixel(value);
                }
            // Shadow runs darken at level 32 with no flags set.
            Blit(actual, frame.get(), x, y, w, h, 32, 0, mirrored);
            EXPECT_EQ(actual.Differences(expected), 0) << (mirrored ? "mirrored " : "") << "format " << format565;
        }
    }
}

// Translucent opaque runs of many lengths, in both directions, over surface
// values spread across all 16 bits, at levels inside and beyond 0 to 32.
TEST_P(BlitFrameTest, TranslucentRunsMixOverSpreadSurfaceValues)
{
    // 200 rows keep the run data within reach of 16-bit row offsets.
    const int32_t w = 255, h = 200, x = 1, y = 1;
    std::mt19937 random(17);
    std::vector<uint16_t> words = {static_cast<uint16_t>(h)};
    std::vector<uint16_t> runs;
    // Pushed in row-major order, so that index i * w + j is the colour of row i, column j, since
    // every row's runs cover exactly w columns.
    std::vector<uint16_t> colors;  // frame pixel i * w + j
    for (int32_t i = 0; i < h; ++i) {
        words.push_back(static_cast<uint16_t>(runs.size()));
        for (int32_t j = 0, n = 1 + i % 20; j < w; j += n) {
            n = std::min(n, w - j);
            runs.push_back(MakeRunHeader(RUN_OPAQUE, n, j + n == w));
            for (int32_t m = 0; m < n; ++m) {
                // Dark colours too, which mix to 0 over dark surface pixels.
                colors.push_back(static_cast<uint16_t>(m % 3 ? 1 + random() % 0xFFFF : 1 + random() % 4));
                runs.push_back(colors.back());
            }
        }
    }
    words.insert(words.end(), runs.begin(), runs.end());
    FramePtr frame(NewEncodedFrame(words.data(), words.size()));
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        // 0 to 32 and levels past it (33, 1000); at each level the blitter must give what MixPixel
        // gives at that level.
        for (uint16_t level : {0, 1, 16, 31, 32, 33, 1000})
            for (bool mirrored : {false, true}) {
                TestSurface actual(w + 3, h + 2), expected(w + 3, h + 2);
                for (int32_t i = 0; i < h; ++i)
                    for (int32_t j = 0; j < w; ++j) {
                        const int32_t column = mirrored ? x + w - j : x + j;
                        // Multiplying by 13 spreads the 51000 surface values over all 16 bits,
                        // wrapping in the cast.
                        const auto value = static_cast<uint16_t>((i * w + j) * 13);
                        actual.At(column, y + i) = value;
                        expected.At(column, y + i) = MixPixel(colors[i * w + j], value, level);
                    }
                Blit(actual, frame.get(), x, y, w, h, level, DRAW_TRANSLUCENT, mirrored);
                EXPECT_EQ(actual.Differences(expected), 0)
                    << "level " << level << (mirrored ? " mirrored" : "") << " format " << format565;
            }
    }
}

} // namespace
