/*
 * Reads the decoded samples of an image's first planes into one buffer from malloc, the planes one
 * after another, each height rows of scanline bytes. ReadSamplePlanes picks the path: stripped
 * images decode each strip straight into its rows through ReadStripPlane, while tiled images
 * decode each tile into one scratch buffer and ReadTilePlane copies the part that falls inside the
 * image. ReadChunk wraps every libtiff read, so a short decode leaves zeros and a failed one ends
 * the whole read with nullptr.
 */
#include "image/TiffSampleReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads one strip or tile; whatever it does not fill is zeroed.
template <typename Read>
bool ReadChunk(Read read, unsigned char* target, tmsize_t wanted)
{
    // libtiff's encoded reads return -1 on error, otherwise the number of bytes they decoded.
    const tmsize_t got = read(target, wanted);
    if (got == -1)
        return false;
    // Zeroing the rest keeps every byte of the buffer defined when a chunk decodes short.
    if (got < wanted)
        std::memset(target + got, 0, static_cast<std::size_t>(wanted - got));
    return true;
}

bool ReadTilePlane(TIFF* tiff, uint16_t plane, unsigned char* target, uint32_t width, uint32_t height,
                   tmsize_t scanline, std::size_t pixelBytes, unsigned char* tile, uint32_t tileWidth,
                   uint32_t tileLength, tmsize_t tileRow, tmsize_t tileSize)
{
    for (uint32_t y = 0; y < height; y += tileLength)
        for (uint32_t x = 0; x < width; x += tileWidth) {
            // The depth index is 0; only x, y and the plane pick the tile.
            const ttile_t index = TIFFComputeTile(tiff, x, y, 0, plane);
            if (!ReadChunk(
                    [&](unsigned char* to, tmsize_t size) {
                        return TIFFReadEncodedTile(tiff, index, to, size);
                    },
                    tile, tileSize))
                return false;
            // Tiles reach past the right and bottom edges; keep the part inside the image.
            const uint32_t rows = std::min(tileLength, height - y);
            // The rightmost tile column is cut to the image: width 100, tileWidth 64, x 64 copies
            // 36 pixels of each row.
            const std::size_t rowBytes = std::min(tileWidth, width - x) * pixelBytes;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(target + (std::size_t{y} + r) * scanline + x * pixelBytes, tile + r * tileRow, rowBytes);
        }
    return true;
}

} // namespace

bool ReadStripPlane(TIFF* tiff, uint16_t plane, unsigned char* target, tmsize_t scanline, uint32_t height,
                    uint32_t rowsPerStrip)
{
    // A missing tag (0) or a strip taller than the image means one strip holds every row: height
    // 10 with rowsPerStrip 16 reads a single strip of 10 rows.
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    for (uint32_t row = 0; row < height; row += rowsPerStrip) {
        // The last strip can be shorter, and only its rows are asked for: height 10 with 4 rows
        // per strip reads 4, 4 and then 2 rows, so no read runs past the plane.
        const uint32_t rows = std::min(rowsPerStrip, height - row);
        const tstrip_t strip = TIFFComputeStrip(tiff, row, plane);
        if (!ReadChunk(
                [&](unsigned char* to, tmsize_t size) {
                    return TIFFReadEncodedStrip(tiff, strip, to, size);
                },
                target + std::size_t{row} * scanline, static_cast<tmsize_t>(rows) * scanline))
            return false;
    }
    return true;
}

SampleBytes ReadSamplePlanes(TIFF* tiff, uint32_t width, uint32_t height, uint16_t planes, tmsize_t scanline,
                             std::size_t pixelBytes)
{
    if (scanline <= 0 || width == 0 || height == 0)
        return nullptr;
    const std::size_t planeSize = static_cast<std::size_t>(scanline) * height;
    // A single allocation holds every plane; plane p starts at p * planeSize.
    SampleBytes samples(static_cast<unsigned char*>(std::malloc(planeSize * planes)));
    if (!samples)
        return nullptr;

    if (!TIFFIsTiled(tiff)) {
        uint32_t rowsPerStrip = 0;
        // When the tag cannot be read, 0 makes ReadStripPlane treat the image as one strip.
        if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) == 0)
            rowsPerStrip = 0;
        for (uint16_t plane = 0; plane < planes; ++plane)
            if (!ReadStripPlane(tiff, plane, samples.get() + plane * planeSize, scanline, height, rowsPerStrip))
                return nullptr;
        return samples;
    }

    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileRow = TIFFTileRowSize(tiff);
    const tmsize_t tileSize = TIFFTileSize(tiff);
    // A tile row must hold tileWidth pixels and the tile tileLength such rows,
    // or the copy below would read past the decoded tile.
    if (tileWidth == 0 || tileLength == 0 || tileRow <= 0 || tileSize <= 0 ||
        static_cast<std::size_t>(tileRow) < tileWidth * pixelBytes ||
        static_cast<std::size_t>(tileSize) / tileLength < static_cast<std::size_t>(tileRow))
        return nullptr;
    // One scratch tile is reused for every tile of every plane; it is freed when this function
    // returns.
    SampleBytes tile(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(tileSize))));
    if (!tile)
        return nullptr;
    for (uint16_t plane = 0; plane < planes; ++plane)
        if (!ReadTilePlane(tiff, plane, samples.get() + plane * planeSize, width, height, scanline, pixelBytes,
                           tile.get(), tileWidth, tileLength, tileRow, tileSize))
            return nullptr;
    return samples;
}
