#pragma once

#include <cstdint>
#include <string>

#include "common/Result.h"
#include "image/FrameImage.h"

class TiffFileInMemory;

// Both loaders return a source image (see PixelFormat.h) of width * height pixels,
// top row first, allocated with malloc: the caller releases it with free.
// libtiff's warnings are silenced; its error texts still go to standard error
// (or the thread's sink), through handlers of each open file alone.

// Reads a frame file. Every layout of the same pixels gives the same image:
// four interleaved 8-bit samples in strips are copied as stored; RGB, grey and
// palette images with or without alpha in tiles, separate planes or 16-bit samples
// are read sample by sample (16-bit samples rounded to the nearest 8-bit value,
// associated alpha undone); other kinds without alpha go through libtiff's RGBA
// conversion. Anything else (other bit depths with alpha, float samples, more
// than 16 samples a pixel, tiles of more than four times the image's area and
// 256 x 256 pixels) is refused.
// A file that does not open returns nullptr and leaves width and height untouched;
// a file that opens but cannot be read returns nullptr with both set to 65535.
uint32_t* LoadTiffFrame(const char* path, uint16_t& width, uint16_t& height);

// Reads any TIFF through libtiff's RGBA conversion. A file that does not open
// gives nullptr and sizes 0; a failed conversion, or a header refused as above
// (too many samples a pixel, tiles far larger than the image), gives nullptr and the file's sizes.
uint32_t* LoadTiffFrameRGBA(const char* path, uint16_t& width, uint16_t& height);

// LoadTiffFrame for a file known to exist, silent: libtiff prints nothing, and
// a frame that cannot be read gives the reason (libtiff's first error for
// damaged data, or the layout refused).
Result<FrameImage> LoadTiffFrameExplained(const char* path);
// The same for a file already read whole (TiffFileInMemory::ReadWhole); name
// stands for it in libtiff's texts.
Result<FrameImage> LoadTiffFrameExplained(const char* name, TiffFileInMemory& held);
