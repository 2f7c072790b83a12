#include "image/TiffFrameLoader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

namespace {

// Larger sides cannot be told through the 16-bit sizes.
constexpr uint32_t kMaxSide = 0xFFFF;

TIFF* OpenQuietly(const char* path)
{
    TIFFSetWarningHandler(nullptr);
    // "m": read with plain reads. Frames are small, and mapping and unmapping
    // each file costs more than reading it.
    return TIFFOpen(path, "rm");
}

std::size_t PixelCount(uint32_t width, uint32_t height)
{
    // Sides are at most 65535, so this cannot overflow; keep one pixel for empty images.
    return std::max<std::size_t>(std::size_t{width} * height, 1);
}

// libtiff's RGBA conversion, turned top row first. nullptr when it fails; with
// stopOnError a strip or tile that cannot be read counts as a failure too.
uint32_t* ReadThroughRGBA(TIFF* tiff, uint32_t width, uint32_t height, bool stopOnError)
{
    auto* image = static_cast<uint32_t*>(std::malloc(PixelCount(width, height) * sizeof(uint32_t)));
    if (image == nullptr)
        return nullptr;
    if (TIFFReadRGBAImage(tiff, width, height, image, stopOnError ? 1 : 0) == 0) {
        std::free(image);
        return nullptr;
    }
    for (uint32_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom)
        std::swap_ranges(image + std::size_t{top} * width, image + std::size_t{top + 1} * width,
                         image + std::size_t{bottom - 1} * width);
    return image;
}

// Copies the decoded strips as they are stored. nullptr when a strip cannot be read.
uint32_t* CopyStrips(TIFF* tiff, uint32_t width, uint32_t height, uint32_t rowsPerStrip)
{
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    auto* image = static_cast<uint32_t*>(std::malloc(PixelCount(width, height) * sizeof(uint32_t)));
    if (image == nullptr)
        return nullptr;
    auto* bytes = reinterpret_cast<unsigned char*>(image);
    for (uint32_t row = 0; row < height; row += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, height - row);
        const tstrip_t strip = TIFFComputeStrip(tiff, row, 0);
        unsigned char* target = bytes + std::size_t{row} * scanline;
        const tmsize_t wanted = static_cast<tmsize_t>(rows) * scanline;
        const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, target, wanted);
        if (got == -1) {
            std::free(image);
            return nullptr;
        }
        // A strip that decodes short leaves zeros, not stale bytes, behind.
        if (got < wanted)
            std::memset(target + got, 0, static_cast<std::size_t>(wanted - got));
    }
    return image;
}

} // namespace

uint32_t* LoadTiffFrame(const char* path, uint16_t& width, uint16_t& height)
{
    TIFF* tiff = OpenQuietly(path);
    if (tiff == nullptr)
        return nullptr;
    width = 0xFFFF;
    height = 0xFFFF;

    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    uint32_t rowsPerStrip = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 1;
    uint16_t planarConfig = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &imageWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &imageLength);
    if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) == 0)
        rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);

    uint32_t* image = nullptr;
    if (imageWidth <= kMaxSide && imageLength <= kMaxSide) {
        const bool storedAsFrame = samplesPerPixel == 4 && bitsPerSample == 8 &&
                                   planarConfig == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) &&
                                   TIFFScanlineSize(tiff) == static_cast<tmsize_t>(imageWidth) * 4;
        image = storedAsFrame ? CopyStrips(tiff, imageWidth, imageLength, rowsPerStrip)
                              : ReadThroughRGBA(tiff, imageWidth, imageLength, true);
    }
    TIFFClose(tiff);
    if (image != nullptr) {
        width = static_cast<uint16_t>(imageWidth);
        height = static_cast<uint16_t>(imageLength);
    }
    return image;
}

uint32_t* LoadTiffFrameRGBA(const char* path, uint16_t& width, uint16_t& height)
{
    TIFF* tiff = OpenQuietly(path);
    if (tiff == nullptr) {
        width = 0;
        height = 0;
        return nullptr;
    }
    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &imageWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &imageLength);
    uint32_t* image = nullptr;
    if (imageWidth <= kMaxSide && imageLength <= kMaxSide)
        image = ReadThroughRGBA(tiff, imageWidth, imageLength, false);
    TIFFClose(tiff);
    width = static_cast<uint16_t>(imageWidth);
    height = static_cast<uint16_t>(imageLength);
    return image;
}
