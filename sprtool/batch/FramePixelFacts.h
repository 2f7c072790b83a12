#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What check tells about a frame file and its pixels beyond what the frame
// loader gives, worded as framesmith words it.

bool IsPngFile(const std::string& path);

// "8 x 6".
std::string SizeText(int width, int height);
// "colour (r, g, b) with alpha a", as framesmith words a pixel.
std::string PixelText(uint32_t pixel);
// The 16-bit colour a source pixel is drawn in, at the program's pixel format.
uint16_t Color565(uint32_t pixel);

// Whether the file keeps an alpha channel; one without it loads as opaque
// pixels. True when that cannot be told: the loader read the file.
bool HasAlphaChannel(const std::string& path);

// The pixels of a PNG as its file holds them, colour kept under alpha 0;
// empty when libpng cannot read it (the loader has said why).
std::vector<uint32_t> RawPngPixels(const std::string& path);

// How many pixels of a frame that shows none hold a colour under alpha 0,
// when they are many (an eighth of the frame) and not all of one colour, the
// mark of an alpha channel lost on export; else 0. A blank canvas of one
// colour is an empty frame as a paint program saves it.
std::size_t ColoursUnderLostAlpha(const uint32_t* pixels, std::size_t count, bool whiteTransparent);

// PNG's own meaning of alpha: a pixel of alpha 0 is clear whatever colour it
// holds, as paint programs leave one there. Pixels of other files are left.
void ClearTransparentPngPixels(const std::string& path, uint32_t* pixels, std::size_t count);
