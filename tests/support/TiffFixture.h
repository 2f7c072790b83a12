#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace testing_support {

enum class TiffCompression { None, Lzw, Deflate, PackBits };
enum class TiffColourModel { Rgb, Grey, Palette };
enum class TiffAlpha { Unassociated, Associated, Unspecified, None };

struct TiffOptions {
    TiffCompression compression = TiffCompression::None;
    bool predictor = false;    // horizontal differencing (with Lzw or Deflate)
    uint32_t rowsPerStrip = 0; // 0: the whole image in one strip
    // Grey stores the red byte; Palette an 8-bit index into a map of the image's
    // colours (at most 256).
    TiffColourModel colour = TiffColourModel::Rgb;
    // Associated: colours stored multiplied by alpha, rounded; Unspecified: an extra
    // sample not marked as alpha; None: alpha dropped.
    TiffAlpha alpha = TiffAlpha::Unassociated;
    int bitsPerSample = 8;         // 8 or 16 (a byte b is stored as b * 257)
    int sampleFormat = 1;          // 1 unsigned; 2 signed or 3 floating point: same bytes, retagged
    bool roundingNoise = false;    // 16-bit samples off b * 257 by up to 128 either way
    bool eightBitColorMap = false; // palette entries 0..255, as old writers stored them
    bool separatePlanes = false;   // one plane per sample instead of interleaved
    uint32_t tileSide = 0;         // nonzero: square tiles of this side (a multiple of 16)
    bool bigEndian = false;        // the edits below need little-endian files
    bool unknownTag = false;       // add a tag libtiff does not know, so reading it warns
    int extraMasks = 0;            // further samples after alpha, marked unspecified, all 0
};

// Writes a TIFF from 4 bytes per pixel (red, green, blue, alpha),
// top row first. Fails the current test (and writes nothing) on a libtiff error.
void WriteTiffRGBA(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                   const TiffOptions& options = {});

// Writes an RGBA TIFF of 8-bit or 16-bit samples exactly as given (red, green,
// blue, alpha per pixel, top row first), alpha marked associated or not.
void WriteTiffSamples(const std::filesystem::path& path, uint32_t width, uint32_t height, int bitsPerSample,
                      bool associatedAlpha, const std::vector<uint16_t>& samples);

// Owns an image a frame loader returned (malloc'd).
struct FreeLoadedImage {
    void operator()(uint32_t* image) const { std::free(image); }
};
using LoadedImage = std::unique_ptr<uint32_t, FreeLoadedImage>;

// Source pixels (red in the low byte) as the byte list WriteTiffRGBA takes.
std::vector<uint8_t> PixelBytes(const std::vector<uint32_t>& pixels);

// Edits of a file written by WriteTiffRGBA.
// Points strip `strip` (tile, in a tiled file) past the end of the file, so it cannot be read.
void DamageTiffStrip(const std::filesystem::path& path, unsigned strip);
// Rewrites the value of a single-valued SHORT or LONG tag in place, for values
// libtiff will not write (a RowsPerStrip of 0, an unknown PhotometricInterpretation).
void SetTiffTagValue(const std::filesystem::path& path, uint16_t tag, uint32_t value);
void SetTiffRowsPerStrip(const std::filesystem::path& path, uint32_t rowsPerStrip);
// Turns the RowsPerStrip entry into one of a tag nobody knows, so the tag is missing.
void RemoveTiffRowsPerStrip(const std::filesystem::path& path);

} // namespace testing_support
