/*
 * Checks the frame hit tests against hand-picked cases and against ReferenceScaledHit from the
 * support code. Each test fixes the pixel format with FormatScope, encodes a SourceImage and gives
 * a Sprite a drawTarget size, which bounds where a frame may lie. The unscaled tests probe pixel
 * kinds, points just outside the frame and frames at the surface edge. The scaled ones sweep every
 * point around the drawn rectangle, border included.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/HitTestFrame.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// Row 0: transparent, opaque, shadow, alpha; row 1 empty; row 2 opaque at the ends.
SourceImage KindsImage()
{
    SourceImage image = ClearImage(4, 3);
    image.At(1, 0) = Rgba(10, 200, 30, 255);
    image.At(2, 0) = Rgba(255, 0, 255, 255);
    // Alpha 60 is neither 0 nor 255, so Decode files this pixel as Kind::Alpha.
    image.At(3, 0) = Rgba(255, 255, 255, 60);
    image.At(0, 2) = Rgba(1, 2, 3, 255);
    image.At(3, 2) = Rgba(1, 2, 3, 255);
    return image;
}

TEST(HitTestFrameTest, HitsOpaqueShadowAndAlphaPixelsOnly)
{
    FormatScope format(1);
    const FramePtr frame = Encode(KindsImage());
    Sprite sprite;
    sprite.drawTarget.width = 20;
    sprite.drawTarget.height = 20;
    // The frame is drawn at its own size 4 by 3 from (5, 7), so frame pixel (column, row) lies at
    // (5 + column, 7 + row) when not mirrored.
    const int32_t x = 5, y = 7;
    struct Case {
        int32_t column, row; // frame pixel
        int expected;
    };
    // Columns 4 and -1 and rows 3 and -1 lie just outside the frame and must miss, as must empty
    // row 1 and transparent pixels.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1},  {1, 1, 0}, {0, 2, 1},
                          {3, 2, 1}, {1, 2, 0}, {4, 0, 0}, {-1, 0, 0}, {1, 3, 0}, {1, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(HitTestFrame(sprite, x + c.column, y + c.row, frame.get(), x, y, 4, 3), c.expected)
            << c.column << "," << c.row;
        // Mirrored, frame column j lies at x + w - j.
        EXPECT_EQ(HitTestFrameMirrored(sprite, x + 4 - c.column, y + c.row, frame.get(), x, y, 4, 3), c.expected)
            << "mirrored " << c.column << "," << c.row;
    }
}

TEST(HitTestFrameTest, FrameTouchingTheSurfaceEdgeIsNeverHit)
{
    FormatScope format(1);
    const FramePtr frame = Encode(KindsImage());
    Sprite sprite;
    sprite.drawTarget.width = 20;
    sprite.drawTarget.height = 20;
    struct Case {
        int32_t x, y;
        int expected;
    };
    // On a surface 20 wide, x = 15 ends the 4-wide frame at column 18 and hits, while x = 16 makes
    // x + 4 equal 20 and misses; y = 16 hits and y = 17 misses for height 3, and negative origins
    // miss.
    const Case cases[] = {{15, 5, 1}, {16, 5, 0}, {0, 5, 1}, {-1, 5, 0}, {5, 16, 1}, {5, 17, 0}, {5, -1, 0}};
    for (const Case& c : cases) {
        // Point x + 1 is the opaque frame column 1 of row 0, so a 0 comes only from where the
        // frame lies; x + 3 is that column mirrored.
        EXPECT_EQ(HitTestFrame(sprite, c.x + 1, c.y, frame.get(), c.x, c.y, 4, 3), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(HitTestFrameMirrored(sprite, c.x + 3, c.y, frame.get(), c.x, c.y, 4, 3), c.expected)
            << "mirrored " << c.x << "," << c.y;
    }
    // A Sprite whose drawTarget size was never set reports no hit, even on the opaque pixel.
    Sprite neverDrawn;
    EXPECT_EQ(HitTestFrame(neverDrawn, 1, 0, frame.get(), 0, 0, 4, 3), 0);
}

struct Target {
    int32_t sw, sh;
};

// Every point in and around the drawn rectangle, against a reference that folds
// the frame columns of each output pixel from the decoded image.
TEST(HitTestFrameTest, ScaledHitTestMatchesReferenceAtEveryPoint)
{
    FormatScope format(1);
    std::mt19937 random(31);
    const int32_t W = 70, H = 50;
    for (const auto& [w, h] : {std::pair{9, 7}, std::pair{30, 21}, std::pair{4, 2}, std::pair{6, 1}}) {
        const SourceImage image = RandomImage(random, w, h);
        const FramePtr frame = Encode(image);
        const DecodedFrame decoded = Decode(image);
        Sprite sprite;
        sprite.width = static_cast<uint16_t>(w);
        sprite.height = static_cast<uint16_t>(h);
        sprite.drawTarget.width = W;
        sprite.drawTarget.height = H;
        // Targets keep, roughly halve, shrink unevenly, double and collapse the frame to one
        // pixel; origins lie inside, flush with the bottom-right corner, and one column past the
        // right edge.
        for (const Target& t : {Target{w, h}, Target{w / 2 + 1, h / 2 + 1}, Target{w / 3 + 1, h / 4 + 1},
                                Target{2 * w, 2 * h}, Target{1, 1}})
            for (const auto& [x, y] : {std::pair{3, 2}, std::pair{W - t.sw, H - t.sh}, std::pair{W - t.sw + 1, 0}})
                for (bool mirrored : {false, true})
                    for (int32_t py = y - 1; py <= y + t.sh + 1; ++py)
                        for (int32_t px = x - 1; px <= x + t.sw + 1; ++px)
                            ASSERT_EQ(
                                HitTestFrameScaled(sprite, px, py, frame.get(), x, y, t.sw, t.sh, 0, 0, 0, mirrored),
                                ReferenceScaledHit(decoded, W, H, px, py, x, y, t.sw, t.sh, mirrored))
                                << w << "x" << h << " to " << t.sw << "x" << t.sh << " at " << x << "," << y
                                << " point " << px << "," << py << (mirrored ? " mirrored" : "");
    }
}

// Columns skipped between two output pixels still count for the later one.
TEST(HitTestFrameTest, ScaledHitCountsEveryFoldedColumn)
{
    FormatScope format(1);
    SourceImage image = ClearImage(8, 4);
    // At sw = 4 the outputs fall on frame columns 0, 2, 4 and 6: column 1 is
    // skipped by the error term and folded into the output of column 2.
    image.At(1, 0) = Rgba(255, 255, 255, 255);
    const FramePtr frame = Encode(image);
    Sprite sprite;
    sprite.width = 8;
    sprite.height = 4;
    sprite.drawTarget.width = 20;
    sprite.drawTarget.height = 20;
    // Output pixel m of the row at y = 1 sits at px = 1 + m, so folded column 1 must register at
    // px = 2 and nowhere else.
    int hits = 0;
    for (int32_t px = 0; px < 20; ++px)
        hits += HitTestFrameScaled(sprite, px, 1, frame.get(), 1, 1, 4, 4, 0, 0, 0, false);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(HitTestFrameScaled(sprite, 2, 1, frame.get(), 1, 1, 4, 4, 0, 0, 0, false), 1);
}

} // namespace
