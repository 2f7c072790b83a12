#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

enum class TiffCompression { None, Lzw, Deflate, PackBits };

struct TiffOptions {
    TiffCompression compression = TiffCompression::None;
    uint32_t rowsPerStrip = 0;     // 0: the whole image in one strip
    int samplesPerPixel = 4;       // 4: red, green, blue, alpha; 3: alpha dropped
    int bitsPerSample = 8;         // 8 or 16 (a byte b is stored as b * 257)
    bool separatePlanes = false;   // one plane per sample instead of interleaved
    uint32_t tileSide = 0;         // nonzero: square tiles of this side (a multiple of 16)
    bool palette = false;          // 8-bit palette image (at most 256 colours, alpha dropped)
    bool unknownTag = false;       // add a tag libtiff does not know, so reading it warns
};

// Writes a little-endian TIFF from 4 bytes per pixel (red, green, blue, alpha),
// top row first. Fails the current test (and writes nothing) on a libtiff error.
void WriteTiffRGBA(const std::filesystem::path& path, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>& rgba, const TiffOptions& options = {});

// Source pixels (red in the low byte) as the byte list WriteTiffRGBA takes.
std::vector<uint8_t> PixelBytes(const std::vector<uint32_t>& pixels);

// Edits of a file written by WriteTiffRGBA.
// Points strip `strip` past the end of the file, so it cannot be read.
void DamageTiffStrip(const std::filesystem::path& path, unsigned strip);
// Rewrites the value of a single-valued SHORT or LONG tag in place, for values
// libtiff will not write (a RowsPerStrip of 0, an unknown PhotometricInterpretation).
void SetTiffTagValue(const std::filesystem::path& path, uint16_t tag, uint32_t value);
void SetTiffRowsPerStrip(const std::filesystem::path& path, uint32_t rowsPerStrip);
// Turns the RowsPerStrip entry into one of a tag nobody knows, so the tag is missing.
void RemoveTiffRowsPerStrip(const std::filesystem::path& path);

} // namespace testing_support
