// Draws and hit tests given values at the ends of their ranges: levels, hot
// points read from files, corners and sizes of direct callers, frame counts
// beyond the frame arrays. Run under the sanitizers, these catch arithmetic
// that overflows and reads past arrays; the assertions pin the results.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "CallPaths.h"
#include "RenderTestSupport.h"
#include "group/ProjectileSpriteGroup.h"
#include "render/BlitFrame.h"
#include "render/BlitScaled.h"
#include "render/GroupDraw.h"
#include "render/HitTestFrame.h"
#include "render/PixelOps.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// One row of opaque pixels with the given colours.
EncodedFrame* OpaqueRow(const std::vector<uint16_t>& colors)
{
    // The frame is three header words followed by one word per colour; the caller releases it with
    // ReleaseEncodedFrame once drawn.
    EncodedFrame* frame = AllocateEncodedFrame(3 + colors.size());
    frame[0] = 1;
    frame[1] = 0;
    // A single opaque run spans every colour, so the word at index 3 + i is the pixel for column i
    // of the row.
    frame[2] = MakeRunHeader(RUN_OPAQUE, static_cast<unsigned>(colors.size()), true);
    for (size_t i = 0; i < colors.size(); ++i)
        frame[3 + i] = colors[i];
    return frame;
}

// The mixing rule on 32-bit integers that wrap, computed in 64 bits.
uint16_t WrappingMix(uint16_t k, uint16_t s, uint32_t t, bool k565)
{
    // RB holds the two outer channels and G the middle one, in the 565 layout or the 555 one, so
    // each component call mixes two channels at once.
    const int64_t RB = k565 ? 0xF81F : 0x7C1F, G = k565 ? 0x07E0 : 0x03E0;
    const auto component = [t](int64_t sv, int64_t kv, int64_t mask) {
        // The blend is s + (k - s) * t / 32 in fixed point: with t = 32 the sum is 32k and the
        // result is k, t = 0 gives s, and t = 64 gives 2k - s. The product is formed in 64 bits
        // and cut to 32, so large levels wrap as a 32-bit integer would.
        const auto sum = static_cast<uint32_t>((sv << 5) + (kv - sv) * int64_t{t});
        // Reading the cut sum as signed makes the shift arithmetic, so a sum that wrapped negative
        // keeps its sign bits until the mask drops everything outside the channel.
        return static_cast<int64_t>(static_cast<int32_t>(sum) >> 5) & mask;
    };
    const int64_t v = component(s & RB, k & RB, RB) | component(s & G, k & G, 0x07E0);
    // A mix that comes out as zero is reported as 1, so the expected pixel is never 0.
    return v != 0 ? static_cast<uint16_t>(v) : 1;
}

// Each level past 32 is checked twice: MixPixel against the reference, then the same pairs drawn
// by BlitFrame over a one-row surface.
TEST(ExtremeArgumentsTest, TranslucentLevelsBeyond32WrapLike32BitIntegers)
{
    // 0x0101 over 0x806B at level 65535 is one of the pairs whose signed sum overflows.
    const std::vector<uint16_t> colors = {0x0101, 0x0101, 0xFFFF, 0x0001, 0x8000, 0x7BEF, 0xF81F, 0x07E0};
    const std::vector<uint16_t> under = {0x806B, 0x8487, 0x0000, 0xFFFF, 0x7FFF, 0x858E, 0x07E0, 0xF81F};
    // FormatScope holds the format for one pass, so MixPixel and the blit use the layout whose
    // masks WrappingMix is given.
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
        // 65535 is the largest level the blit's uint16_t parameter can carry, so all three values
        // reach it unchanged.
        for (uint32_t level : {33u, 1000u, 65535u}) {
            for (size_t i = 0; i < colors.size(); ++i)
                EXPECT_EQ(MixPixel(colors[i], under[i], static_cast<int32_t>(level)),
                          WrappingMix(colors[i], under[i], level, format565 == 1))
                    << std::hex << colors[i] << " over " << under[i] << std::dec << " at " << level;

            Sprite sprite;
            TestSurface surface(static_cast<int32_t>(colors.size()), 1);
            for (size_t i = 0; i < under.size(); ++i)
                surface.At(static_cast<int32_t>(i), 0) = under[i];
            sprite.drawTarget = surface.Record();
            EncodedFrame* frame = OpaqueRow(colors);
            // The row is drawn at (0, 0) at its full width, so frame pixel i lands on surface
            // column i over under[i].
            BlitFrame(sprite, frame, 0, 0, static_cast<int32_t>(colors.size()), 1, static_cast<uint16_t>(level), 0,
                      DRAW_TRANSLUCENT);
            ReleaseEncodedFrame(frame);
            for (size_t i = 0; i < colors.size(); ++i)
                EXPECT_EQ(surface.At(static_cast<int32_t>(i), 0),
                          WrappingMix(colors[i], under[i], level, format565 == 1))
                    << "pixel " << i << " at " << level << " in " << format565;
        }
    }
}

// A level of -1 passed to the projectile group must mix exactly like level 65535, as if cut to 16
// bits.
TEST(ExtremeArgumentsTest, ProjectileDrawTurnsLevelMinusOneInto65535)
{
    FormatScope format(1);
    const std::vector<uint16_t> colors = {0x0101, 0x0101, 0xFFFF, 0x0001};
    const std::vector<uint16_t> under = {0x806B, 0x8487, 0x0000, 0xFFFF};
    auto* sprite = new FacedSpriteWshadow();
    sprite->width = 4;
    sprite->height = 1;
    sprite->numFrames = 1;
    sprite->AllocFrameArrays();
    sprite->SetFacingFrame(0, 0, OpaqueRow(colors));
    ProjectileSpriteGroup group(2);
    group.SetSprite(0, sprite);

    // Each path gets its own surface with the same under colours, so both must give identical
    // pixels.
    for (const CallPath path : {CallPath::Virtual, CallPath::Context}) {
        TestSurface surface(8, 4);
        for (size_t i = 0; i < under.size(); ++i)
            surface.At(static_cast<int32_t>(i), 0) = under[i];
        Painter paint(path, surface);
        paint.Either(
            [&] {
                // The -1 after the 1.0 is the level under test.
                group.Draw(0, 0, 0, 0, 0, 0, 0, 1.0, -1, 0, DRAW_TRANSLUCENT, 0, 0);
            },
            [&](const DrawContext& c) {
                DrawGroup(c, group, 0, 0, 0, 0, 0, 0, 0, 1.0, -1, 0, DRAW_TRANSLUCENT, 0, 0);
            });
        for (size_t i = 0; i < colors.size(); ++i)
            EXPECT_EQ(surface.At(static_cast<int32_t>(i), 0), WrappingMix(colors[i], under[i], 65535, true))
                << i << (paint.Virtual() ? " through the group's call" : " through DrawGroup");
    }
}

// A w x h frame with every pixel opaque, so every drawn output pixel changes.
EncodedFrame* SolidFrame(int32_t w, int32_t h, uint16_t color)
{
    // Alpha 255 makes every pixel opaque, so the whole frame is drawn; only the red and green
    // bytes come from color.
    SourceImage image = ClearImage(w, h);
    for (uint32_t& pixel : image.pixels)
        pixel = Rgba(static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color), 0x55, 255);
    return Encode(image).release();
}

// The sprites' draws, through the virtual calls and through the context calls.
class ExtremeSpriteArgumentsTest : public testing::TestWithParam<CallPath> {};

// Hot points near the int32 limits push every corner of each draw far off the 64 x 48 surface, so
// whatever the sprite kind, scale, direction or call, nothing may change and no hit test may
// report a hit.
TEST_P(ExtremeSpriteArgumentsTest, HotPointsAtTheEndsOfTheirRangePlaceNothingOnTheSurface)
{
    FormatScope format(1);
    constexpr int32_t w = 8, h = 8;
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -(1 << 30) - 7, (1 << 30) + 7, INT32_MAX - 1, INT32_MAX};
    Sprite plain;
    FacedSprite faced;
    FacedSpriteWshadow shadowed;
    plain.width = faced.width = shadowed.width = w;
    plain.height = faced.height = shadowed.height = h;
    plain.numFrames = faced.numFrames = shadowed.numFrames = 1;
    plain.AllocFrameArrays();
    faced.AllocFrameArrays();
    shadowed.SetHasShadows(1);
    shadowed.AllocFrameArrays();
    plain.SetFrame(0, SolidFrame(w, h, 0x1234));
    plain.SetHalfFrame(0, SolidFrame(w / 2, h / 2, 0x1234));
    // Every stored facing has full and half frames, and the shadowed sprite has shadows too, so a
    // blank surface can only come from placement, not from a missing frame.
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        faced.SetFacingFrame(f, 0, SolidFrame(w, h, 0x1234));
        faced.SetFacingHalfFrame(f, 0, SolidFrame(w / 2, h / 2, 0x1234));
        shadowed.SetFacingFrame(f, 0, SolidFrame(w, h, 0x1234));
        shadowed.SetFacingHalfFrame(f, 0, SolidFrame(w / 2, h / 2, 0x1234));
        shadowed.SetFacingShadow(f, 0, SolidFrame(w, h, 0x1234));
        shadowed.SetFacingHalfShadow(f, 0, SolidFrame(w / 2, h / 2, 0x1234));
    }

    // One surface serves every case and is compared with the blank copy after each batch, so the
    // first draw to leak stops the test at the values that caused it.
    TestSurface surface(64, 48);
    const TestSurface before(64, 48);
    Painter paint(GetParam(), surface);
    int cases = 0;
    for (int32_t hx : extremes) {
        for (int32_t hy : {0, INT32_MIN, INT32_MAX}) {
            plain.hotPoint = POINT{hx, hy};
            for (uint16_t f = 0; f < kStoredFacings; ++f) {
                faced.SetHotPoint(f, hx, hy);
                shadowed.SetHotPoint(f, hx, hy);
            }
            for (double scale : {1.0, 0.5, 2.0, 0.75}) {
                for (int32_t direction = 0; direction < 8; ++direction) {
                    // Every offset here is at least 2^29, so no corner reaches the surface.
                    for (int32_t x : {0, 30}) {
                        paint.Draw(plain, x, 20, direction, scale, 0, 0, 0);
                        paint.DirectionalDraw(plain, x, 20, direction, scale, 0, 0, 0);
                        paint.Draw(faced, x, 20, direction, scale, 0, 0, 0);
                        paint.DirectionalDraw(faced, x, 20, direction, scale, 0, 0, 0);
                        paint.Draw(shadowed, x, 20, direction, scale, 0, 0, 0);
                        paint.DirectionalDraw(shadowed, x, 20, direction, scale, 0, 0, 0);
                        paint.DrawShadow(shadowed, x, 20, direction, scale, 0, 0, 0);
                        paint.DirectionalDrawShadow(shadowed, x, 20, direction, scale, 0, 0, 0);
                        paint.DrawFlashEffect(shadowed, x, 20, direction, scale, 0, 0, 0);
                        ASSERT_EQ(surface.Differences(before), 0)
                            << "hot (" << hx << ", " << hy << ") scale " << scale << " direction " << direction;
                        // Every third column of row 20 is probed across the whole width; with hot
                        // points this far off, none may hit.
                        for (int32_t px = 0; px < 64; px += 3) {
                            EXPECT_EQ(paint.HitTest(plain, px, 20, x, 20, direction, scale, 0, 0, 0), 0);
                            EXPECT_EQ(paint.HitTest(faced, px, 20, x, 20, direction, scale, 0, 0, 0), 0);
                            EXPECT_EQ(paint.HitTest(shadowed, px, 20, x, 20, direction, scale, 0, 0, 0), 0);
                        }
                        ++cases;
                    }
                }
            }
        }
    }
    // 6 hot x values, 3 hot y values, 4 scales, 8 directions and 2 positions give 1152 cases.
    EXPECT_EQ(cases, 6 * 3 * 4 * 8 * 2);
}

// A faced sprite whose frame count exceeds its allocated arrays must treat the extra frames as
// absent: no draw changes the surface and the hit test misses.
TEST_P(ExtremeSpriteArgumentsTest, FacedFramesBeyondTheArraysAreAbsent)
{
    FormatScope format(1);
    FacedSprite faced;
    FacedSpriteWshadow shadowed;
    faced.width = shadowed.width = 8;
    faced.height = shadowed.height = 8;
    faced.numFrames = shadowed.numFrames = 1;
    faced.AllocFrameArrays();
    shadowed.AllocFrameArrays();
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        faced.SetFacingFrame(f, 0, SolidFrame(8, 8, 0x1234));
        faced.SetFacingHalfFrame(f, 0, SolidFrame(4, 4, 0x1234));
        shadowed.SetFacingFrame(f, 0, SolidFrame(8, 8, 0x1234));
    }
    // The count can be raised past the arrays' length by a caller.
    faced.SetNumFrames(40);
    shadowed.SetNumFrames(40);
    TestSurface surface(64, 48);
    const TestSurface before(64, 48);
    Painter paint(GetParam(), surface);
    // 1 is the first index past the one frame allocated, and 39 the last within the raised count
    // of 40.
    for (uint16_t frame : {uint16_t{1}, uint16_t{7}, uint16_t{39}}) {
        faced.SetCurrentFrame(frame);
        shadowed.SetCurrentFrame(frame);
        for (double scale : {1.0, 0.5, 0.75}) {
            for (int32_t direction = 0; direction < 8; ++direction) {
                paint.Draw(faced, 20, 20, direction, scale, 0, 0, 0);
                paint.DirectionalDraw(faced, 20, 20, direction, scale, 0, 0, 0);
                EXPECT_EQ(paint.HitTest(faced, 20, 20, 20, 20, direction, scale, 0, 0, 0), 0);
                paint.DirectionalDraw(shadowed, 20, 20, direction, scale, 0, 0, 0);
                paint.DrawFlashEffect(shadowed, 20, 20, direction, scale, 0, 0, 0);
            }
        }
    }
    EXPECT_EQ(surface.Differences(before), 0);
    // Frame 0 is still drawn.
    faced.SetCurrentFrame(0);
    // Frame 0 at the same place and scale 1.0 must draw, which shows the empty results above came
    // from the frame index.
    paint.Draw(faced, 20, 20, 0, 1.0, 0, 0, 0);
    EXPECT_GT(surface.Differences(before), 0);
}

INSTANTIATE_TEST_SUITE_P(CallPaths, ExtremeSpriteArgumentsTest, testing::Values(CallPath::Virtual, CallPath::Context),
                         CallPathName);

// Unscaled blits take corners and widths up to the int32 limits. A width equal to the frame's must
// match the reference blit, a width of zero or less draws nothing, and nothing past a row's end is
// touched.
TEST(ExtremeArgumentsTest, OneToOneBlitsAndHitTestsTakeAnyCornerAndSize)
{
    FormatScope format(1);
    constexpr int32_t W = 40, H = 12, fw = 6, fh = 4;
    std::mt19937 random(13);
    const SourceImage image = RandomImage(random, fw, fh);
    EncodedFrame* frame = Encode(image).release();
    const DecodedFrame decoded = Decode(image);
    // Corners run from the int32 ends, through just off each side of the 40-column surface, to the
    // edge values W - fw and W - 1.
    const int32_t xs[] = {INT32_MIN, INT32_MIN + 1,  -(INT32_MAX - 1), -70000,   -fw, -1, 0, 5, W - fw, W - 1,
                          W,         INT32_MAX - fw, INT32_MAX - 1,    INT32_MAX};
    const int32_t ws[] = {INT32_MIN, -1, 0, 1, fw, 70000, INT32_MAX - 1, INT32_MAX};
    Sprite sprite;
    for (bool mirrored : {false, true}) {
        for (int32_t x : xs) {
            for (int32_t w : ws) {
                for (uint16_t flags : {uint16_t{0}, DRAW_TRANSLUCENT}) {
                    TestSurface surface(W, H);
                    TestSurface expected(W, H);
                    const TestSurface before(W, H);
                    sprite.drawTarget = surface.Record();
                    if (mirrored)
                        BlitFrameMirrored(sprite, frame, x, 2, w, fh, 200, 0, flags);
                    else
                        BlitFrame(sprite, frame, x, 2, w, fh, 200, 0, flags);
                    // Other positive widths are not compared with a picture; they only have to
                    // keep the row gaps and the hit-test rule below.
                    if (w == fw) {
                        ReferenceBlit(expected, decoded, x, 2, 200, flags, mirrored);
                        EXPECT_EQ(surface.Differences(expected), 0) << x << " mirrored " << mirrored;
                    } else if (w <= 0) {
                        EXPECT_EQ(surface.Differences(before), 0) << x << " width " << w;
                    }
                    // The words between rows never change.
                    for (int32_t row = 0; row < H; ++row)
                        for (int32_t gap = W; gap < W + 3; ++gap)
                            ASSERT_EQ(surface.At(gap, row), before.At(gap, row)) << x << " width " << w;

                    // The bound is computed in 64 bits because W - w overflows int32 for w =
                    // INT32_MIN. With w = 6, x from 0 to 33 counts as inside and x = 34 does not;
                    // outside that range every hit must be 0.
                    const bool inside = 0 <= x && x < int64_t{W} - w;
                    for (int32_t px = 0; px < W; ++px) {
                        // Row 3 is row 1 of a frame placed at y = 2.
                        const int hit = mirrored ? HitTestFrameMirrored(sprite, px, 3, frame, x, 2, w, fh)
                                                 : HitTestFrame(sprite, px, 3, frame, x, 2, w, fh);
                        if (!inside) {
                            ASSERT_EQ(hit, 0) << x << " width " << w << " at " << px;
                        }
                    }
                }
            }
        }
    }
    ReleaseEncodedFrame(frame);
}

// For scaled blits whose right edge lands from two columns short of the surface edge up to it, the
// scaled hit test must report 1 on exactly the pixels the blit changed.
TEST(ExtremeArgumentsTest, ScaledHitTestAgreesWithItsBlitterAtTheSurfaceEdge)
{
    FormatScope format(1);
    constexpr int32_t W = 30, H = 20, fw = 12, fh = 10;
    // A solid frame changes every pixel it covers, so the changed pixels are the blit's whole
    // footprint.
    EncodedFrame* frame = SolidFrame(fw, fh, 0x1234);
    Sprite sprite;
    // The sprite carries the frame's full 12 x 10 size while the calls ask for sw x 8.
    sprite.width = fw;
    sprite.height = fh;
    for (bool mirrored : {false, true}) {
        for (int32_t sw : {fw, 9, 7}) {
            // x = W - sw puts the right edge on column 29; the two smaller x values leave one and
            // then two columns clear.
            for (int32_t x = W - sw - 2; x <= W - sw; ++x) {
                // One background colour, which no drawn pixel has.
                TestSurface surface(W, H);
                for (int32_t py = 0; py < H; ++py)
                    for (int32_t px = 0; px < W; ++px)
                        surface.At(px, py) = 0x0841;
                sprite.drawTarget = surface.Record();
                // The hit test below gets the same corner, size and mirror flag as this blit.
                BlitFrameScaled(sprite, frame, x, 3, sw, 8, 0, 0, 0, mirrored);
                for (int32_t py = 0; py < H; ++py)
                    for (int32_t px = 0; px < W; ++px)
                        ASSERT_EQ(HitTestFrameScaled(sprite, px, py, frame, x, 3, sw, 8, 0, 0, 0, mirrored),
                                  surface.At(px, py) != 0x0841 ? 1 : 0)
                            << "x " << x << " sw " << sw << " mirrored " << mirrored << " at " << px << ", " << py;
            }
        }
    }
    ReleaseEncodedFrame(frame);
}

} // namespace
