#pragma once

#include <cstdint>

#include "image/EncodedFrame.h"

class Sprite;

// Reads the run header at cursor and moves the cursor past it (not past the
// run's colour words). kind = bits 8-11; for RUN_ALPHA, alpha = the low byte.
// Returns the columns the run covers: its count, or 1 for RUN_ALPHA and kinds
// without meaning. ROW_END is not looked at.
int32_t NextRun(const uint16_t*& cursor, unsigned& kind, unsigned& alpha);

// Draws the sprite's full-size frame (the sprite's width x height) reduced to
// sw x sh with its top-left at (x, y), or mirrored with its first output column at
// x + sw. Nothing is drawn unless the whole target lies inside the drawTarget.
// level is a blendTable level; levels above 15, and alpha levels a >> 3 above
// 15, are taken as 15.
void BlitFrameScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw,
                     int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored);
// The flash effect reduced like BlitFrameScaled.
void BlitFlashScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw,
                     int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored);
