#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/Result.h"
#include "image/FrameImage.h"

// Reads PNG frame files into the source image a TIFF frame gives (see
// PixelFormat.h): every colour type, bit depth and interlacing, 16-bit samples
// reduced as (v + 128) / 257, colours as stored (gamma and colour profiles do
// not change them), except that a pixel whose alpha comes out as 0 is clear
// black whatever colour it held. libpng's warnings are silenced; its errors
// become reasons.

// Decodes a PNG held in memory, or gives why it cannot, e.g. "damaged PNG
// data: IDAT: CRC error" (libpng's words after the colon) or "not a PNG file:
// it is a text file".
Result<FrameImage> DecodePngFrame(const unsigned char* bytes, std::size_t size);

// Reads the file whole with one read, then decodes it. No image, and no
// failure, when there is no such file.
Result<std::optional<FrameImage>> LoadPngFrame(const char* path);
