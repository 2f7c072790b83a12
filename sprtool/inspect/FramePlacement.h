#pragma once

#include <cstdint>

class Sprite;

// The rectangle a frame covers when the library draws it with its hot point
// at (hotX, hotY): a mirrored frame covers the columns one to the right of
// where an unmirrored one starts (the mirrored blitter's placement).
struct FrameRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
FrameRect DrawnFrameRect(const Sprite& sprite, int32_t direction, bool half, int32_t hotX, int32_t hotY);

// Whether the file holds no frame for this direction's stored facing and
// frame number at that size (a frame image that framesmith could not find).
bool IsFrameMissing(const Sprite& sprite, int32_t direction, uint16_t frame, bool half);
