/*
 * Checks the flash blitters BlitFlash, BlitReflection and BlitFlashMirrored. Random images are
 * encoded and drawn at many sizes, positions, flags and levels in both pixel formats, and each
 * result is compared pixel for pixel with a reference drawn from the decoded image. SpriteOn
 * points a Sprite at a TestSurface, and every draw gets freshly built surfaces so that the two
 * results start from the same state. Two hand-built cases pin single pixels: a flash from a colour
 * with no blue bits, and which blitters give alpha pixels the draw's colour under DRAW_EDGE_COLOR.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/BlitFlash.h"
#include "render/BlitFrame.h"
#include "render/BlitScaled.h"
#include "render/PixelOps.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// Sizes the sprite to the frame and makes the surface its draw target, returning the same sprite
// so it can be passed inline to a blitter; the sizes used here all fit in uint16_t.
Sprite& SpriteOn(Sprite& sprite, TestSurface& surface, int32_t w, int32_t h)
{
    sprite.width = static_cast<uint16_t>(w);
    sprite.height = static_cast<uint16_t>(h);
    sprite.drawTarget = surface.Record();
    return sprite;
}

struct Size {
    int32_t w, h;
};

TEST(BlitFlashTest, FlashMirroredFlashAndReflectionMatchPlainReference)
{
    // 1x1 and 270x4 reach the narrowest and a wide frame, while 4x3 and 19x11 give odd widths and
    // heights.
    const Size sizes[] = {{1, 1}, {4, 3}, {19, 11}, {270, 4}};
    const uint16_t flagSets[] = {0,
                                 DRAW_ALPHA_EDGES,
                                 DRAW_TRANSLUCENT | DRAW_ALPHA_EDGES,
                                 DRAW_EDGE_COLOR,
                                 DRAW_EDGE_COLOR | DRAW_TRANSLUCENT,
                                 DRAW_DARKEN | DRAW_GREY | DRAW_ALPHA_EDGES};
    // A fixed seed makes every random image, and so every failure, reproducible.
    std::mt19937 random(5);
    // Each pass runs under FormatScope with 1 and then 0, so both pixel formats are compared
    // against the reference.
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        for (const Size& size : sizes) {
            const SourceImage image = RandomImage(random, size.w, size.h);
            const FramePtr frame = Encode(image);
            const DecodedFrame decoded = Decode(image);
            // Leaves room for the frame plus clipped columns, and three frame heights plus 4 rows
            // below a frame's top. For 19x11 this gives W = 40 and H = 37, so position {W - w, H -
            // h} is {21, 26}, flush with the right and bottom edges.
            const int32_t W = std::max(40, size.w + 6), H = 3 * size.h + 4;
            // Builds the failure message from the draw kind, the frame size, the position and the
            // format.
            const auto where = [&](int32_t x, int32_t y, const char* what) {
                return std::string(what) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) + " at " +
                       std::to_string(x) + "," + std::to_string(y) + " format " + std::to_string(format565);
            };
            // Inside, flush with the right and bottom edges, one out, and the
            // reflection's rows reaching past the bottom.
            const std::pair<int32_t, int32_t> positions[] = {{0, 0},
                                                             {2, 1},
                                                             {W - size.w, H - size.h},
                                                             {W - size.w - 1, 2},
                                                             {W - size.w + 1, 0},
                                                             {0, H - size.h + 1},
                                                             {-1, 0},
                                                             {0, -1},
                                                             {1, H - size.h - size.h / 2 + 1}};
            for (const auto& [x, y] : positions) {
                {
                    // Each draw kind gets its own pair of fresh surfaces, so an earlier draw
                    // cannot leak into a later comparison.
                    TestSurface actual(W, H), expected(W, H);
                    Sprite sprite;
                    BlitFlash(SpriteOn(sprite, actual, size.w, size.h), frame.get(), x, y, size.w, size.h);
                    ReferenceFlash(expected, decoded, x, y);
                    ASSERT_EQ(actual.Differences(expected), 0) << where(x, y, "flash");
                }
                {
                    TestSurface actual(W, H), expected(W, H);
                    Sprite sprite;
                    // The reference is given none of the level, colour and flags passed here, so
                    // the reflection must come out the same as the plain reference with these
                    // values.
                    BlitReflection(SpriteOn(sprite, actual, size.w, size.h), frame.get(), x, y, size.w, size.h, 9,
                                   0x1234, 0xFF);
                    ReferenceReflection(expected, decoded, x, y);
                    ASSERT_EQ(actual.Differences(expected), 0) << where(x, y, "reflection");
                }
                // Each position is drawn with 6 flag sets at 3 levels, each compared with the
                // reference given the same level, colour 0x2468 and flags.
                for (uint16_t flags : flagSets)
                    for (uint16_t level : {4, 15, 25}) {
                        TestSurface actual(W, H), expected(W, H);
                        Sprite sprite;
                        BlitFlashMirrored(SpriteOn(sprite, actual, size.w, size.h), frame.get(), x, y, size.w, size.h,
                                          level, 0x2468, flags);
                        ReferenceFlashMirrored(expected, decoded, x, y, level, 0x2468, flags);
                        ASSERT_EQ(actual.Differences(expected), 0)
                            << where(x, y, "flash mirrored") << " flags " << flags << " level " << level;
                    }
            }
        }
    }
}

TEST(BlitFlashTest, FlashOfAColourWithoutBlueBitsLeavesBlackSurfaceBlack)
{
    // Only the 565 format is used, so 40 in blue becomes 40 >> 3 = 5 in the frame's blue bits.
    FormatScope format(1);
    SourceImage image = ClearImage(2, 1);
    image.At(0, 0) = Rgba(255, 0, 0, 255);    // blue bits 0
    image.At(1, 0) = Rgba(255, 255, 40, 255); // blue bits 5
    const FramePtr frame = Encode(image);
    TestSurface surface(4, 2);
    // The two pixels under the frame are set to 0, so the results depend on the frame alone.
    surface.At(1, 1) = 0;
    surface.At(2, 1) = 0;
    Sprite sprite;
    // Draws the 2x1 frame at (1,1), which covers columns 1 and 2 of row 1.
    BlitFlash(SpriteOn(sprite, surface, 2, 1), frame.get(), 1, 1, 2, 1);
    EXPECT_EQ(surface.At(1, 1), 0);
    // Only the blue bits of the frame pixel appear in the expected value: red and green at full
    // adds 0 over black, while 5 blue bits add FlashAddPixel(0, 5).
    EXPECT_EQ(surface.At(2, 1), FlashAddPixel(0, 5));
}

// DRAW_EDGE_COLOR gives alpha pixels the draw's colour in the scaled and the
// mirrored flash blitters only.
TEST(BlitFlashTest, EdgeColourReplacesAlphaPixelsOnlyWhereItApplies)
{
    FormatScope format(1);
    SourceImage image = ClearImage(2, 2);
    // Every frame pixel is half-transparent red, so every pixel that gets drawn is an alpha pixel.
    for (uint32_t& pixel : image.pixels)
        pixel = Rgba(255, 0, 0, 128);
    const FramePtr frame = Encode(image);
    // The whole surface holds surfaceColor, so a pixel left untouched, or flashed over it, can be
    // told apart from one that was given color.
    const uint16_t color = 0x1234, surfaceColor = 0x0841;
    const uint16_t flags = DRAW_EDGE_COLOR;
    struct Case {
        const char* blitter;
        std::function<void(Sprite&)> draw;
        // The surface column read on row 1. Mirrored draws at x = 1 put frame column 1 at column
        // 2, so the mirrored cases read column 2.
        int32_t column;
        uint16_t expected;
    };
    const Case cases[] = {
        {"BlitFrameScaled",
         [&](Sprite& s) {
             // A scaled target of the frame's size draws one row and column fewer, so this 2x2
             // target draws only the pixel at (1,1), and that is the pixel read.
             BlitFrameScaled(s, frame.get(), 1, 1, 2, 2, 0, color, flags, false);
         },
         1, color},
        {"BlitFlashScaled",
         [&](Sprite& s) {
             BlitFlashScaled(s, frame.get(), 1, 1, 2, 2, 0, color, flags, false);
         },
         1, color},
        {"BlitFlashMirrored",
         [&](Sprite& s) {
             BlitFlashMirrored(s, frame.get(), 1, 1, 2, 2, 0, color, flags);
         },
         2, color},
        {"BlitFlash",
         [&](Sprite& s) {
             // Red has no blue bits, so the flash adds 0 to surfaceColor.
             BlitFlash(s, frame.get(), 1, 1, 2, 2);
         },
         1, FlashAddPixel(surfaceColor, 0)},
        {"BlitFrame",
         [&](Sprite& s) {
             // DRAW_ALPHA_EDGES is not set, so the plain blitters draw the alpha pixel as opaque
             // red, 0xF800 in 565, and ignore the edge colour.
             BlitFrame(s, frame.get(), 1, 1, 2, 2, 0, color, flags);
         },
         1, 0xF800},
        {"BlitFrameMirrored",
         [&](Sprite& s) {
             BlitFrameMirrored(s, frame.get(), 1, 1, 2, 2, 0, color, flags);
         },
         2, 0xF800},
    };
    for (const Case& c : cases) {
        TestSurface surface(6, 6);
        for (int32_t row = 0; row < 6; ++row)
            for (int32_t column = 0; column < 6; ++column)
                surface.At(column, row) = surfaceColor;
        Sprite sprite;
        // The sprite is sized 2x2 to match the frame, whatever target size each blitter is given.
        c.draw(SpriteOn(sprite, surface, 2, 2));
        EXPECT_EQ(surface.At(c.column, 1), c.expected) << c.blitter;
    }
}

} // namespace
