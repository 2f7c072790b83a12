#pragma once

#include <cstdint>
#include <string>

// What a sprite import does with a loaded frame, for the frame file targets:
// halves it, then encodes the half-size and the full-size image with both
// encoders, the shadow merged where it is usable. An encoder's refusal must be
// clean; every encoded frame must pass the sprite file reader's frame check.
// Changes image; returns "" or what went wrong.
std::string ImportLike(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height);
