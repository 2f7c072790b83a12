// Sprites drawn on two threads at once, each with a context of its own: into
// two tiles of one surface, and into two surfaces (and one sprite by both
// threads), while a third thread releases and reloads another group and draws
// it. Built with ThreadSanitizer too (FRAMESMITH_TSAN): the draws share the
// forms built on first draw, and the reloads make those forms forget frames
// meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "group/Anim.h"
#include "group/GoodSpriteGroup.h"
#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"
#include "render/DrawContext.h"
#include "render/DrawReadyFrames.h"
#include "sprite/FacedSprite.h"
#include "sprite/Sprite.h"
#include "support/PixelFormatGuard.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDraws = 1000;
constexpr int32_t kSide = 48;

// A figure of w x h: opaque inside, an anti-aliased rim, a shadow below and
// transparent around, its colours shifted by seed.
EncodedFrame* Figure(int32_t w, int32_t h, uint32_t seed)
{
    std::vector<uint32_t> image(static_cast<std::size_t>(w) * h, 0);
    const double cx = w / 2.0, cy = h / 2.5, r = w / 3.0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
            uint32_t& pixel = image[static_cast<std::size_t>(y) * w + x];
            const uint32_t red = (seed * 53 + static_cast<uint32_t>(x) * 5) & 0xFF;
            const uint32_t green = (seed * 29 + static_cast<uint32_t>(y) * 7) & 0xFF;
            if (d < (r - 2) * (r - 2))
                pixel = Rgba(red, green, 90, 255);
            else if (d < r * r)
                pixel = Rgba(red, green, 200, 60 + static_cast<uint32_t>(x * 13 % 180));
            else if (y > h * 3 / 4 && x > w / 4 && x < w * 3 / 4)
                pixel = Rgba(255, 0, 255, 255);
        }
    return EncodeFrame(image.data(), nullptr, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

Sprite* PlainSprite(uint32_t seed)
{
    auto* sprite = new Sprite();
    sprite->width = kSide;
    sprite->height = kSide;
    sprite->hotPoint = POINT{kSide / 2, kSide - 4};
    sprite->numFrames = 3;
    sprite->AllocFrameArrays();
    for (uint16_t f = 0; f < 3; ++f) {
        sprite->SetFrame(f, Figure(kSide, kSide, seed + f));
        sprite->SetHalfFrame(f, Figure(kSide / 2, kSide / 2, seed + f));
    }
    return sprite;
}

std::unique_ptr<FacedSprite> FacedFigure(uint32_t seed)
{
    auto held = std::make_unique<FacedSprite>();
    FacedSprite& sprite = *held;
    sprite.width = kSide;
    sprite.height = kSide;
    sprite.numFrames = 2;
    sprite.AllocFrameArrays();
    for (uint16_t facing = 0; facing < kStoredFacings; ++facing) {
        sprite.SetHotPoint(facing, kSide / 2 + facing, kSide - 6);
        for (uint16_t f = 0; f < 2; ++f) {
            sprite.SetFacingFrame(facing, f, Figure(kSide, kSide, seed + facing * 7 + f));
            sprite.SetFacingHalfFrame(facing, f, Figure(kSide / 2, kSide / 2, seed + facing * 7 + f));
        }
    }
    return held;
}

// The i-th of a thread's draws: positions over the surface (some crossing its
// edges), every facing, full, half and other scales, and the flags a scene
// uses. The sprite's current frame is chosen by i unless it is shared.
void DrawNth(const DrawContext& context, Sprite& sprite, int i, bool shared = false)
{
    const SurfaceRecord& target = context.Target();
    const int32_t x = (i * 37) % (target.width + 40) - 20, y = (i * 23) % (target.height + 40) - 20;
    const double scales[] = {1.0, 1.0, 0.5, 0.75};
    const uint16_t flags[] = {0, DRAW_ALPHA_EDGES, DRAW_TRANSLUCENT | DRAW_ALPHA_EDGES, DRAW_ALPHA_EDGES};
    if (!shared)
        sprite.currentFrame = static_cast<uint16_t>(i % sprite.numFrames);
    if (i % 5 == 4)
        DirectionalDrawSprite(context, sprite, x, y, i % 8, scales[i % 4], 20, 0, flags[i / 4 % 4]);
    else
        DrawSprite(context, sprite, x, y, i % 8, scales[i % 4], 20, 0, flags[i / 4 % 4]);
}

// A GoodSpriteGroup file of a plain figure, for the reloading thread.
fs::path SavedGroup(const fs::path& folder)
{
    GoodSpriteGroup group(5);
    group.SetSprite(0, PlainSprite(200));
    group.SetAnim(0, new Anim());
    const fs::path path = folder / "reloaded.spr";
    EXPECT_TRUE(group.Save(path.c_str()));
    return path;
}

// While `running`, loads the group again and again (each load releases the
// frames of the one before) and draws it into a surface of its own.
int ReloadAndDraw(const fs::path& path, const std::atomic<bool>& running)
{
    GoodSpriteGroup group(5);
    std::vector<uint16_t> pixels(100 * 100);
    const DrawContext context(SurfaceRecord{0, pixels.data(), 100, 100, 200});
    int loads = 0;
    do {
        if (!group.LoadFull(path.c_str()))
            return -1;
        ++loads;
        for (int i = 0; i < 6; ++i)
            DrawNth(context, *group.GetSprite(0), i);
    } while (running.load());
    return loads;
}

// Runs `one` and `other` on two threads started at once, while a third
// reloads the group saved at `saved` and draws it; the loads it made.
int WhileAGroupReloads(const fs::path& saved, const std::function<void()>& one, const std::function<void()>& other)
{
    std::atomic<bool> running{true};
    int loads = 0;
    std::latch start(3);
    std::thread reloader([&] {
        start.arrive_and_wait();
        loads = ReloadAndDraw(saved, running);
    });
    std::thread first([&] {
        start.arrive_and_wait();
        one();
    });
    std::thread second([&] {
        start.arrive_and_wait();
        other();
    });
    first.join();
    second.join();
    running = false;
    reloader.join();
    return loads;
}

struct Surfaces {
    std::vector<uint16_t> shared;        // two tiles, left and right
    std::vector<uint16_t> first, second; // two surfaces
};

Surfaces Blank()
{
    Surfaces s;
    s.shared.assign(2 * kSide * 4 * kSide * 3, 0x1234);
    s.first.assign(kSide * 2 * kSide * 2, 0x4321);
    s.second.assign(kSide * 2 * kSide * 2, 0x4321);
    return s;
}

// Thread t's draws: the first 1,000 into its tile of the shared surface, the
// next 1,000 into its own surface; then a sprite both threads draw, whose
// forms' mirrored colours and edge offsets the first draws make, at the
// pitches of the tile and of the surface.
void DrawAll(Surfaces& s, int t, Sprite& sprite, Sprite& common)
{
    const SurfaceRecord whole{0, s.shared.data(), 2 * kSide * 4, kSide * 3, 2 * kSide * 4 * 2};
    const DrawContext tile(SurfaceTile(whole, t * kSide * 4, 0, kSide * 4, kSide * 3));
    for (int i = 0; i < kDraws; ++i)
        DrawNth(tile, sprite, i);
    std::vector<uint16_t>& own = t == 0 ? s.first : s.second;
    const DrawContext separate(SurfaceRecord{0, own.data(), kSide * 2, kSide * 2, kSide * 2 * 2});
    for (int i = 0; i < kDraws; ++i)
        DrawNth(separate, sprite, i + t);
    for (int i = 0; i < 200; ++i) {
        DrawNth(tile, common, i, true);
        DrawNth(separate, common, i + 1, true);
    }
}

TEST(ConcurrentDraw, TwoThreadsDrawTilesAndSurfacesWhileAThirdReloadsAGroup)
{
    InitPixelTables();
    PixelFormatGuard format(1);
    testing_support::TempDir dir;
    const fs::path saved = SavedGroup(dir.Path());
    std::unique_ptr<FacedSprite> faced = FacedFigure(1);
    std::unique_ptr<Sprite> plain(PlainSprite(100));
    std::unique_ptr<FacedSprite> common = FacedFigure(300);

    // The reference on this thread alone, with no forms held yet.
    SetFirstDrawFormBudget(0);
    Surfaces reference = Blank();
    DrawAll(reference, 0, *faced, *common);
    DrawAll(reference, 1, *plain, *common);
    SetFirstDrawFormBudget(kDefaultFirstDrawFormBudget);

    Surfaces drawn = Blank();
    const int loads = WhileAGroupReloads(
        saved,
        [&] {
            DrawAll(drawn, 0, *faced, *common);
        },
        [&] {
            DrawAll(drawn, 1, *plain, *common);
        });
    EXPECT_GT(loads, 0);
    EXPECT_GT(FirstDrawFormCount(), 0u) << "the draws went through forms built on first draw";
    EXPECT_TRUE(drawn.shared == reference.shared) << "tiles of one surface";
    EXPECT_TRUE(drawn.first == reference.first) << "first surface";
    EXPECT_TRUE(drawn.second == reference.second) << "second surface";
    EXPECT_FALSE(reference.shared == Blank().shared);
}

// Two threads draw the same sprites, never drawn before, in the same order
// and at once, so that they reach each frame's first draw together and race
// to build its form, while a third releases and reloads another group. Each
// sprite keeps its one frame current: the threads change nothing in them.
TEST(ConcurrentDraw, TwoThreadsBuildTheSameFormsAtOnce)
{
    InitPixelTables();
    PixelFormatGuard format(1);
    testing_support::TempDir dir;
    const fs::path saved = SavedGroup(dir.Path());
    constexpr int kSprites = 12;
    std::vector<std::unique_ptr<Sprite>> sprites;
    for (int s = 0; s < kSprites; ++s) {
        sprites.emplace_back(PlainSprite(500 + 10 * s));
        sprites.back()->numFrames = 1;
    }
    // Wholly inside the surface at 1:1, as a form is built for such draws only.
    const auto drawEach = [&](std::vector<uint16_t>& pixels) {
        const DrawContext context(SurfaceRecord{0, pixels.data(), 3 * kSide, 3 * kSide, 6 * kSide});
        for (int round = 0; round < 40; ++round)
            for (const std::unique_ptr<Sprite>& sprite : sprites) {
                const uint16_t flags = round % 2 == 0 ? DRAW_ALPHA_EDGES : DRAW_TRANSLUCENT;
                const int32_t x = kSide + round % 9 * 4, y = 2 * kSide + round % 7 * 3;
                DrawSprite(context, *sprite, x, y, round % 8, round % 3 == 2 ? 0.5 : 1.0, 20, 0, flags);
            }
    };
    const std::vector<uint16_t> blank(9 * kSide * kSide, 0x2345);

    SetFirstDrawFormBudget(0); // the reference without forms, which also lets go of any held
    std::vector<uint16_t> reference = blank;
    drawEach(reference);
    SetFirstDrawFormBudget(kDefaultFirstDrawFormBudget);

    std::vector<uint16_t> first = blank, second = blank;
    const int loads = WhileAGroupReloads(
        saved,
        [&] {
            drawEach(first);
        },
        [&] {
            drawEach(second);
        });
    EXPECT_GT(loads, 0);
    // One form for each sprite's full and half frame: built once, whichever thread came first.
    EXPECT_EQ(FirstDrawFormCount(), 2u * kSprites);
    EXPECT_TRUE(first == reference);
    EXPECT_TRUE(second == reference);
    EXPECT_FALSE(reference == blank);
}

} // namespace
