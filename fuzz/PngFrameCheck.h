#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds bytes to the PNG frame loader, then halves and encodes what loads, the
// image standing in for its own shadow, as a sprite import does. A refusal
// must give a reason and no pixels; a loaded frame must have pixels and sides.
// Returns "" or what went wrong.
std::string CheckPngFrame(const uint8_t* data, std::size_t size);

// Small PNGs of every colour type and bit depth, plain and interlaced, with
// tRNS and with chunks that do not change the pixels.
void WritePngFrameSeeds(const char* directory);
