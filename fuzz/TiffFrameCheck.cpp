/*
 * Loads an input as a TIFF frame through both TiffFrameLoader entry points and checks each result
 * through ImportLike. CheckTiffFrame stores the bytes in a memory file and skips any file whose
 * first directory declares more than 65536 pixels. It also picks a pixel format from the input
 * length and restores the old format afterwards. A refused load must leave the reported size at 1
 * x 1 or set it to 0xFFFF x 0xFFFF. The seed half uses libtiff to write small TIFFs that vary in
 * sample count, bit depth, compression, planar layout, strips and tiles.
 */
#include "fuzz/TiffFrameCheck.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FrameImportCheck.h"
#include "fuzz/FuzzSupport.h"
#include "image/PixelFormat.h"
#include "image/TiffFrameLoader.h"

namespace {

// The loaders allocate width x height pixels from the header before reading
// any pixel data, up to 16 GiB for a header of a few hundred bytes. Larger
// headers than this (256 x 256, far beyond a sprite frame) are not loaded,
// which keeps the fuzzer inside its memory and its time on many inputs.
constexpr uint64_t kMaxPixels = uint64_t{1} << 16;

bool HeaderSizeWithinLimit(const char* path)
{
    TIFF* tiff = TIFFOpen(path, "r");
    if (tiff == nullptr)
        return true; // the loaders refuse it themselves
    // A missing tag leaves its value at 0, and a zero product passes the limit.
    uint32_t width = 0, length = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    // Every directory counts: the loaders read the first, but stay careful.
    TIFFClose(tiff);
    // The product is taken in 64 bits so two 32-bit sizes cannot overflow. For example, 256 x 256
    // = 65536 passes, while 257 x 256 does not.
    return uint64_t{width} * length <= kMaxPixels;
}

} // namespace

std::string CheckTiffFrame(const uint8_t* data, std::size_t size)
{
    static MemoryFile file("tiff-frame");
    if (!file.Store(data, size))
        return "the input could not be stored in memory";
    if (!HeaderSizeWithinLimit(file.Path()))
        return std::string();
    // Both pixel formats: the encoders convert to the current one.
    const int savedFormat = pixelFormat565;
    pixelFormat565 = size % 2 == 0 ? 1 : 0;

    // Starting at 1 x 1 lets the check below tell whether a refused load touched the size.
    uint16_t width = 1, height = 1;
    uint32_t* image = LoadTiffFrame(file.Path(), width, height);
    uint16_t rgbaWidth = 0, rgbaHeight = 0;
    // The RGBA load reports into its own variables, so the two loaders' sizes can be compared.
    uint32_t* rgba = LoadTiffFrameRGBA(file.Path(), rgbaWidth, rgbaHeight);
    std::string finding;
    // A refused load may leave the size alone or set both sides to 0xFFFF; any other pair is a
    // finding.
    if (image == nullptr && !((width == 1 && height == 1) || (width == 0xFFFF && height == 0xFFFF)))
        finding = "a refused frame file changed the size it reports";
    // The two loaders read the same file; the RGBA one stands in for its shadow.
    if (finding.empty() && image != nullptr) {
        // The RGBA image is passed along only when it loaded at exactly the same size.
        const bool sameSize = rgba != nullptr && rgbaWidth == width && rgbaHeight == height;
        finding = ImportLike(image, sameSize ? rgba : nullptr, width, height);
    }
    // The RGBA result is also checked on its own, whether or not the plain load succeeded.
    if (finding.empty() && rgba != nullptr)
        finding = ImportLike(rgba, nullptr, rgbaWidth, rgbaHeight);
    // After a failed load the pointer is null, and std::free on null does nothing.
    std::free(image);
    std::free(rgba);
    pixelFormat565 = savedFormat;
    return finding;
}

namespace {

struct TiffLayout {
    const char* name;
    uint32_t width, height;
    uint16_t samples;
    uint16_t bits;
    uint16_t photometric;
    uint16_t compression;
    uint16_t planar;
    // Edge length of square tiles; rowsPerStrip applies only when this is 0.
    uint32_t tile; // 0: strips
    uint32_t rowsPerStrip;
};

void WriteTiff(const std::string& path, const TiffLayout& layout)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        std::exit(1);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
    // With two or four samples, the last one is declared as unassociated alpha.
    if (layout.samples == 4 || layout.samples == 2) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // 8 bits give 1 byte and 16 bits give 2; every layout here uses one of these two depths.
    const uint32_t bytesPerSample = layout.bits / 8;
    // One plane's sample values, or all samples interleaved.
    const auto value = [&](uint32_t x, uint32_t y, uint32_t s) {
        // Alpha is 0 where x + y is a multiple of 3, otherwise 255 where x * y is even, otherwise
        // 128. For example, (0,0) gives 0, (1,0) gives 255 and (1,1) gives 128.
        if (s == 3 || (layout.samples == 2 && s == 1)) // alpha: clear, half and opaque areas
            return static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : (x * y) % 2 == 0 ? 255 : 128);
        // Colour samples form a gradient in x, y and the sample index, cut to a byte. For 16-bit
        // samples both bytes get the same value.
        return static_cast<uint8_t>(x * 37 + y * 11 + s * 80);
    };
    const auto fill = [&](std::vector<uint8_t>& buffer, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, int plane) {
        // A negative plane means interleaved data, with all samples of a pixel together; a plane
        // index means one sample per pixel, taken from that plane.
        const uint32_t perPixel = plane < 0 ? layout.samples : 1;
        buffer.assign(std::size_t{w} * h * perPixel * bytesPerSample, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t s = 0; s < perPixel; ++s)
                    for (uint32_t b = 0; b < bytesPerSample; ++b)
                        buffer[((std::size_t{y} * w + x) * perPixel + s) * bytesPerSample + b] =
                            value(x0 + x, y0 + y, plane < 0 ? s : static_cast<uint32_t>(plane));
    };
    const int planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    std::vector<uint8_t> buffer;
    // Tiles are written whole, even past the image edge; for example, 20 x 18 with 16-pixel tiles
    // writes four 16 x 16 tiles.
    if (layout.tile != 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t y = 0; y < layout.height; y += layout.tile)
                for (uint32_t x = 0; x < layout.width; x += layout.tile) {
                    fill(buffer, x, y, layout.tile, layout.tile, planes > 1 ? plane : -1);
                    TIFFWriteTile(tiff, buffer.data(), x, y, 0, static_cast<uint16_t>(plane));
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        // With separate planes, every row of plane 0 is written before any row of the next plane.
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t y = 0; y < layout.height; ++y) {
                fill(buffer, 0, y, layout.width, 1, planes > 1 ? plane : -1);
                TIFFWriteScanline(tiff, buffer.data(), y, static_cast<uint16_t>(plane));
            }
    }
    TIFFClose(tiff);
}

} // namespace

void WriteTiffFrameSeeds(const char* directory)
{
    // A rowsPerStrip below the height gives several strips; for example, 10 rows at 3 per strip
    // make 4 strips.
    const TiffLayout layouts[] = {
        {"rgba-plain.tif", 9, 7, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 7},
        {"rgba-strips.tif", 13, 10, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 3},
        {"rgba-lzw.tif", 12, 6, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 0, 2},
        {"rgba-deflate.tif", 8, 8, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, 0, 8},
        {"rgba-packbits.tif", 17, 3, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, PLANARCONFIG_CONTIG, 0, 1},
        {"rgba-separate.tif", 6, 5, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE, 0, 5},
        {"rgba-tiled.tif", 20, 18, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 16, 0},
        {"rgba-16bit.tif", 5, 4, 4, 16, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 4},
        {"rgb.tif", 7, 5, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 5},
        {"grey-alpha.tif", 6, 6, 2, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 6},
        {"grey.tif", 4, 9, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 0, 9},
        {"one-pixel.tif", 1, 1, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 1},
    };
    // All seeds are written into one scratch folder, and each is read back as bytes before it
    // becomes a seed.
    ScratchDirectory scratch;
    for (const TiffLayout& layout : layouts) {
        const std::string path = scratch.File(layout.name);
        WriteTiff(path, layout);
        std::string bytes;
        if (!ReadWholeFile(path, bytes))
            std::exit(1);
        WriteSeed(directory, layout.name, bytes);
    }
}
