#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/DrawContext.h"
#include "render/Surface.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace render_test {

// The two ways to draw a sprite: its virtual calls through currentSurface and
// displayScales, or the context calls.
enum class CallPath { Virtual, Context };

inline std::string CallPathName(const testing::TestParamInfo<CallPath>& info)
{
    return info.param == CallPath::Virtual ? "Virtual" : "Context";
}

// Draws and hit-tests into a test surface at the given display scales through
// one call path. For the context path the process-wide settings point
// elsewhere (no surface, scales of 3 and 1.5), so a context draw that read
// them would show.
class Painter {
public:
    Painter(CallPath path, TestSurface& surface, double full = 1.0, double half = 0.5)
        : path_(path), savedSurface_(currentSurface), savedScales_(displayScales), scales_{full, half}
    {
        Retarget(surface);
    }
    ~Painter()
    {
        currentSurface = savedSurface_;
        displayScales = savedScales_;
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Retarget(TestSurface& surface)
    {
        if (path_ == CallPath::Virtual) {
            currentSurface = &surface.Record();
            displayScales = &scales_;
        } else {
            currentSurface = nullptr;
            displayScales = &decoyScales_;
            context_.emplace(surface.Record(), scales_);
        }
    }
    bool Virtual() const { return path_ == CallPath::Virtual; }

    void Draw(Sprite& s, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
              uint16_t flags)
    {
        if (Virtual())
            s.Draw(x, y, facing, scale, level, color, flags);
        else
            DrawSprite(*context_, s, x, y, facing, scale, level, color, flags);
    }
    void DirectionalDraw(Sprite& s, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                         uint16_t flags)
    {
        if (Virtual())
            s.DirectionalDraw(x, y, facing, scale, level, color, flags);
        else
            DirectionalDrawSprite(*context_, s, x, y, facing, scale, level, color, flags);
    }
    // The virtual call tests against the surface of the sprite's last draw,
    // the context call against the context's.
    int HitTest(Sprite& s, int32_t px, int32_t py, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                uint16_t color, uint16_t flags)
    {
        return Virtual() ? s.HitTest(px, py, x, y, facing, scale, level, color, flags)
                         : HitTestSprite(*context_, s, px, py, x, y, facing, scale, level, color, flags);
    }
    void DrawShadow(FacedSpriteWshadow& s, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                    uint16_t color, uint16_t flags)
    {
        if (Virtual())
            s.DrawShadow(x, y, facing, scale, level, color, flags);
        else
            DrawSpriteShadow(*context_, s, x, y, facing, scale, level, color, flags);
    }
    void DirectionalDrawShadow(FacedSpriteWshadow& s, int32_t x, int32_t y, int32_t facing, double scale,
                               uint16_t level, uint16_t color, uint16_t flags)
    {
        if (Virtual())
            s.DirectionalDrawShadow(x, y, facing, scale, level, color, flags);
        else
            DirectionalDrawSpriteShadow(*context_, s, x, y, facing, scale, level, color, flags);
    }
    void DrawFlashEffect(FacedSpriteWshadow& s, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                         uint16_t color, uint16_t flags)
    {
        if (Virtual())
            s.DrawFlashEffect(x, y, facing, scale, level, color, flags);
        else
            DrawSpriteFlashEffect(*context_, s, x, y, facing, scale, level, color, flags);
    }

    // A draw or hit test of the calls with parameters of their own (the
    // groups'): `old` through currentSurface, or `withContext` given the context.
    template <typename Old, typename WithContext>
    auto Either(Old old, WithContext withContext)
    {
        return Virtual() ? old() : withContext(*context_);
    }

private:
    CallPath path_;
    SurfaceRecord* savedSurface_;
    DisplayScales* savedScales_;
    DisplayScales scales_;
    DisplayScales decoyScales_{3.0, 1.5};
    std::optional<DrawContext> context_;
};

} // namespace render_test
