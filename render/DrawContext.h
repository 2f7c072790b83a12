#pragma once

#include <cstdint>

#include "image/DrawTarget.h"
#include "render/Surface.h"

class Sprite;
class FacedSpriteWshadow;

// Where a draw goes, passed to it instead of read from currentSurface: the
// target surface and the scales at which stored frames are drawn 1:1. Draws
// with different contexts may run on different threads at once, also into
// disjoint tiles of one pixel buffer (SurfaceTile). The pixel format and the
// installed draw-ready forms stay program-wide: set them before any thread
// draws. The pixel format is not the target's alone to choose: every frame
// holds its colours in the format in force when it was imported or loaded,
// and a draw copies them to the surface as they are, so a surface of another
// format would need a copy of every frame in its format.
class DrawContext {
public:
    // The display scales are copied from displayScales (its defaults when null).
    explicit DrawContext(const SurfaceRecord& target);
    DrawContext(const SurfaceRecord& target, const DisplayScales& scales);

    const SurfaceRecord& Target() const { return target_; }
    const DisplayScales& Scales() const { return scales_; }

private:
    SurfaceRecord target_;
    DisplayScales scales_;
};

// The part of whole from column left, row top, width x height pixels, cut to
// whole: the same buffer and pitch, so tiles that do not overlap can be drawn
// on different threads.
SurfaceRecord SurfaceTile(const SurfaceRecord& whole, int32_t left, int32_t top, int32_t width, int32_t height);

// The sprites' draws into context's target, as the virtual calls of the
// sprite's class (plain, faced or shadowed) draw into currentSurface. They
// leave the sprite untouched (its drawTarget included), so threads may draw
// one sprite into different contexts at once.
void DrawSprite(const DrawContext& context, const Sprite& sprite, int32_t x, int32_t y, int32_t facing, double scale,
                uint16_t level, uint16_t color, uint16_t flags);
void DirectionalDrawSprite(const DrawContext& context, const Sprite& sprite, int32_t x, int32_t y, int32_t facing,
                           double scale, uint16_t level, uint16_t color, uint16_t flags);
// Hit tests against context's surface size.
int HitTestSprite(const DrawContext& context, const Sprite& sprite, int32_t px, int32_t py, int32_t x, int32_t y,
                  int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags);

// A shadowed sprite's shadow and flash draws.
void DrawSpriteShadow(const DrawContext& context, const FacedSpriteWshadow& sprite, int32_t x, int32_t y,
                      int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags);
void DirectionalDrawSpriteShadow(const DrawContext& context, const FacedSpriteWshadow& sprite, int32_t x, int32_t y,
                                 int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags);
void DrawSpriteFlashEffect(const DrawContext& context, const FacedSpriteWshadow& sprite, int32_t x, int32_t y,
                           int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags);

// Points currentSurface at a surface for the life of the object and then
// restores it, for code that must draw through the virtual calls.
class ScopedDrawTarget {
public:
    explicit ScopedDrawTarget(SurfaceRecord& surface) : saved_(currentSurface) { currentSurface = &surface; }
    ~ScopedDrawTarget() { currentSurface = saved_; }
    ScopedDrawTarget(const ScopedDrawTarget&) = delete;
    ScopedDrawTarget& operator=(const ScopedDrawTarget&) = delete;

private:
    SurfaceRecord* saved_;
};
