#pragma once

#include <cstdint>

#include "image/DrawTarget.h"
#include "image/EncodedFrame.h"
#include "sprite/Sprite.h"

// Frame-level hit tests against the surface size in target (for a sprite, its
// drawTarget: that of its last draw). Each returns 1 when (px, py) falls on an opaque, shadow or
// alpha pixel of the frame placed as the matching blitter places it, else 0.

// A frame that touches or crosses the surface edge is never hit.
int HitTestFrame(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                 int32_t y, int32_t w, int32_t h);
// Mirrored placement: frame column j at x + w - j.
int HitTestFrameMirrored(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame,
                         int32_t x, int32_t y, int32_t w, int32_t h);
// The full-size frame of w x h walked as BlitFrameScaled draws it at sw x sh;
// every frame column folded into the output pixel at (px, py), in either
// sampled row, counts. level, color and flags are not used.
int HitTestFrameScaled(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame, int32_t w,
                       int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color,
                       uint16_t flags, bool mirrored);

// The same tests against the sprite's drawTarget, the scaled one of its full-size frame.
inline int HitTestFrame(const Sprite& sprite, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                        int32_t y, int32_t w, int32_t h)
{
    return HitTestFrame(sprite.drawTarget, px, py, frame, x, y, w, h);
}
inline int HitTestFrameMirrored(const Sprite& sprite, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                                int32_t y, int32_t w, int32_t h)
{
    return HitTestFrameMirrored(sprite.drawTarget, px, py, frame, x, y, w, h);
}
inline int HitTestFrameScaled(const Sprite& sprite, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                              int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags,
                              bool mirrored)
{
    return HitTestFrameScaled(sprite.drawTarget, px, py, frame, sprite.width, sprite.height, x, y, sw, sh, level,
                              color, flags, mirrored);
}
