// Draws and hit tests given values at the ends of their ranges: levels, hot
// points read from files, corners and sizes of direct callers, frame counts
// beyond the frame arrays. Run under the sanitizers, these catch arithmetic
// that overflows and reads past arrays; the assertions pin the results.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "RenderTestSupport.h"
#include "group/ProjectileSpriteGroup.h"
#include "render/BlitFrame.h"
#include "render/BlitScaled.h"
#include "render/HitTestFrame.h"
#include "render/PixelOps.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

using namespace render_test;

namespace {

class SurfaceScope {
public:
    explicit SurfaceScope(TestSurface& surface) : saved_(currentSurface) { currentSurface = &surface.Record(); }
    ~SurfaceScope() { currentSurface = saved_; }

private:
    SurfaceRecord* saved_;
};

// One row of opaque pixels with the given colours.
EncodedFrame* OpaqueRow(const std::vector<uint16_t>& colors)
{
    EncodedFrame* frame = new EncodedFrame[3 + colors.size()];
    frame[0] = 1;
    frame[1] = 0;
    frame[2] = MakeRunHeader(RUN_OPAQUE, static_cast<unsigned>(colors.size()), true);
    for (size_t i = 0; i < colors.size(); ++i)
        frame[3 + i] = colors[i];
    return frame;
}

// The mixing rule on 32-bit integers that wrap, computed in 64 bits.
uint16_t WrappingMix(uint16_t k, uint16_t s, uint32_t t, bool k565)
{
    const int64_t RB = k565 ? 0xF81F : 0x7C1F, G = k565 ? 0x07E0 : 0x03E0;
    const auto component = [t](int64_t sv, int64_t kv, int64_t mask) {
        const auto sum = static_cast<uint32_t>((sv << 5) + (kv - sv) * int64_t{t});
        return static_cast<int64_t>(static_cast<int32_t>(sum) >> 5) & mask;
    };
    const int64_t v = component(s & RB, k & RB, RB) | component(s & G, k & G, 0x07E0);
    return v != 0 ? static_cast<uint16_t>(v) : 1;
}

TEST(ExtremeArgumentsTest, TranslucentLevelsBeyond32WrapLike32BitIntegers)
{
    // 0x0101 over 0x806B at level 65535 is one of the pairs whose signed sum overflows.
    const std::vector<uint16_t> colors = {0x0101, 0x0101, 0xFFFF, 0x0001, 0x8000, 0x7BEF, 0xF81F, 0x07E0};
    const std::vector<uint16_t> under = {0x806B, 0x8487, 0x0000, 0xFFFF, 0x7FFF, 0x858E, 0x07E0, 0xF81F};
    for (int format565 : {1, 0}) {
        FormatScope format(format565);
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
            BlitFrame(sprite, frame, 0, 0, static_cast<int32_t>(colors.size()), 1, static_cast<uint16_t>(level), 0,
                      DRAW_TRANSLUCENT);
            delete[] frame;
            for (size_t i = 0; i < colors.size(); ++i)
                EXPECT_EQ(surface.At(static_cast<int32_t>(i), 0),
                          WrappingMix(colors[i], under[i], level, format565 == 1))
                    << "pixel " << i << " at " << level << " in " << format565;
        }
    }
}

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

    TestSurface surface(8, 4);
    for (size_t i = 0; i < under.size(); ++i)
        surface.At(static_cast<int32_t>(i), 0) = under[i];
    SurfaceScope scope(surface);
    group.Draw(0, 0, 0, 0, 0, 0, 0, 1.0, -1, 0, DRAW_TRANSLUCENT, 0, 0);
    for (size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(surface.At(static_cast<int32_t>(i), 0), WrappingMix(colors[i], under[i], 65535, true)) << i;
}

} // namespace
