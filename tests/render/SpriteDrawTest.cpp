#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "CallPaths.h"
#include "RenderTestSupport.h"
#include "render/BlitFlash.h"
#include "render/BlitScaled.h"
#include "render/HitTestFrame.h"
#include "render/PixelOps.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "support/RunProgram.h"

using namespace render_test;

namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint32_t kRedPixel = Rgba(255, 0, 0, 255);
using Points = std::vector<std::pair<int32_t, int32_t>>;

// Every test draws through the virtual calls and through the context calls,
// to the same pixels and hit results.
class SpriteDrawTest : public testing::TestWithParam<CallPath> {};

// A plain sprite of 64 x 32, hot point (10, 20), whose frames mark the hot point.
void MakeMarkedSprite(Sprite& sprite)
{
    sprite.width = 64;
    sprite.height = 32;
    sprite.hotPoint = POINT{10, 20};
    sprite.numFrames = 1;
    sprite.AllocFrameArrays();
    sprite.SetFrame(0, Marker(64, 32, 10, 20));
    sprite.SetHalfFrame(0, Marker(32, 16, 5, 10));
}

TEST_P(SpriteDrawTest, PlainSpritePlacesTheHotPointByDirectionAndRule)
{
    FormatScope format(1);
    Sprite sprite;
    MakeMarkedSprite(sprite);
    const int32_t x = 100, y = 60;
    // Where the hot point's pixel lands: Draw mirrors 5 to 7 with the hot point
    // measured from the right edge; DirectionalDraw also mirrors 0 and 4, but
    // with the unmirrored offset, so the pixel lands w - 2 * hx to the right.
    for (double scale : {1.0, 0.5}) {
        const int32_t w = scale == 1.0 ? 64 : 32, hx = scale == 1.0 ? 10 : 5;
        for (int32_t direction = 0; direction < 8; ++direction) {
            const bool shifted = direction == 0 || direction == 4;
            {
                TestSurface surface(200, 120);
                const TestSurface before(200, 120);
                Painter settings(GetParam(), surface);
                settings.Draw(sprite, x, y, direction, scale, 32, 0, 0);
                EXPECT_EQ(surface.Changed(before), (Points{{x, y}})) << "Draw " << direction << " at " << scale;
                EXPECT_EQ(surface.At(x, y), kRed);
            }
            {
                TestSurface surface(200, 120);
                const TestSurface before(200, 120);
                Painter settings(GetParam(), surface);
                settings.DirectionalDraw(sprite, x, y, direction, scale, 32, 0, 0);
                EXPECT_EQ(surface.Changed(before), (Points{{shifted ? x + w - 2 * hx : x, y}}))
                    << "DirectionalDraw " << direction << " at " << scale;
            }
        }
    }
    if (GetParam() == CallPath::Virtual) {
        // The draw target is the surface record as it was at the draw.
        EXPECT_EQ(sprite.drawTarget.surface, 0x5EEDu);
        EXPECT_EQ(sprite.drawTarget.width, 200);
    } else {
        EXPECT_EQ(sprite.drawTarget.width, 0) << "context draws leave the sprite untouched";
    }
}

TEST_P(SpriteDrawTest, FacedSpriteUsesEachFacingsFramesAndHotPoint)
{
    FormatScope format(1);
    FacedSprite sprite;
    sprite.width = 40;
    sprite.height = 30;
    sprite.numFrames = 2;
    sprite.currentFrame = 1;
    sprite.AllocFrameArrays();
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        sprite.hotPoints[f] = POINT{3 + 5 * f, 4 + 2 * f};
        sprite.SetFacingFrame(f, 0, Marker(40, 30, 0, 0)); // frame 0 is never drawn
        sprite.SetFacingFrame(f, 1, Marker(40, 30, 3 + 5 * f, 4 + 2 * f));
        sprite.SetFacingHalfFrame(f, 1, Marker(20, 15, (3 + 5 * f) / 2, (4 + 2 * f) / 2));
    }
    const int32_t x = 90, y = 50;
    for (int32_t direction = 0; direction < 8; ++direction) {
        const int32_t f = direction <= 4 ? direction : 8 - direction;
        const int32_t hx = 3 + 5 * f;
        {
            TestSurface surface(200, 120);
            const TestSurface before(200, 120);
            Painter settings(GetParam(), surface);
            settings.Draw(sprite, x, y, direction, 1.0, 32, 0, DRAW_FLASH); // DRAW_FLASH is not tested here
            EXPECT_EQ(surface.Changed(before), (Points{{x, y}})) << "Draw " << direction;
            EXPECT_EQ(surface.At(x, y), kRed);
        }
        {
            // The corner is x - hx in every direction; 0, 4 and 5 to 7 are mirrored.
            TestSurface surface(200, 120);
            const TestSurface before(200, 120);
            Painter settings(GetParam(), surface);
            settings.DirectionalDraw(sprite, x, y, direction, 1.0, 32, 0, 0);
            const bool mirrored = !(direction >= 1 && direction <= 3);
            EXPECT_EQ(surface.Changed(before), (Points{{mirrored ? x - hx + 40 - hx : x, y}}))
                << "DirectionalDraw " << direction;
        }
    }
    // Half scale: the half-size frames, with the offsets computed at scale 0.5.
    TestSurface surface(200, 120);
    const TestSurface before(200, 120);
    Painter settings(GetParam(), surface);
    settings.Draw(sprite, x, y, 2, 0.5, 32, 0, 0);
    EXPECT_EQ(surface.Changed(before), (Points{{x - 6 + 6, y - 4 + 4}}));
    // Directional at 5 and half scale: offset w - trunc(0.5 * (w - hx)) = 40 - 11, the
    // half frame mirrored, so the hot column 9 lands at x - 29 + 20 - 9.
    TestSurface directional(200, 120);
    settings.Retarget(directional);
    settings.DirectionalDraw(sprite, x, y, 5, 0.5, 32, 0, 0);
    EXPECT_EQ(directional.Changed(before), (Points{{x - 18, y}}));
}

TEST_P(SpriteDrawTest, DirectionalDrawsNeedTheWholeFrameOnTheSurfaceWhileDrawClips)
{
    FormatScope format(1);
    Sprite sprite;
    MakeMarkedSprite(sprite);
    struct Case {
        int32_t x, y;
        bool directionalDraws;
    };
    // The frame's corner is (x - 10, y - 20); the surface is 100 x 50.
    const Case cases[] = {{10, 20, true}, {9, 20, false},  {10, 19, false},
                          {46, 38, true}, {47, 20, false}, {46, 39, false}};
    for (const Case& c : cases) {
        TestSurface drawn(100, 50), directional(100, 50);
        const TestSurface before(100, 50);
        Painter settings(GetParam(), drawn);
        settings.Draw(sprite, c.x, c.y, 2, 1.0, 32, 0, 0);
        EXPECT_EQ(drawn.Changed(before), (Points{{c.x, c.y}})) << c.x << "," << c.y;
        settings.Retarget(directional);
        settings.DirectionalDraw(sprite, c.x, c.y, 2, 1.0, 32, 0, 0);
        EXPECT_EQ(directional.Differences(before) == 1, c.directionalDraws) << c.x << "," << c.y;
    }
}

// Scales other than the two reference scales draw the full-size frame scaled;
// DRAW_FLASH switches a plain sprite's Draw to the flash blitters.
TEST_P(SpriteDrawTest, ScaleAndFlashFlagChooseTheBlitter)
{
    FormatScope format(1);
    std::mt19937 random(3);
    Sprite sprite;
    sprite.width = 20;
    sprite.height = 16;
    sprite.hotPoint = POINT{7, 9};
    sprite.numFrames = 1;
    sprite.AllocFrameArrays();
    sprite.SetFrame(0, Encode(RandomImage(random, 20, 16)).release());
    sprite.SetHalfFrame(0, Encode(RandomImage(random, 10, 8)).release());
    const int32_t x = 40, y = 30;
    struct Case {
        double scale;
        int32_t direction;
        uint16_t flags;
    };
    const Case cases[] = {{0.75, 2, 0},
                          {0.75, 6, DRAW_SMOOTH},
                          {1.5, 1, 0},
                          {1.0, 2, DRAW_FLASH},
                          {1.0, 6, DRAW_FLASH | DRAW_EDGE_COLOR},
                          {0.5, 2, DRAW_FLASH},
                          {0.75, 6, DRAW_FLASH}};
    for (const Case& c : cases) {
        TestSurface viaSprite(100, 80), direct(100, 80);
        Painter settings(GetParam(), viaSprite);
        settings.Draw(sprite, x, y, c.direction, c.scale, 9, 0x1234, c.flags);
        Sprite target;
        target.width = 20;
        target.height = 16;
        target.drawTarget = direct.Record();
        const bool mirrored = c.direction > 4;
        const int32_t left = x - (mirrored ? static_cast<int32_t>(c.scale * 13) : static_cast<int32_t>(c.scale * 7));
        const int32_t top = y - static_cast<int32_t>(c.scale * 9);
        const int32_t sw = static_cast<int32_t>(c.scale * 20), sh = static_cast<int32_t>(c.scale * 16);
        if (c.flags & DRAW_FLASH) {
            if (c.scale == 1.0 && mirrored)
                BlitFlashMirrored(target, sprite.frames[0], left, top, 20, 16, 9, 0x1234, c.flags);
            else if (c.scale == 1.0)
                BlitFlash(target, sprite.frames[0], left, top, 20, 16);
            else if (c.scale == 0.5)
                BlitFlash(target, sprite.halfFrames[0], left, top, 10, 8);
            else
                BlitFlashScaled(target, sprite.frames[0], left, top, sw, sh, 9, 0x1234, c.flags, mirrored);
        } else {
            BlitFrameScaled(target, sprite.frames[0], left, top, sw, sh, 9, 0x1234, c.flags, mirrored);
        }
        EXPECT_EQ(viaSprite.Differences(direct), 0) << c.scale << " direction " << c.direction << " flags " << c.flags;
        EXPECT_GT(viaSprite.Differences(TestSurface(100, 80)), 0);
    }
}

// A FacedSpriteWshadow with image frames of facings 0 and 3 only, each marking
// its hot point, and shadow frames of facing 0.
void MakeShadowSprite(FacedSpriteWshadow& sprite)
{
    sprite.width = 30;
    sprite.height = 20;
    sprite.numFrames = 1;
    sprite.AllocFrameArrays();
    for (uint16_t f = 0; f < kStoredFacings; ++f)
        sprite.hotPoints[f] = POINT{4 + 3 * f, 5 + f};
    sprite.SetFacingFrame(0, 0, Marker(30, 20, 4, 5));
    sprite.SetFacingHalfFrame(0, 0, Marker(15, 10, 2, 2));
    sprite.SetFacingFrame(3, 0, Marker(30, 20, 13, 8));
    sprite.SetFacingHalfFrame(3, 0, Marker(15, 10, 6, 4));
    SourceImage shadow = ClearImage(30, 20);
    shadow.At(4, 5) = Rgba(255, 0, 255, 255);
    sprite.SetFacingShadow(0, 0, Encode(shadow).release());
}

TEST_P(SpriteDrawTest, ShadowSpriteFallsBackToFacingZeroAtTheWantedFacingsCorner)
{
    FormatScope format(1);
    FacedSpriteWshadow sprite;
    MakeShadowSprite(sprite);
    const int32_t x = 60, y = 40;
    struct Case {
        const char* what;
        int32_t direction;
        bool directional;
        int32_t expectedX, expectedY;
        double scale = 1.0;
    };
    const Case cases[] = {
        // Facing 3 exists: lands on (x, y); mirrored at 5 with the offset w - hx.
        {"Draw 3", 3, false, x, y},
        {"Draw 5", 5, false, x - (30 - 13) + 30 - 13, y},
        // Facing 2 is absent: facing 0 at facing 2's corner (x - 10, y - 7), unmirrored by
        // Draw, mirrored by DirectionalDraw.
        {"Draw 2", 2, false, x - 10 + 4, y - 7 + 5},
        {"DirectionalDraw 2", 2, true, x - 10 + 30 - 4, y - 7 + 5},
        // Facing 6 shows stored facing 2: absent, so facing 0 at the corner x - (w - hx).
        {"Draw 6", 6, false, x - (30 - 10) + 4, y - 7 + 5},
        {"DirectionalDraw 1", 1, true, x - 7 + 30 - 4, y - 6 + 5},
        // At half scale the mirrored offset is w - trunc(0.5 * hx) = 24, whatever the
        // frame's half width: the half frame's hot column 6 lands at x - 24 + 15 - 6.
        {"Draw 5 at half scale", 5, false, x - 15, y, 0.5},
    };
    for (const Case& c : cases) {
        TestSurface surface(150, 100);
        const TestSurface before(150, 100);
        Painter settings(GetParam(), surface);
        if (c.directional)
            settings.DirectionalDraw(sprite, x, y, c.direction, c.scale, 32, 0, 0);
        else
            settings.Draw(sprite, x, y, c.direction, c.scale, 32, 0, 0);
        EXPECT_EQ(surface.Changed(before), (Points{{c.expectedX, c.expectedY}})) << c.what;
    }
    // The shadow frames of facing 0 darken the surface where the marker would be.
    TestSurface surface(150, 100);
    const TestSurface before(150, 100);
    Painter settings(GetParam(), surface);
    settings.DrawShadow(sprite, x, y, 0, 1.0, 32, 0, 0);
    EXPECT_EQ(surface.Changed(before), (Points{{x, y}}));
    EXPECT_EQ(surface.At(x, y), DarkenPixel(before.At(x, y)));
}

TEST_P(SpriteDrawTest, ShadowSpriteUsesFixedScalesAndFlashBlittersForTheFlashEffect)
{
    FormatScope format(1);
    FacedSpriteWshadow sprite;
    MakeShadowSprite(sprite);
    {
        // Half scale means the half-size frames whatever the display settings say.
        TestSurface surface(150, 100);
        const TestSurface before(150, 100);
        Painter settings(GetParam(), surface, 2.0, 0.25);
        settings.Draw(sprite, 60, 40, 0, 0.5, 32, 0, 0);
        EXPECT_EQ(surface.Changed(before), (Points{{60, 40}}));
    }
    {
        // A marker with blue bits, which the flash adds to the surface.
        SourceImage blue = ClearImage(30, 20);
        blue.At(4, 5) = Rgba(0, 0, 80, 255);
        sprite.SetFacingFrame(0, 0, Encode(blue).release()); // releases the frame it replaces
        TestSurface viaSprite(150, 100), direct(150, 100);
        Painter settings(GetParam(), viaSprite);
        settings.DrawFlashEffect(sprite, 60, 40, 0, 1.0, 32, 0, 0);
        Sprite target;
        target.drawTarget = direct.Record();
        BlitFlash(target, sprite.facingFrames[0][0], 56, 35, 30, 20);
        EXPECT_EQ(viaSprite.Differences(direct), 0);
        EXPECT_EQ(viaSprite.Differences(TestSurface(150, 100)), 1);
    }
    {
        // The whole frame must lie on the surface.
        TestSurface surface(150, 100);
        const TestSurface before(150, 100);
        Painter settings(GetParam(), surface);
        settings.Draw(sprite, 3, 40, 0, 1.0, 32, 0, 0);
        EXPECT_EQ(surface.Differences(before), 0);
    }
}

TEST_P(SpriteDrawTest, ShadowSpriteWithoutFacingZeroReportsAndDrawsNothing)
{
    FormatScope format(1);
    const CallPath path = GetParam();
    const testing_support::RunResult run = testing_support::RunInChild([path] {
        FacedSpriteWshadow sprite;
        sprite.width = 30;
        sprite.height = 20;
        sprite.numFrames = 1;
        sprite.AllocFrameArrays();
        TestSurface surface(150, 100);
        const TestSurface before(150, 100);
        Painter settings(path, surface);
        settings.Draw(sprite, 60, 40, 2, 1.0, 32, 0, 0);
        settings.DirectionalDraw(sprite, 60, 40, 2, 1.0, 32, 0, 0);
        settings.DrawFlashEffect(sprite, 60, 40, 2, 1.0, 32, 0, 0);
        settings.DrawShadow(sprite, 60, 40, 2, 1.0, 32, 0, 0);
        settings.DirectionalDrawShadow(sprite, 60, 40, 2, 1.0, 32, 0, 0);
        // Arrays never made, and shadows switched off.
        FacedSpriteWshadow empty;
        settings.DrawShadow(empty, 60, 40, 1, 1.0, 32, 0, 0);
        FacedSpriteWshadow noShadows;
        MakeShadowSprite(noShadows);
        noShadows.hasShadows = 0;
        settings.DrawShadow(noShadows, 60, 40, 0, 1.0, 32, 0, 0);
        std::printf("changed %d\n", surface.Differences(before));
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "ERR: FacedSpriteWshadowbase sprite facing is missing or invalid for Draw\n"
              "ERR: FacedSpriteWshadowbase sprite facing is missing or invalid for Directional Draw\n"
              "ERR: FacedSpriteWshadowbase sprite facing is missing or invalid Draw Flash Effect\n"
              "changed 0\n");
}

TEST_P(SpriteDrawTest, HitTestFindsDrawnPixelsAtEveryScale)
{
    FormatScope format(1);
    // Hot point (0, 0); row 1 holds an opaque, a shadow, an alpha and a transparent pixel.
    SourceImage image = ClearImage(8, 6);
    image.At(2, 1) = kRedPixel;
    image.At(3, 1) = Rgba(255, 0, 255, 255);
    image.At(4, 1) = Rgba(40, 40, 40, 100);
    SourceImage half = ClearImage(4, 3);
    half.At(1, 1) = kRedPixel;
    Sprite sprite;
    sprite.width = 8;
    sprite.height = 6;
    sprite.numFrames = 1;
    sprite.AllocFrameArrays();
    sprite.SetFrame(0, Encode(image).release());
    sprite.SetHalfFrame(0, Encode(half).release());

    if (GetParam() == CallPath::Virtual) {
        EXPECT_EQ(sprite.HitTest(12, 11, 10, 10, 0, 1.0, 0, 0, 0), 0) << "never drawn: a surface of zeros";
    }

    TestSurface surface(40, 30);
    Painter settings(GetParam(), surface);
    settings.Draw(sprite, 10, 10, 0, 1.0, 32, 0, 0);
    struct Case {
        int32_t px, py, direction;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {12, 11, 0, 1.0, 1},
        {13, 11, 0, 1.0, 1},
        {14, 11, 0, 1.0, 1},
        {15, 11, 0, 1.0, 0},
        {11, 11, 0, 1.0, 0},
        // Mirrored: frame column j at x - (w - 0) + w - j = x - j.
        {8, 11, 6, 1.0, 1},
        {6, 11, 6, 1.0, 1},
        {5, 11, 6, 1.0, 0},
        {11, 11, 0, 0.5, 1},
        {12, 11, 0, 0.5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.HitTest(sprite, c.px, c.py, 10, 10, c.direction, c.scale, 0, 0, 0), c.expected)
            << c.px << "," << c.py << " direction " << c.direction << " scale " << c.scale;
    // Other scales: the scaled walk of the full-size frame.
    for (int32_t py = 8; py < 18; ++py)
        for (int32_t px = 8; px < 18; ++px)
            EXPECT_EQ(settings.HitTest(sprite, px, py, 10, 10, 0, 0.75, 0, 0, 0),
                      HitTestFrameScaled(sprite, px, py, sprite.frames[0], 10, 10, 6, 4, 0, 0, 0, false));
    // A frame touching the surface edge is never hit.
    EXPECT_EQ(settings.HitTest(sprite, 34, 11, 32, 10, 0, 1.0, 0, 0, 0), 0);
    EXPECT_EQ(settings.HitTest(sprite, 33, 11, 31, 10, 0, 1.0, 0, 0, 0), 1);

    // The shadow sprite's hit test looks at frame arrays it never fills.
    FacedSpriteWshadow shadowSprite;
    MakeShadowSprite(shadowSprite);
    settings.Draw(shadowSprite, 60, 40, 0, 1.0, 32, 0, 0);
    EXPECT_EQ(settings.HitTest(shadowSprite, 60, 40, 60, 40, 0, 1.0, 0, 0, 0), 0);
}

TEST_P(SpriteDrawTest, AbsentFramesAndFacingsDrawNothingAndAreNeverHit)
{
    FormatScope format(1);
    TestSurface surface(100, 80);
    const TestSurface before(100, 80);
    Painter settings(GetParam(), surface);

    Sprite sprite;
    MakeMarkedSprite(sprite);
    sprite.currentFrame = 1; // beyond numFrames
    Sprite noArrays;
    noArrays.width = 64;
    noArrays.height = 32;
    FacedSprite faced;
    faced.width = 10;
    faced.height = 10;
    faced.numFrames = 1;
    FacedSprite facedEmptyEntries;
    facedEmptyEntries.width = 10;
    facedEmptyEntries.height = 10;
    facedEmptyEntries.numFrames = 1;
    facedEmptyEntries.AllocFrameArrays();
    for (double scale : {1.0, 0.5, 0.75})
        for (int32_t direction : {0, 2, 6}) {
            for (Sprite* s : std::initializer_list<Sprite*>{&sprite, &noArrays, &faced, &facedEmptyEntries}) {
                settings.Draw(*s, 50, 40, direction, scale, 32, 0, DRAW_FLASH);
                settings.DirectionalDraw(*s, 50, 40, direction, scale, 32, 0, 0);
                EXPECT_EQ(settings.HitTest(*s, 50, 40, 50, 40, direction, scale, 0, 0, 0), 0);
            }
        }
    // Directions outside 0 to 7 never index past the five stored facings.
    settings.Draw(faced, 50, 40, 9, 1.0, 32, 0, 0);
    settings.DirectionalDraw(facedEmptyEntries, 50, 40, -1, 1.0, 32, 0, 0);
    EXPECT_EQ(surface.Differences(before), 0);

    // Without a current surface every virtual draw sees an empty one.
    currentSurface = nullptr;
    sprite.currentFrame = 0;
    sprite.Draw(50, 40, 0, 1.0, 32, 0, 0);
    EXPECT_EQ(sprite.drawTarget.width, 0);
    EXPECT_EQ(surface.Differences(before), 0);
    // A context of an empty surface draws nothing either.
    DrawSprite(DrawContext(SurfaceRecord{}), sprite, 50, 40, 0, 1.0, 32, 0, 0);
    EXPECT_EQ(surface.Differences(before), 0);
}

INSTANTIATE_TEST_SUITE_P(CallPaths, SpriteDrawTest, testing::Values(CallPath::Virtual, CallPath::Context),
                         CallPathName);

} // namespace
