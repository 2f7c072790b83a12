#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "render/DrawContext.h"

// What one draw of the sprite library does to each pixel of a cell, found by
// letting the library draw over chosen grounds. Every blitter the tools use
// leaves a pixel alone, replaces it, or mixes a colour into it at a level
// t/32 (a shadow pixel halves the ground, which is a mix of black at 16/32),
// so the effect lets a viewer redo the same draw over any ground exactly.
struct PixelEffect {
    enum Kind : uint8_t { Untouched, Replace, Mix };
    Kind kind = Untouched;
    uint8_t level = 0;   // Mix: 0 to 31
    uint16_t colour = 0; // 5:6:5
};

// draw(context, flags, level) must draw into the context, a canvas of width x
// height. flags and level are those the real draw uses.
std::vector<PixelEffect> ProbeDrawEffect(
    int32_t width, int32_t height, uint16_t flags, uint16_t level,
    const std::function<void(const DrawContext& context, uint16_t flags, uint16_t level)>& draw);

// The library's mix of colour over ground at level t/32 (0 becomes 1).
uint16_t MixColour(uint16_t colour, uint16_t ground, unsigned level);
uint16_t ApplyEffect(const PixelEffect& effect, uint16_t ground);

// The effect as 8-bit RGBA for a page to read back exactly: RGB the colour
// widened as SpriteCanvas::ToRgb8 widens it; A 0 untouched, 255 replaced,
// 8 * level + 1 mixed.
void AppendEffectRgba(const PixelEffect& effect, std::vector<uint8_t>& rgba);

// For a picture without ground: premultiplied colours turned into plain RGBA,
// alpha level/32 for mixed pixels. `over` is drawn after `under`.
void AppendTransparentRgba(const PixelEffect& under, const PixelEffect* over, std::vector<uint8_t>& rgba);

class Sprite;

// The effects of DrawActionFrame for one frame drawn with its hot point at
// (hotX, hotY) in a cell of width x height: one layer for the sprite's Draw
// and, for a sprite that keeps its shadows apart, a second for DrawShadow.
std::vector<std::vector<PixelEffect>> ProbeActionFrame(Sprite& sprite, uint16_t frame, int32_t hotX, int32_t hotY,
                                                       int32_t direction, bool half, int32_t width, int32_t height,
                                                       uint16_t level, uint16_t flags);
