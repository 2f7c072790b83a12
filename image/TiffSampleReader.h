#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <tiffio.h>

// The decoded samples of an image's first planes, exactly as libtiff's strip and
// tile reads give them: 16-bit samples in host byte order, no colour conversion.

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using SampleBytes = std::unique_ptr<unsigned char, FreeBytes>;

// Reads plane `plane` of a stripped image into target, `scanline` bytes per row,
// top row first. A strip that decodes short leaves zeros behind. False when a
// strip cannot be read.
bool ReadStripPlane(TIFF* tiff, uint16_t plane, unsigned char* target, tmsize_t scanline, uint32_t height,
                    uint32_t rowsPerStrip);

// Reads planes 0 .. planes - 1 of a stripped or tiled image one after another,
// each height rows of `scanline` bytes (TIFFScanlineSize: one plane's row). The
// caller has checked that scanline is width * pixelBytes. nullptr when a strip
// or tile cannot be read, the tile sizes do not fit, or memory runs out.
SampleBytes ReadSamplePlanes(TIFF* tiff, uint32_t width, uint32_t height, uint16_t planes, tmsize_t scanline,
                             std::size_t pixelBytes);
