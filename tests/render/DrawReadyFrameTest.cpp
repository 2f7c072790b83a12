#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/DrawReadyFrame.h"
#include "render/PixelOps.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// Draws the encoded frame with the plain blitters on one surface and its
// draw-ready form on another; the two must agree pixel for pixel.
void ExpectSameDraws(const EncodedFrame* frame, int32_t w, int32_t h, const std::vector<uint16_t>& flagSets,
                     const char* what)
{
    const DrawReadyFrame ready(frame, w, h);
    const std::size_t bytesAtMost = ready.MemoryBytesAtMost();
    const int32_t W = w + 9, H = h + 7;
    for (bool mirrored : {false, true})
        for (uint16_t flags : flagSets)
            for (uint16_t level : {uint16_t{9}, uint16_t{32}, uint16_t{40}})
                // Inside, flush with the right and bottom edges, across the left and top.
                for (const auto& [x, y] :
                     {std::pair{2, 3}, std::pair{W - w - 1, H - h - 1}, std::pair{W - w, H - h}, std::pair{-1, -2}}) {
                    TestSurface plain(W, H), fast(W, H);
                    {
                        FirstDrawBudgetScope encodedOnly(0);
                        Blit(plain, frame, x, y, w, h, level, flags, mirrored);
                    }
                    Sprite sprite;
                    sprite.drawTarget = fast.Record();
                    if (mirrored)
                        BlitFrameMirrored(sprite, ready, x, y, level, 0, flags);
                    else
                        BlitFrame(sprite, ready, x, y, level, 0, flags);
                    ASSERT_EQ(fast.Differences(plain), 0)
                        << what << " " << w << "x" << h << " at " << x << "," << y << " level " << level << " flags "
                        << flags << (mirrored ? " mirrored" : "");
                    // The form alone draws the places wholly inside (not darkened or grey) and
                    // reports the others, leaving the surface to the encoded frame untouched.
                    TestSurface direct(W, H);
                    const bool drawn = mirrored ? BlitDrawReadyFrameMirrored(direct.Record(), ready, x, y, level, flags)
                                                : BlitDrawReadyFrame(direct.Record(), ready, x, y, level, flags);
                    const bool inside = x >= 0 && y >= 0 && x + w < W && y + h < H;
                    ASSERT_EQ(drawn, ready.Drawable() && inside && (flags & (DRAW_DARKEN | DRAW_GREY)) == 0)
                        << what << " " << w << "x" << h << " at " << x << "," << y << " flags " << flags;
                    ASSERT_EQ(direct.Differences(drawn ? plain : TestSurface(W, H)), 0)
                        << what << " " << w << "x" << h << " at " << x << "," << y << " level " << level << " flags "
                        << flags << (mirrored ? " mirrored" : "") << (drawn ? " drawn" : " reported");
                }
    // Drawn both ways with every flag at one pitch, the form has made all it
    // keeps: what the first-draw budget counted before the first draw.
    EXPECT_EQ(ready.MemoryBytes(), bytesAtMost) << what << " " << w << "x" << h;
}

const std::vector<uint16_t> kFlagSets = {
    0,
    DRAW_ALPHA_EDGES,
    DRAW_TRANSLUCENT,
    DRAW_TRANSLUCENT | DRAW_ALPHA_EDGES,
    DRAW_DARKEN | DRAW_ALPHA_EDGES,
    DRAW_GREY,
    DRAW_SMOOTH | DRAW_EDGE_COLOR | DRAW_ALPHA_EDGES,
};

TEST(DrawReadyFrameTest, DrawsAsTheEncodedFrameOverSizesPositionsAndFlags)
{
    std::mt19937 random(31);
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (const auto& [w, h] :
             {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 9}, std::pair{64, 40}, std::pair{301, 5}}) {
            const SourceImage image = RandomImage(random, w, h);
            ExpectSameDraws(Encode(image).get(), w, h, kFlagSets, "random");
        }
    }
}

// Frames whose spans are built unlike the usual figure: every drawn pixel an
// alpha pixel (one long alpha span per row), rows longer than one run can
// hold (runs of 255 that continue one another), and odd widths with alpha
// pixels at both ends.
TEST(DrawReadyFrameTest, AlphaOnlyLongRunAndOddWidthFramesDrawAsTheEncodedFrame)
{
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        SourceImage alphaOnly = ClearImage(37, 6);
        for (int32_t row = 0; row < 6; ++row)
            for (int32_t column = row; column < 37; ++column)
                alphaOnly.At(column, row) = Rgba(column * 7, row * 40, 200 - column, 1 + (column * 13 + row) % 254);
        ExpectSameDraws(Encode(alphaOnly).get(), 37, 6, kFlagSets, "alpha only");

        SourceImage longRuns = ClearImage(600, 4);
        for (int32_t column = 0; column < 600; ++column) {
            longRuns.At(column, 0) = Rgba(column & 0xFF, 9, 60, 255);
            longRuns.At(column, 1) = Rgba(255, 0, 255, 0); // shadow all along
            if (column >= 3)
                longRuns.At(column, 2) = Rgba(200, column & 0xFF, 1, column % 256 == 0 ? 128 : 255);
        }
        ExpectSameDraws(Encode(longRuns).get(), 600, 4, kFlagSets, "long runs");

        std::mt19937 random(8);
        for (int32_t w : {5, 9, 15, 33}) {
            SourceImage odd = RandomImage(random, w, 7);
            for (int32_t row = 0; row < 7; ++row) {
                odd.At(0, row) = Rgba(10, 20, 30, 100);
                odd.At(w - 1, row) = Rgba(30, 20, 10, 200);
            }
            ExpectSameDraws(Encode(odd).get(), w, 7, kFlagSets, "odd width");
        }
    }
}

// Spans are drawn by length, each length range with its own fixed sequence of
// pieces: every length from 1 to 140 pixels (past the last range of eight,
// into the one for longer spans), as an opaque span with alpha pixels at both
// ends and as a shadow span, starting at columns of every alignment.
TEST(DrawReadyFrameTest, SpansOfEveryLengthDrawAsTheEncodedFrame)
{
    constexpr int32_t kLongest = 140, kWidth = 2 * kLongest + 12;
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        SourceImage lengths = ClearImage(kWidth, kLongest);
        for (int32_t n = 1; n <= kLongest; ++n) {
            const int32_t row = n - 1, start = 1 + n % 8;
            lengths.At(start, row) = Rgba(200, 10, n, 1 + n % 254);
            for (int32_t column = start + 1; column <= start + n; ++column)
                lengths.At(column, row) = Rgba(column * 3, n * 5, 255 - column, 255);
            lengths.At(start + n + 1, row) = Rgba(5, 250, n, 255 - n);
            for (int32_t column = start + n + 3; column < start + 2 * n + 3; ++column)
                lengths.At(column, row) = Rgba(255, 0, 255, 0); // shadow
        }
        ExpectSameDraws(Encode(lengths).get(), kWidth, kLongest, kFlagSets, "every length");
    }
}

// Alpha pixels are mixed eight lanes at a time, two side by side in a row as
// one pair (four pairs to a group) and the others one by one (eight to a
// group): every alpha level in runs of one to six between opaque neighbours
// (three being a pair and a single), at every column parity, and frames
// whose pairs and singles fill their last group partly, wholly or not at all.
TEST(DrawReadyFrameTest, EveryAlphaLevelAndEveryGroupFillDrawAsTheEncodedFrame)
{
    const std::vector<uint16_t> mixing = {DRAW_ALPHA_EDGES, DRAW_TRANSLUCENT, 0};
    const std::string runs = "a.aa.aaa.aaaa.aaaaa.aaaaaa.";
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        SourceImage levels = ClearImage(64, 8);
        for (int32_t i = 0; i < 64 * 8; ++i) {
            const int32_t column = i % 64, row = i / 64;
            const bool alpha = runs[static_cast<std::size_t>(column + row) % runs.size()] == 'a';
            levels.At(column, row) = Rgba(i * 3, i * 5 + row, 255 - i, alpha ? 1 + (i / 2) % 254 : 255);
        }
        ExpectSameDraws(Encode(levels).get(), 64, 8, mixing, "every level");

        for (int32_t pairs : {0, 1, 3, 4, 5, 8})
            for (int32_t singles : {0, 1, 7, 8, 9}) {
                SourceImage fill = ClearImage(24, 6);
                for (int32_t row = 0; row < 6; ++row)
                    for (int32_t column = 1; column < 23; ++column)
                        fill.At(column, row) = Rgba(40 + column, 90, 10 * row, 255);
                for (int32_t k = 0; k < pairs; ++k)
                    for (int32_t side : {0, 1})
                        fill.At(1 + 3 * (k % 7) + side, k / 7) = Rgba(k * 30, 200 - k, 33 * side, 8 + k * 25 + side);
                for (int32_t k = 0; k < singles; ++k)
                    fill.At(2 + 2 * (k % 10), 3 + k / 10) = Rgba(k * 11, 150, 60 + k, 250 - k * 20);
                ExpectSameDraws(Encode(fill).get(), 24, 6, mixing, "pairs and singles filling groups");
            }
    }
}

// A form keeps nothing worked out for one pixel format: drawn in one and then
// the other, it mixes alpha edges as the plain blitters do in each.
TEST(DrawReadyFrameTest, AFormDrawsAlphaEdgesInEitherPixelFormatAfterTheOther)
{
    std::mt19937 random(12);
    const SourceImage image = RandomImage(random, 40, 12);
    const FramePtr frame = Encode(image);
    const DrawReadyFrame ready(frame.get(), 40, 12);
    for (int format565 : {1, 0, 1})
        for (bool mirrored : {false, true}) {
            FormatScope format(format565);
            TestSurface plain(50, 20), fast(50, 20);
            {
                FirstDrawBudgetScope encodedOnly(0);
                Blit(plain, frame.get(), 3, 4, 40, 12, 32, DRAW_ALPHA_EDGES, mirrored);
            }
            ASSERT_TRUE(mirrored ? BlitDrawReadyFrameMirrored(fast.Record(), ready, 3, 4, 32, DRAW_ALPHA_EDGES)
                                 : BlitDrawReadyFrame(fast.Record(), ready, 3, 4, 32, DRAW_ALPHA_EDGES));
            EXPECT_EQ(fast.Differences(plain), 0) << "5:6:5 " << format565 << (mirrored ? " mirrored" : "");
        }
}

// A damaged frame's form draws what the plain blitters draw of it, and one
// they would not draw at all draws nothing.
TEST(DrawReadyFrameTest, DamagedFramesDrawAsTheEncodedFrame)
{
    FormatScope format(1);
    const std::vector<FramePtr> frames = DamagedFrames();
    for (const FramePtr& frame : frames)
        ExpectSameDraws(frame.get(), 4, 2, {0, DRAW_ALPHA_EDGES, DRAW_TRANSLUCENT}, "damaged");
    EXPECT_FALSE(DrawReadyFrame(frames.front().get(), 4, 2).Drawable());
    EXPECT_FALSE(DrawReadyFrame(nullptr, 4, 2).Drawable());
    EXPECT_TRUE(DrawReadyFrame(frames.front().get(), 4, 3).Drawable());
}

} // namespace
