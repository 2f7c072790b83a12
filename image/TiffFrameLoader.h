#pragma once

#include <cstdint>

// Both loaders return a source image (see PixelFormat.h) of width * height pixels,
// top row first, allocated with malloc: the caller releases it with free.
// libtiff's warnings are silenced; its error texts still go to standard error.

// Reads an RGBA frame file. Four interleaved 8-bit samples in strips are copied
// as stored; any other layout libtiff can read goes through its RGBA conversion.
// A file that does not open returns nullptr and leaves width and height untouched;
// a file that opens but cannot be read returns nullptr with both set to 65535.
uint32_t* LoadTiffFrame(const char* path, uint16_t& width, uint16_t& height);

// Reads any TIFF through libtiff's RGBA conversion. A file that does not open
// gives nullptr and sizes 0; a failed conversion gives nullptr and the file's sizes.
uint32_t* LoadTiffFrameRGBA(const char* path, uint16_t& width, uint16_t& height);
