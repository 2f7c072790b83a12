#pragma once

#include <cstdint>

#include "image/DrawTarget.h"
#include "image/EncodedFrame.h"
#include "sprite/Sprite.h"

// Reads the run header at cursor and moves the cursor past it (not past the
// run's colour words). kind = bits 8-11; for RUN_ALPHA, alpha = the low byte.
// Returns the columns the run covers: its count, or 1 for RUN_ALPHA and kinds
// without meaning. ROW_END is not looked at.
int32_t NextRun(const uint16_t*& cursor, unsigned& kind, unsigned& alpha);

// Draws a full-size frame of w x h (a sprite's width x height) reduced to
// sw x sh with its top-left at (x, y), or mirrored with its first output column at
// x + sw. Nothing is drawn unless the whole of it lies inside target.
// level is a blendTable level; levels above 15, and alpha levels a >> 3 above
// 15, are taken as 15.
void BlitFrameScaled(const SurfaceRecord& target, const EncodedFrame* frame, int32_t w, int32_t h, int32_t x,
                     int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags,
                     bool mirrored);
// The flash effect reduced like BlitFrameScaled.
void BlitFlashScaled(const SurfaceRecord& target, const EncodedFrame* frame, int32_t w, int32_t h, int32_t x,
                     int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags,
                     bool mirrored);

// The same draws of the sprite's full-size frame into its drawTarget.
inline void BlitFrameScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw,
                            int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    BlitFrameScaled(sprite.drawTarget, frame, sprite.width, sprite.height, x, y, sw, sh, level, color, flags,
                    mirrored);
}
inline void BlitFlashScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw,
                            int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    BlitFlashScaled(sprite.drawTarget, frame, sprite.width, sprite.height, x, y, sw, sh, level, color, flags,
                    mirrored);
}
