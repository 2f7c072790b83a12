#pragma once

#include <cstdint>

#include "image/DrawTarget.h"
#include "image/EncodedFrame.h"
#include "sprite/Sprite.h"

class DrawReadyFrame;

// 1:1 blitters. They draw into target; w and h are the frame's size (the
// sprite's width and height, or both >> 1 for a half-size frame) and h must be
// the height stored in the frame. Frames that cross the surface edge are
// clipped to it; level weighs the drawn colour by level / 32 with
// DRAW_TRANSLUCENT; color is not used.

// A frame that an installed collection of draw-ready forms holds at w x h
// (DrawReadyFrames.h) is drawn through that form, to the same pixels; others
// through a form built at their first draw, within the budget for such forms.

// Frame column j of row i at surface column x + j, row y + i.
void BlitFrame(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h,
               uint16_t level, uint16_t color, uint16_t flags);
// Frame column j of row i at surface column x + w - j, row y + i.
void BlitFrameMirrored(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint16_t level, uint16_t color, uint16_t flags);

// The same draws always from the encoded frame, whatever is installed: what a
// draw-ready form falls back to.
void BlitEncodedFrame(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint16_t level, uint16_t color, uint16_t flags);
void BlitEncodedFrameMirrored(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y,
                              int32_t w, int32_t h, uint16_t level, uint16_t color, uint16_t flags);

// A draw-ready frame drawn at its size: through the form where it covers the
// draw (DrawReadyFrame.h), else from its encoded frame, to the same pixels.
void BlitFrame(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
               uint16_t color, uint16_t flags);
void BlitFrameMirrored(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y,
                       uint16_t level, uint16_t color, uint16_t flags);

// The same draws into the sprite's drawTarget.
inline void BlitFrame(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint16_t level, uint16_t color, uint16_t flags)
{
    BlitFrame(sprite.drawTarget, frame, x, y, w, h, level, color, flags);
}
inline void BlitFrameMirrored(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                              int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    BlitFrameMirrored(sprite.drawTarget, frame, x, y, w, h, level, color, flags);
}
inline void BlitEncodedFrame(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                             int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    BlitEncodedFrame(sprite.drawTarget, frame, x, y, w, h, level, color, flags);
}
inline void BlitEncodedFrameMirrored(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y,
                                     int32_t w, int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    BlitEncodedFrameMirrored(sprite.drawTarget, frame, x, y, w, h, level, color, flags);
}
inline void BlitFrame(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                      uint16_t color, uint16_t flags)
{
    BlitFrame(sprite.drawTarget, frame, x, y, level, color, flags);
}
inline void BlitFrameMirrored(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y,
                              uint16_t level, uint16_t color, uint16_t flags)
{
    BlitFrameMirrored(sprite.drawTarget, frame, x, y, level, color, flags);
}
