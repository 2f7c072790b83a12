#pragma once

#include <cstdint>

#include "image/EncodedFrame.h"

class Sprite;

// Frame-level hit tests against the surface size in the sprite's drawTarget (that
// of its last draw). Each returns 1 when (px, py) falls on an opaque, shadow or
// alpha pixel of the frame placed as the matching blitter places it, else 0.

// A frame that touches or crosses the surface edge is never hit.
int HitTestFrame(const Sprite& sprite, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x, int32_t y,
                 int32_t w, int32_t h);
// Mirrored placement: frame column j at x + w - j.
int HitTestFrameMirrored(const Sprite& sprite, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                         int32_t y, int32_t w, int32_t h);
// The full-size frame walked as BlitFrameScaled draws it at sw x sh; every frame
// column folded into the output pixel at (px, py), in either sampled row, counts.
// level, color and flags are not used.
int HitTestFrameScaled(const Sprite& sprite, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                       int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags,
                       bool mirrored);
