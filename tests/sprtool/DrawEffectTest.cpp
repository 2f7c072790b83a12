/*
 * Checks that ProbeActionFrame and ApplyEffect redo the library's own drawing. Each frame is
 * probed once into layers of per-pixel effects, and applying the layers in order over a random
 * ground must give, pixel for pixel, what Draw (and DrawShadow for a shadowed faced sprite) writes
 * over the same ground. The global currentSurface is set only around the library draw, and
 * displayScales only for the test's length. Each frame is checked at every direction, both sizes
 * and several flag and level pairs.
 */
#include <gtest/gtest.h>

#include <random>

#include "SprtoolTestSupport.h"
#include "group/EffectSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "render/Surface.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "sprtool/inspect/DrawEffect.h"
#include "support/PixelFormatGuard.h"

namespace {

using sprtool_test::ConvertedExamples;

struct DrawCase {
    uint16_t flags;
    uint16_t level;
};

// What the library itself draws over ground: Draw, then DrawShadow for a
// sprite that keeps its shadows apart.
std::vector<uint16_t> DrawnOver(std::vector<uint16_t> ground, int32_t width, int32_t height, Sprite& sprite,
                                int32_t direction, bool half, const DrawCase& draw)
{
    // ground arrives by value, so the caller's pixels stay untouched and the drawn copy is
    // returned.
    SurfaceRecord surface;
    surface.pixels = ground.data();
    surface.width = width;
    surface.height = height;
    // The pitch is in bytes, 2 for each 16-bit pixel.
    surface.pitch = width * 2;
    currentSurface = &surface;
    const double scale = half ? 0.5 : 1.0;
    sprite.Draw(width / 2, height / 2, direction, scale, draw.level, 0, draw.flags);
    // Type 2 is handled as the shadowed faced sprite, whose shadow needs its own call after the
    // sprite is drawn.
    if (sprite.GetSpriteType() == 2)
        static_cast<FacedSpriteWshadow&>(sprite).DrawShadow(width / 2, height / 2, direction, scale, draw.level, 0,
                                                            draw.flags);
    // Resetting the global keeps anything else from drawing into this local surface once it is
    // gone.
    currentSurface = nullptr;
    return ground;
}

// Every frame of the sprite, probed once, redone over grounds of random
// pixels (0 among them) must come out as the library draws it over them.
void ExpectEffectsRedoDraws(Sprite& sprite, const std::string& name)
{
    // A fixed seed makes the grounds the same on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    const int32_t width = 3 * sprite.GetWidth(), height = 3 * sprite.GetHeight();
    const DrawCase draws[] = {{DRAW_ALPHA_EDGES, 32}, {0, 32}, {DRAW_ALPHA_EDGES | DRAW_TRANSLUCENT, 17},
                              {DRAW_ALPHA_EDGES | DRAW_TRANSLUCENT, 4}};
    // Sprites of any type but 0 are checked in all eight directions, the others only at 0 and 6.
    const bool faced = sprite.GetSpriteType() != 0;
    for (int32_t direction : faced ? std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int32_t>{0, 6}) {
        for (bool half : {false, true}) {
            for (uint16_t frame = 0; frame < sprite.GetNumFrames(); ++frame) {
                for (const DrawCase& draw : draws) {
                    const auto layers = ProbeActionFrame(sprite, frame, width / 2, height / 2, direction, half, width,
                                                         height, draw.level, draw.flags);
                    for (int ground = 0; ground < 2; ++ground) {
                        std::vector<uint16_t> pixels(static_cast<std::size_t>(width) * height);
                        for (uint16_t& pixel : pixels)
                            pixel = random() % 8 == 0 ? 0 : static_cast<uint16_t>(random());
                        const std::vector<uint16_t> expected =
                            DrawnOver(pixels, width, height, sprite, direction, half, draw);
                        // Layers are applied in their order, each taking the previous result as
                        // its ground.
                        for (const auto& layer : layers) {
                            for (std::size_t i = 0; i < pixels.size(); ++i)
                                pixels[i] = ApplyEffect(layer[i], pixels[i]);
                        }
                        int wrong = 0;
                        for (std::size_t i = 0; i < pixels.size(); ++i)
                            wrong += pixels[i] != expected[i];
                        ASSERT_EQ(wrong, 0) << name << " direction " << direction << (half ? " half" : " full")
                                            << " frame " << frame << " flags " << draw.flags << " level " << draw.level;
                    }
                }
            }
        }
    }
}

TEST(DrawEffect, RedoesTheLibraryDrawOverAnyGround)
{
    PixelFormatGuard format(1);
    // displayScales points at this local, so it must be reset to null before scales goes out of
    // scope at the test's end.
    DisplayScales scales{1.0, 0.5};
    displayScales = &scales;
    const auto dir = ConvertedExamples().Path();

    UnitSpriteGroup unit(1);
    ASSERT_TRUE(unit.LoadFull((dir / "gu03.spr").c_str()));
    for (int action = 0; action < UnitSpriteGroup::kActionCount; ++action)
        ExpectEffectsRedoDraws(*unit.GetSprite(action), "unit action " + std::to_string(action));
    ProjectileSpriteGroup projectile(2);
    ASSERT_TRUE(projectile.LoadFull((dir / "gp05.spr").c_str()));
    ExpectEffectsRedoDraws(*projectile.GetSprite(0), "projectile");
    EffectSpriteGroup effect(3);
    ASSERT_TRUE(effect.LoadFull((dir / "gx02.spr").c_str()));
    ExpectEffectsRedoDraws(*effect.GetSprite(0), "effect");
    ExpectEffectsRedoDraws(*effect.GetSprite(1), "flash");
    displayScales = nullptr;
}

} // namespace
