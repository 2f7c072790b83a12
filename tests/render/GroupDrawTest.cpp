/*
 * Checks that each sprite group picks the right sprite and frame for its arguments, whether drawn
 * through its own Draw call or through DrawGroup with a DrawContext, and hit-tested the same two
 * ways. MarkedSprite builds plain sprites whose frames each set one pixel. DrawnBy runs one draw
 * on a fresh 40 x 20 surface through a Painter and returns the pixels that changed. With the hot
 * point at (0, 0), frame column c drawn at (kX, kY) appears at (kX + c, kY), so each expected
 * point encodes the chosen sprite and frame. Every test runs once per CallPath.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "CallPaths.h"
#include "RenderTestSupport.h"
#include "group/CitySpriteGroup.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "render/GroupDraw.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

// The groups' draws through their own calls and through the context calls
// draw, and hit-test, the sprite and frame each chooses: every frame marks a
// column of its own, so the one pixel a draw changes tells which it was.
class GroupDrawTest : public testing::TestWithParam<CallPath> {};

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Frame size shared by every marked sprite; mirrored draws map column j to kWidth - j, so this
// width fixes the mirrored columns expected below.
constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 4;
// Where every draw is placed; with hot point (0, 0), frame column c lands at (kX + c, kY).
constexpr int32_t kX = 2;
constexpr int32_t kY = 3;

// A plain sprite, hot point (0, 0), whose frame f marks column mark + f of row 0.
Sprite* MarkedSprite(int32_t mark, uint16_t frames)
{
    auto* sprite = new Sprite;
    sprite->width = kWidth;
    sprite->height = kHeight;
    sprite->numFrames = frames;
    sprite->AllocFrameArrays();
    // Each frame gets a column of its own, mark + f; the tests pick marks so that no two frames
    // within one group share a column.
    for (uint16_t f = 0; f < frames; ++f)
        sprite->SetFrame(f, Marker(kWidth, kHeight, mark + f, 0));
    return sprite;
}

// What a draw at (kX, kY) changed on a fresh surface.
template <typename Draw>
Points DrawnBy(CallPath path, Draw draw)
{
    // A new surface and blank copy per call, so the result holds only this draw's pixels, whatever
    // earlier cases drew.
    TestSurface surface(40, 20);
    const TestSurface before(40, 20);
    Painter painter(path, surface);
    draw(painter);
    return surface.Changed(before);
}

TEST_P(GroupDrawTest, UnitDrawsAndHitTestsWhatItShows)
{
    FormatScope format(1);
    UnitSpriteGroup group(1);
    group.SetSprite(UnitSpriteGroup::ACTION_MOVE, MarkedSprite(0, 3));
    group.SetSprite(UnitSpriteGroup::ACTION_IDLE, MarkedSprite(4, 3));
    group.SetSprite(UnitSpriteGroup::ACTION_VICTORY, MarkedSprite(8, 2));
    struct Case {
        const char* what;
        int32_t action;
        uint16_t frame;
        int32_t forceMove;
        int32_t directional;
        std::optional<int32_t> column; // of the changed pixel
    };
    // Move marks columns 0 to 2, Idle 4 to 6 and Victory 8 and 9, so the column names the sprite
    // and frame: Idle frame 1 gives 4 + 1 = 5, and mirrored Victory frame 1 gives 16 - 9 = 7.
    const Case cases[] = {
        {"Move's frame", UnitSpriteGroup::ACTION_MOVE, 2, 0, 0, 2},
        {"Idle's frame", UnitSpriteGroup::ACTION_IDLE, 1, 0, 0, 5},
        {"a frame Idle lacks shows its first", UnitSpriteGroup::ACTION_IDLE, 3, 0, 0, 4},
        {"a missing Attack shows Move from its first frame", UnitSpriteGroup::ACTION_ATTACK, 2, 0, 0, 0},
        {"forced Move", UnitSpriteGroup::ACTION_VICTORY, 1, 1, 0, 0},
        {"action -2 is Move", -2, 1, 0, 0, 1},
        {"a missing Work shows nothing", UnitSpriteGroup::ACTION_WORK, 0, 0, 0, std::nullopt},
        {"directional: facing 0 mirrored, column j to w - j", UnitSpriteGroup::ACTION_VICTORY, 1, 0, 1, kWidth - 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::pair<int, int>> hits;
        const Points drawn = DrawnBy(GetParam(), [&](Painter& painter) {
            painter.Either(
                [&] {
                    group.Draw(c.action, c.frame, kX, kY, 0, 1.0, 32, 0, 0, c.forceMove, c.directional);
                },
                [&](const DrawContext& context) {
                    DrawGroup(context, group, c.action, c.frame, kX, kY, 0, 1.0, 32, 0, 0, c.forceMove, c.directional);
                });
            // Hit tests are checked only for unmirrored draws that showed a pixel.
            if (c.directional != 0 || !c.column)
                return;
            // The hit tests follow the draw: the old call tests against the surface it drew on.
            const auto hitAt = [&](int32_t px) {
                return painter.Either(
                    [&] {
                        return group.HitTest(px, kY, c.action, c.frame, kX, kY, 0, 1.0, 32, 0, 0, c.forceMove);
                    },
                    [&](const DrawContext& context) {
                        return HitTestGroup(context, group, px, kY, c.action, c.frame, kX, kY, 0, 1.0, 32, 0, 0,
                                            c.forceMove);
                    });
            };
            // The marked column must hit, and the column to its right, which the draw left alone,
            // must miss.
            hits = std::make_pair(hitAt(kX + *c.column), hitAt(kX + *c.column + 1));
        });
        // Each case changes exactly one pixel, or none when column is empty.
        EXPECT_EQ(drawn, (c.column ? Points{{kX + *c.column, kY}} : Points{}));
        if (hits) {
            EXPECT_EQ(hits->first, 1);
            EXPECT_EQ(hits->second, 0);
        }
    }
}

TEST_P(GroupDrawTest, GoodEffectAndCityDrawTheirChosenFrame)
{
    FormatScope format(1);
    GoodSpriteGroup good(5);
    good.SetSprite(0, MarkedSprite(0, 3));
    EffectSpriteGroup effect(3);
    effect.SetSprite(EffectSpriteGroup::kEffect, MarkedSprite(0, 2));
    effect.SetSprite(1, MarkedSprite(4, 2));
    CitySpriteGroup city(4);
    // Only slot 2 of the four city slots holds a sprite, and its single frame marks column 6.
    city.sprites[2] = MarkedSprite(6, 1);

    const auto drawGood = [&](uint16_t frame) {
        return DrawnBy(GetParam(), [&](Painter& painter) {
            painter.Either(
                [&] {
                    good.Draw(0, frame, kX, kY, 0, 1.0, 32, 0, 0);
                },
                [&](const DrawContext& c) {
                    DrawGroup(c, good, 0, frame, kX, kY, 0, 1.0, 32, 0, 0);
                });
        });
    };
    EXPECT_EQ(drawGood(1), (Points{{kX + 1, kY}}));
    // The good's sprite has frames 0 to 2, so frame 3 falls back to frame 0 at column 0.
    EXPECT_EQ(drawGood(3), (Points{{kX, kY}})) << "a frame the sprite lacks shows its first";

    const auto drawEffect = [&](int32_t index, uint16_t frame) {
        return DrawnBy(GetParam(), [&](Painter& painter) {
            painter.Either(
                [&] {
                    effect.Draw(index, frame, kX, kY, 30, 15, 0, 1.0, 32, 0, 0);
                },
                [&](const DrawContext& c) {
                    DrawGroup(c, effect, index, frame, kX, kY, 30, 15, 0, 1.0, 32, 0, 0);
                });
        });
    };
    // Sprite 0 marks columns 0 and 1, so frame 1 shows at kX + 1.
    EXPECT_EQ(drawEffect(0, 1), (Points{{kX + 1, kY}}));
    EXPECT_EQ(drawEffect(1, 1), Points{}) << "the flash is never drawn";
    EXPECT_EQ(effect.GetSprite(1)->currentFrame, 1) << "but its frame is set";
    // Unlike the good group, the effect group shows nothing for a missing frame rather than frame
    // 0, yet it still stores 5 as the current frame.
    EXPECT_EQ(drawEffect(0, 5), Points{}) << "a frame the sprite lacks shows nothing";
    EXPECT_EQ(effect.GetSprite(0)->currentFrame, 5);

    // Slot 2 draws its column 6; slot 3 is empty and 9 lies past the group's four slots, and both
    // draw nothing.
    for (const auto& [current, expected] :
         {std::make_pair(2, Points{{kX + 6, kY}}), std::make_pair(3, Points{}), std::make_pair(9, Points{})}) {
        city.currentSprite = current;
        EXPECT_EQ(DrawnBy(GetParam(),
                          [&](Painter& painter) {
                              painter.Either(
                                  [&] {
                                      city.Draw(kX, kY, 0, 1.0, 32, 0, 0);
                                  },
                                  [&](const DrawContext& c) {
                                      DrawGroup(c, city, kX, kY, 0, 1.0, 32, 0, 0);
                                  });
                          }),
                  expected)
            << "city entry " << current;
    }
}

TEST_P(GroupDrawTest, ProjectileDrawsItsImageThenItsShadow)
{
    FormatScope format(1);
    auto* sprite = new FacedSpriteWshadow;
    sprite->width = kWidth;
    sprite->height = kHeight;
    sprite->numFrames = 2;
    sprite->AllocFrameArrays();
    sprite->SetHasShadows(1);
    // For frame f the image marks column f of row 0 and the shadow sets one magenta pixel at
    // column f of row 1, so one changed point comes from each.
    for (uint16_t f = 0; f < 2; ++f) {
        sprite->SetFacingFrame(0, f, Marker(kWidth, kHeight, f, 0));
        SourceImage shadow = ClearImage(kWidth, kHeight);
        shadow.At(f, 1) = Rgba(255, 0, 255, 255);
        sprite->SetFacingShadow(0, f, Encode(shadow).release());
    }
    ProjectileSpriteGroup group(2);
    group.SetSprite(0, sprite);
    const int32_t shadowX = 20, shadowY = 10;
    for (const int32_t directional : {0, 1}) {
        const Points drawn = DrawnBy(GetParam(), [&](Painter& painter) {
            painter.Either(
                [&] {
                    group.Draw(0, 1, kX, kY, shadowX, shadowY, 0, 1.0, 32, 0, 0, 0, directional);
                },
                [&](const DrawContext& c) {
                    DrawGroup(c, group, 0, 1, kX, kY, shadowX, shadowY, 0, 1.0, 32, 0, 0, 0, directional);
                });
        });
        // The directional draws mirror facing 0, column j to w - j.
        const int32_t column = directional != 0 ? kWidth - 1 : 1;
        // Frame 1 gives column 1 both at (kX, kY) and at the shadow's corner, one row lower for
        // the shadow; directional draws mirror it to 16 - 1 = 15.
        EXPECT_EQ(drawn, (Points{{kX + column, kY}, {shadowX + column, shadowY + 1}})) << directional;
    }
}

INSTANTIATE_TEST_SUITE_P(CallPaths, GroupDrawTest, testing::Values(CallPath::Virtual, CallPath::Context), CallPathName);

} // namespace
