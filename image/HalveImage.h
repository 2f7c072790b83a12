#pragma once

#include <cstddef>
#include <cstdint>

// Builds a (width / 2) x (height / 2) source image into out (malloc, the caller
// frees it) and returns it: each pixel the AveragePixels of a 2 x 2 block when
// average is set, else the block's top-left pixel. Never returns nullptr: an
// allocation that fails goes to the program's new-handler or throws
// std::bad_alloc (MallocOrThrow).
uint32_t* HalveImage(const uint32_t* image, uint16_t width, uint16_t height, uint32_t*& out, bool average);

// One row of a halved image: halfWidth pixels from the source rows top and
// bottom (bottom is only read when average is set).
void HalveRow(const uint32_t* top, const uint32_t* bottom, std::size_t halfWidth, uint32_t* out, bool average);

// Byte-wise ceiling mean of four pixels, keeping shadow pixels shadow pixels and
// never yielding a pixel of alpha 0 with a colour other than 0.
uint32_t AveragePixels(uint32_t pixel0, uint32_t pixel1, uint32_t pixel2, uint32_t pixel3);
