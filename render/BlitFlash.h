#pragma once

#include <cstdint>

#include "image/DrawTarget.h"
#include "image/EncodedFrame.h"
#include "sprite/Sprite.h"

// 1:1 effect blitters into target. None of them clips: a frame
// that does not lie wholly inside the surface is not drawn. Levels are
// blendTable levels (above 15 taken as 15).

// The frame's colours as light: the low five bits of each colour word are added
// to every component of the surface. Not mirrored.
void BlitFlash(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h);
// The frame's colours brightened by the surface's low five bits, mirrored
// (frame column j at x + w - j).
void BlitFlashMirrored(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint16_t level, uint16_t color, uint16_t flags);
// One eighth of the frame's colours, upside down and squeezed to half height,
// directly below the frame's rectangle; rows that would fall below the surface
// are left out. level, color and flags are not used.
void BlitReflection(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                    int32_t h, uint16_t level, uint16_t color, uint16_t flags);

// The same draws into the sprite's drawTarget.
inline void BlitFlash(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h)
{
    BlitFlash(sprite.drawTarget, frame, x, y, w, h);
}
inline void BlitFlashMirrored(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                              int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    BlitFlashMirrored(sprite.drawTarget, frame, x, y, w, h, level, color, flags);
}
inline void BlitReflection(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                           int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    BlitReflection(sprite.drawTarget, frame, x, y, w, h, level, color, flags);
}
