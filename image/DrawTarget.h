#pragma once

#include <cstdint>

// What a sprite keeps of the surface it draws to, and the flags every draw
// takes. Below the sprites, so that a sprite can hold its draw target without
// knowing the blitters (render/Surface.h has the program's settings).

// Where every draw goes: one 16-bit surface described by the program that draws.
// The pixel at column px, row py is the word at pixels + py * pitch + 2 * px.
struct SurfaceRecord {
    uint32_t surface = 0;        // carried along for the program's own use, never drawn through
    uint16_t* pixels = nullptr;  // column 0, row 0
    int32_t width = 0;           // W, in pixels
    int32_t height = 0;          // H, in pixels
    int32_t pitch = 0;           // bytes from the start of one row to the next
};

// Draw flags, given with every draw.
inline constexpr uint16_t DRAW_ALPHA_EDGES = 0x01;
inline constexpr uint16_t DRAW_TRANSLUCENT = 0x02;
inline constexpr uint16_t DRAW_EDGE_COLOR = 0x04;
inline constexpr uint16_t DRAW_SMOOTH = 0x08;
inline constexpr uint16_t DRAW_SMOOTH4 = 0x10;
inline constexpr uint16_t DRAW_FLASH = 0x20;
inline constexpr uint16_t DRAW_DARKEN = 0x40;
inline constexpr uint16_t DRAW_GREY = 0x80;
