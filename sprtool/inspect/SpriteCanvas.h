#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/DrawContext.h"
#include "render/Surface.h"
#include "script/Point.h"

class Sprite;
class Anim;

// What frames are drawn over: a checkerboard of 8-pixel squares (so alpha
// edges and shadows show) or one plain colour. Colours are 5:6:5.
struct Ground {
    static constexpr int kSquare = 8;
    static constexpr uint16_t kLight = 0xCE79; // #CECFCE
    static constexpr uint16_t kDark = 0x9CD3;  // #9C9A9C

    bool checker = true;
    uint16_t colour = 0;

    // "checker" or six hex digits RRGGBB; throws UsageError otherwise.
    static Ground Parse(const std::string& text);
    // The ground at canvas pixel (x, y); the checkerboard starts light at (0, 0).
    uint16_t At(int32_t x, int32_t y) const;
    std::string Describe() const;
};

// A 16-bit drawing surface in the library's pixel format, drawn into through
// the contexts of its rectangles.
class SpriteCanvas {
public:
    SpriteCanvas(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void FillGround(const Ground& ground);
    // A context drawing into the rectangle, so draws are clipped to it.
    DrawContext Target(int32_t x, int32_t y, int32_t width, int32_t height);
    uint16_t Pixel(int32_t x, int32_t y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Rows of 8-bit red, green, blue (and alpha 255 when withAlpha), the 5-
    // and 6-bit components widened by repeating their top bits.
    std::vector<uint8_t> ToRgb8(bool withAlpha) const;

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint16_t> pixels_;
};

// Where frames of one sprite land in a cell: a cell of cellWidth x cellHeight
// with the hot point at (hotX, hotY) holds every frame of every direction,
// mirrored ones included, with a margin around it.
struct CellGeometry {
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    // Hot points far outside their frames would make a cell too large to draw.
    bool tooLarge = false;
};

// Cell for the sprite at scale 1.0 or 0.5 (half); anim widens it by the range
// of its move deltas when given.
CellGeometry CellFor(const Sprite& sprite, bool half, const Anim* anim = nullptr);

// The move delta of an animation step (steps wrap like Anim::FrameAt), halved
// for half-size drawing.
POINT ScaledDelta(const Anim& anim, uint32_t step, bool half);

// "up", "up-right", ... for directions 0 to 7.
const char* DirectionName(int32_t direction);
