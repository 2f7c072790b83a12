#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiffio.h>

// A 128 x 128 frame in the manner of a unit sprite: an opaque body with soft
// alpha edges covering about half the frame, a few black outline and white
// highlight pixels, and a magenta shadow patch under it on clear ground.
inline std::vector<uint32_t> TypicalSpriteImage(int side = 128)
{
    std::vector<uint32_t> image(static_cast<std::size_t>(side) * side, 0);
    const double centre = side / 2.0;
    const double radius = side * 0.40;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = (y + 0.5 - centre) * 1.1;
            const double distance = std::sqrt(dx * dx + dy * dy);
            uint32_t& pixel = image[static_cast<std::size_t>(y) * side + x];
            if (distance < radius - 2.0) {
                const uint32_t red = static_cast<uint32_t>(60 + x) & 0xFF;
                const uint32_t green = static_cast<uint32_t>(40 + y) & 0xFF;
                const uint32_t blue = static_cast<uint32_t>(90 + (x ^ y)) & 0xFF;
                pixel = red | green << 8 | blue << 16 | 0xFF000000u;
                if ((x + y) % 29 == 0)
                    pixel = 0xFF000000u; // outline black
                if ((x * y) % 53 == 1)
                    pixel = 0xFFFFFFFFu; // highlight white
            } else if (distance < radius + 1.0) {
                const uint32_t alpha = static_cast<uint32_t>(255 * (radius + 1.0 - distance) / 3.0);
                pixel = 0x304050u | (alpha == 0 ? 1 : alpha) << 24;
            } else if (y > side * 0.75 && y < side * 0.95 && x > side * 0.25 && x < side * 0.85) {
                pixel = 0x00FF00FFu; // shadow
            }
        }
    return image;
}

// A white-background shadow drawing for the frame: black where the shadow falls.
inline std::vector<uint32_t> TypicalSpriteShadow(int side = 128)
{
    std::vector<uint32_t> shadow(static_cast<std::size_t>(side) * side, 0xFFFFFFFFu);
    for (int y = side * 3 / 4; y < side - 4; ++y)
        for (int x = side / 6; x < side * 3 / 4 + (y % 7); ++x)
            shadow[static_cast<std::size_t>(y) * side + x] = 0xFF000000u;
    return shadow;
}

// Writes a square frame of source pixels as an RGBA TIFF, as artists' tools store them.
inline void WriteSpriteTiff(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t side,
                            uint16_t compression, uint32_t rowsPerStrip)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "wl");
    if (tiff == nullptr)
        std::abort();
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    for (uint32_t y = 0; y < side; ++y) {
        // Source pixels are the file's bytes on a little-endian machine.
        std::vector<uint32_t> row(pixels.begin() + y * side, pixels.begin() + (y + 1) * side);
        if (TIFFWriteScanline(tiff, row.data(), y, 0) != 1)
            std::abort();
    }
    TIFFClose(tiff);
}
