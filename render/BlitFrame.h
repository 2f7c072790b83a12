#pragma once

#include <cstdint>

#include "image/EncodedFrame.h"

class Sprite;

// 1:1 blitters. They draw into the sprite's drawTarget; w and h are the frame's
// size (the sprite's width and height, or both >> 1 for a half-size frame) and h
// must be the height stored in the frame. Frames that cross the surface edge
// are clipped to it; level weighs the drawn colour by level / 32 with
// DRAW_TRANSLUCENT; color is not used.

// A frame that an installed collection of draw-ready forms holds at w x h
// (DrawReadyFrames.h) is drawn through that form, to the same pixels; others
// through a form built at their first draw, within the budget for such forms.

// Frame column j of row i at surface column x + j, row y + i.
void BlitFrame(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h,
               uint16_t level, uint16_t color, uint16_t flags);
// Frame column j of row i at surface column x + w - j, row y + i.
void BlitFrameMirrored(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint16_t level, uint16_t color, uint16_t flags);

// The same draws always from the encoded frame, whatever is installed: what a
// draw-ready form falls back to.
void BlitEncodedFrame(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint16_t level, uint16_t color, uint16_t flags);
void BlitEncodedFrameMirrored(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                              int32_t h, uint16_t level, uint16_t color, uint16_t flags);
