#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads PNG frame files into the source image a TIFF frame gives (see
// PixelFormat.h): every colour type, bit depth and interlacing, 16-bit samples
// reduced as (v + 128) / 257, colours as stored (gamma and colour profiles do
// not change them), except that a pixel whose alpha comes out as 0 is clear
// black whatever colour it held. libpng's warnings are silenced; its errors
// become reasons.

enum class PngFrameStatus {
    Loaded,
    Missing,    // there is no such file
    Unreadable, // there is, but it does not give a frame: see reason
};

struct PngFrame {
    PngFrameStatus status = PngFrameStatus::Missing;
    uint32_t* pixels = nullptr; // Loaded: width * height pixels, top row first, released with free
    uint16_t width = 0;
    uint16_t height = 0;
    // Unreadable: why, e.g. "damaged PNG data: IDAT: CRC error" (libpng's words
    // after the colon) or "not a PNG file: it is a text file".
    std::string reason;
};

// Decodes a PNG held in memory; never Missing.
PngFrame DecodePngFrame(const unsigned char* bytes, std::size_t size);

// Reads the file whole with one read, then decodes it.
PngFrame LoadPngFrame(const char* path);
