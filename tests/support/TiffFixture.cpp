/*
 * Writes small TIFF test images through libtiff in many layouts, then patches bytes of the written
 * files to get values libtiff will not write itself. WriteTiffRGBA builds a palette map if one is
 * needed and sets the tags, turns each pixel into stored samples with PixelSamples, and writes the
 * image as strips or tiles, one pass per plane. FindEntry locates a tag's entry in the first
 * directory of a little-endian classic TIFF. DamageTiffStrip, SetTiffTagValue,
 * RemoveTiffRowsPerStrip and the unknownTag option rewrite that entry in place, so they rely on
 * files written with "wl". Failures are reported through gtest ASSERT macros, which return from
 * the function.
 */
#include "support/TiffFixture.h"

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/RunProgram.h"

namespace testing_support {

namespace {

// The number written over an entry's tag field to turn it into the unknown tag described by
// unknownTag and RemoveTiffRowsPerStrip.
constexpr uint16_t kUnknownTag = 65000;

uint16_t CompressionTag(TiffCompression compression)
{
    // None falls through to COMPRESSION_NONE, as would any value not listed.
    switch (compression) {
    case TiffCompression::Lzw:
        return COMPRESSION_LZW;
    case TiffCompression::Deflate:
        return COMPRESSION_ADOBE_DEFLATE;
    case TiffCompression::PackBits:
        return COMPRESSION_PACKBITS;
    case TiffCompression::None:
        break;
    }
    return COMPRESSION_NONE;
}

uint16_t ExtraSampleTag(TiffAlpha alpha)
{
    // Unassociated and None both map to UNASSALPHA; the only caller skips this when alpha is None.
    switch (alpha) {
    case TiffAlpha::Associated:
        return EXTRASAMPLE_ASSOCALPHA;
    case TiffAlpha::Unspecified:
        return EXTRASAMPLE_UNSPECIFIED;
    case TiffAlpha::Unassociated:
    case TiffAlpha::None:
        break;
    }
    return EXTRASAMPLE_UNASSALPHA;
}

// The samples of one pixel as stored, at the file's bit depth: palette index or
// colours, then alpha.
std::vector<uint16_t> PixelSamples(const std::vector<uint8_t>& rgba, std::size_t pixel, const TiffOptions& options,
                                   const std::map<uint32_t, uint8_t>& paletteIndex)
{
    // rgba holds 4 bytes per pixel: red, green, blue, alpha.
    const uint8_t* p = &rgba[pixel * 4];
    const bool wide = options.bitsPerSample == 16;
    const uint32_t fullScale = wide ? 0xFFFF : 0xFF;
    // Multiplying by 257 widens a byte exactly to 16 bits: 0xFF becomes 0xFFFF and 0x80 becomes
    // 0x8080.
    const uint32_t alpha = wide ? p[3] * 257u : p[3];
    std::vector<uint16_t> samples;
    if (options.colour == TiffColourModel::Palette) {
        // The key is the same 24-bit red|green|blue value WriteTiffRGBA used to build the map from
        // every pixel, so at() finds it.
        samples.push_back(paletteIndex.at(p[0] | p[1] << 8 | p[2] << 16));
    } else {
        // RGB gives three samples; Grey and Palette give one, and for Grey that sample is the red
        // byte (c is 0).
        for (int c = 0; c < (options.colour == TiffColourModel::Rgb ? 3 : 1); ++c) {
            uint32_t colour = wide ? p[c] * 257u : p[c];
            // Premultiplies with rounding to nearest: at 8 bits, colour 200 with alpha 128 gives
            // (25600 + 127) / 255 = 100.
            if (options.alpha == TiffAlpha::Associated)
                colour = (colour * alpha + fullScale / 2) / fullScale;
            samples.push_back(static_cast<uint16_t>(colour));
        }
    }
    if (options.alpha != TiffAlpha::None)
        samples.push_back(static_cast<uint16_t>(alpha));
    // Extra mask samples follow alpha and are always 0, in the same order as the ExtraSamples tag
    // lists them.
    for (int m = 0; m < options.extraMasks; ++m)
        samples.push_back(0);
    if (wide && options.roundingNoise)
        for (std::size_t s = 0; s < samples.size(); ++s) {
            // Deterministic offset in -128..128, e.g. pixel 0, sample 1 gives 13 - 128 = -115; the
            // clamp keeps the result within 0..0xFFFF.
            const int noise = static_cast<int>((pixel * 7 + s * 13) % 257) - 128;
            samples[s] = static_cast<uint16_t>(std::clamp(samples[s] + noise, 0, 0xFFFF));
        }
    return samples;
}

// Offset of the directory entry of `tag` in a little-endian classic TIFF, or 0.
std::size_t FindEntry(const std::string& bytes, uint16_t tag)
{
    // Both readers are little-endian, which is why FindEntry rejects any header other than
    // "II*\0".
    auto u16 = [&](std::size_t at) {
        return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16);
    };
    // Big-endian files, and files shorter than a header, give 0; 0 cannot be a real entry offset
    // because the header sits there.
    if (bytes.size() < 8 || bytes.compare(0, 4, "II*\0", 4) != 0)
        return 0;
    // Bytes 4..7 give the offset of the first directory; only that directory is searched.
    const std::size_t directory = u32(4);
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        // A 2-byte entry count is followed by 12-byte entries: tag (2), type (2), count (4), then
        // the value or an offset to it (4).
        const std::size_t entry = directory + 2 + 12 * std::size_t{i};
        if (u16(entry) == tag)
            return entry;
    }
    return 0;
}

// Stores value little-endian, low byte first.
void Put32(std::string& bytes, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> 8 * i);
}

// Reads a little-endian 32-bit value, starting from the high byte.
uint32_t Get32(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

} // namespace

// Splits each pixel low byte first, so 0xFF0000FF becomes red 255, green 0, blue 0, alpha 255.
std::vector<uint8_t> PixelBytes(const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (uint32_t pixel : pixels)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(pixel >> shift));
    return bytes;
}

void WriteTiffRGBA(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                   const TiffOptions& options)
{
    // An ASSERT failure returns from this function at once, before any file is opened.
    ASSERT_EQ(rgba.size(), std::size_t{width} * height * 4) << "pixel bytes do not match the size";
    const bool palette = options.colour == TiffColourModel::Palette;
    std::map<uint32_t, uint8_t> paletteIndex;
    std::vector<uint16_t> colorMap[3];
    if (palette) {
        ASSERT_EQ(options.bitsPerSample, 8) << "palette indices are 8 bits";
        ASSERT_NE(options.alpha, TiffAlpha::Associated) << "a palette index cannot be premultiplied";
        // Each distinct colour gets one map entry, and its components are appended to colorMap,
        // scaled by 257 to 16 bits unless eightBitColorMap is set.
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
            const uint32_t rgb = rgba[i * 4] | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2] << 16;
            if (paletteIndex.count(rgb) == 0) {
                ASSERT_LT(paletteIndex.size(), 256u) << "too many colours for a palette";
                paletteIndex[rgb] = static_cast<uint8_t>(paletteIndex.size());
                for (int c = 0; c < 3; ++c)
                    colorMap[c].push_back(
                        static_cast<uint16_t>((rgb >> 8 * c & 0xFF) * (options.eightBitColorMap ? 1 : 257)));
            }
        }
        // An 8-bit palette TIFF's colour map has 256 entries per channel, so unused entries are
        // padded with 0.
        for (auto& map : colorMap)
            map.resize(256, 0);
    }
    // For example, RGB with alpha and one extra mask gives 5 samples; Grey with no alpha gives 1.
    const int samples = (options.colour == TiffColourModel::Rgb ? 3 : 1) + (options.alpha == TiffAlpha::None ? 0 : 1) +
                        options.extraMasks;
    const int bits = options.bitsPerSample;

    // "wb" writes a big-endian file and "wl" a little-endian one; the byte edits in this file only
    // work on the latter.
    TIFF* tiff = TIFFOpen(path.c_str(), options.bigEndian ? "wb" : "wl");
    ASSERT_NE(tiff, nullptr) << "cannot create " << path;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    // The sample bytes do not change; only the tag says how they are to be read.
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, options.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, CompressionTag(options.compression));
    if (options.predictor)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, options.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (palette) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, colorMap[0].data(), colorMap[1].data(), colorMap[2].data());
    } else {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     options.colour == TiffColourModel::Grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    }
    // Alpha is listed first and the masks after it, matching the sample order PixelSamples
    // produces.
    if (options.alpha != TiffAlpha::None || options.extraMasks > 0) {
        std::vector<uint16_t> extra(static_cast<std::size_t>(options.extraMasks), EXTRASAMPLE_UNSPECIFIED);
        if (options.alpha != TiffAlpha::None)
            extra.insert(extra.begin(), ExtraSampleTag(options.alpha));
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    }
    // This Software entry is renumbered to kUnknownTag after the file is closed.
    if (options.unknownTag)
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, "fixture");

    // With separate planes each sample is written as its own plane, its strips or tiles addressed
    // by the plane index.
    const int planes = options.separatePlanes ? samples : 1;
    const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
    // One plane (or all samples interleaved) of the image, row-major, 16-bit
    // samples in this machine's byte order as libtiff expects them.
    auto planeBytes = [&](int plane) {
        std::vector<uint8_t> out;
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
            // Samples are recomputed for every pixel on each plane pass; only the plane's own
            // sample is kept.
            const std::vector<uint16_t> pixel = PixelSamples(rgba, i, options, paletteIndex);
            for (int s = 0; s < samples; ++s) {
                if (options.separatePlanes && s != plane)
                    continue;
                // Copies the uint16 in this machine's byte order, which is what libtiff takes for
                // 16-bit data.
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&pixel[s]);
                if (bits == 16)
                    out.insert(out.end(), bytes, bytes + 2);
                else
                    out.push_back(static_cast<uint8_t>(pixel[s]));
            }
        }
        return out;
    };
    // Bytes per pixel within one plane: 16-bit RGBA interleaved gives 2 * 4 = 8, and separate
    // planes give 2.
    const std::size_t pixelBytes = bytesPerSample * (options.separatePlanes ? 1 : samples);
    bool ok = true;
    if (options.tileSide != 0) {
        const uint32_t side = options.tileSide;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        for (int plane = 0; plane < planes && ok; ++plane) {
            const std::vector<uint8_t> data = planeBytes(plane);
            // A full side x side tile buffer; edge tiles carry padding beyond the image.
            std::vector<uint8_t> tile(std::size_t{side} * side * pixelBytes);
            for (uint32_t ty = 0; ty < height && ok; ty += side)
                for (uint32_t tx = 0; tx < width && ok; tx += side) {
                    // Zeroed for each tile, so the padding is 0: at width 37 with side 16, the
                    // tile at x 32 holds 5 image columns and 11 zero columns.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t y = ty; y < std::min(height, ty + side); ++y)
                        for (uint32_t x = tx; x < std::min(width, tx + side); ++x)
                            std::copy_n(&data[(std::size_t{y} * width + x) * pixelBytes], pixelBytes,
                                        &tile[((y - ty) * std::size_t{side} + (x - tx)) * pixelBytes]);
                    // TIFFWriteTile returns -1 on error, which ends both loops.
                    ok = TIFFWriteTile(tiff, tile.data(), tx, ty, 0, static_cast<uint16_t>(plane)) != -1;
                }
        }
    } else {
        // rowsPerStrip 0 stands for one strip holding the whole image.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip == 0 ? height : options.rowsPerStrip);
        for (int plane = 0; plane < planes && ok; ++plane) {
            std::vector<uint8_t> data = planeBytes(plane);
            // Rows are written in order, top first; TIFFWriteScanline returns 1 on success.
            for (uint32_t y = 0; y < height && ok; ++y)
                ok = TIFFWriteScanline(tiff, &data[std::size_t{y} * width * pixelBytes], y,
                                       static_cast<uint16_t>(plane)) == 1;
        }
    }
    // The file is closed before ok is checked, so a failed write still releases the handle.
    TIFFClose(tiff);
    ASSERT_TRUE(ok) << "libtiff could not write " << path;

    // Only the two tag bytes of the entry change; its type, count and value stay as libtiff wrote
    // them.
    if (options.unknownTag) {
        std::string bytes = ReadBinaryFile(path);
        const std::size_t entry = FindEntry(bytes, TIFFTAG_SOFTWARE);
        ASSERT_NE(entry, 0u);
        bytes[entry] = static_cast<char>(kUnknownTag & 0xFF);
        bytes[entry + 1] = static_cast<char>(kUnknownTag >> 8);
        WriteBinaryFile(path, bytes);
    }
}

// Finds the strip offsets or, failing that, the tile offsets, and points entry number strip 4096
// bytes past the end of the file.
void DamageTiffStrip(const std::filesystem::path& path, unsigned strip)
{
    std::string bytes = ReadBinaryFile(path);
    std::size_t entry = FindEntry(bytes, TIFFTAG_STRIPOFFSETS);
    if (entry == 0)
        entry = FindEntry(bytes, TIFFTAG_TILEOFFSETS);
    ASSERT_NE(entry, 0u) << path << " has neither strip nor tile offsets";
    // The entry's count field holds the number of strips or tiles.
    const uint32_t count = Get32(bytes, entry + 4);
    ASSERT_LT(strip, count);
    // Only 32-bit LONG offsets are handled, because Put32 below writes four bytes.
    ASSERT_EQ(uint8_t(bytes[entry + 2]), TIFF_LONG) << "expected 32-bit strip offsets";
    // A single offset is stored inline in the entry's value field; otherwise that field holds the
    // offset of the array, and element strip sits 4 bytes per step into it.
    const std::size_t at = count == 1 ? entry + 8 : Get32(bytes, entry + 8) + 4 * std::size_t{strip};
    Put32(bytes, at, static_cast<uint32_t>(bytes.size() + 4096));
    WriteBinaryFile(path, bytes);
}

// Overwrites the inline value of a single-valued tag, whatever value libtiff wrote there.
void SetTiffTagValue(const std::filesystem::path& path, uint16_t tag, uint32_t value)
{
    std::string bytes = ReadBinaryFile(path);
    const std::size_t entry = FindEntry(bytes, tag);
    ASSERT_NE(entry, 0u) << path << " has no tag " << tag;
    ASSERT_EQ(Get32(bytes, entry + 4), 1u) << "tag " << tag << " holds more than one value";
    // A SHORT value lies in the first two bytes of the 4-byte value field, little-endian.
    if (uint8_t(bytes[entry + 2]) == TIFF_SHORT) {
        ASSERT_LE(value, 0xFFFFu);
        bytes[entry + 8] = static_cast<char>(value & 0xFF);
        bytes[entry + 9] = static_cast<char>(value >> 8);
    } else {
        ASSERT_EQ(uint8_t(bytes[entry + 2]), TIFF_LONG) << "tag " << tag << " is neither SHORT nor LONG";
        Put32(bytes, entry + 8, value);
    }
    WriteBinaryFile(path, bytes);
}

void SetTiffRowsPerStrip(const std::filesystem::path& path, uint32_t rowsPerStrip)
{
    SetTiffTagValue(path, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

void RemoveTiffRowsPerStrip(const std::filesystem::path& path)
{
    std::string bytes = ReadBinaryFile(path);
    const std::size_t entry = FindEntry(bytes, TIFFTAG_ROWSPERSTRIP);
    ASSERT_NE(entry, 0u) << path << " has no RowsPerStrip";
    // Renaming the entry's tag leaves its type, count and value in place, but RowsPerStrip no
    // longer appears in the directory.
    bytes[entry] = static_cast<char>(kUnknownTag & 0xFF);
    bytes[entry + 1] = static_cast<char>(kUnknownTag >> 8);
    WriteBinaryFile(path, bytes);
}

} // namespace testing_support

namespace testing_support {

// Writes the samples unscaled, 4 per pixel, uncompressed and little-endian, as one strip holding
// the whole image.
void WriteTiffSamples(const std::filesystem::path& path, uint32_t width, uint32_t height, int bitsPerSample,
                      bool associatedAlpha, const std::vector<uint16_t>& samples)
{
    ASSERT_EQ(samples.size(), std::size_t{width} * height * 4);
    TIFF* tiff = TIFFOpen(path.c_str(), "wl");
    ASSERT_NE(tiff, nullptr) << "cannot create " << path;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const uint16_t extra = associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint8_t> bytes;
    for (uint16_t sample : samples) {
        if (bitsPerSample == 16) {
            // Native byte order, as for WriteTiffRGBA's 16-bit samples.
            const auto* raw = reinterpret_cast<const uint8_t*>(&sample);
            bytes.insert(bytes.end(), raw, raw + 2);
        } else {
            bytes.push_back(static_cast<uint8_t>(sample));
        }
    }
    // TIFFWriteEncodedStrip returns -1 on error; the strip is written whole in one call.
    const bool ok = TIFFWriteEncodedStrip(tiff, 0, bytes.data(), static_cast<tmsize_t>(bytes.size())) >= 0;
    TIFFClose(tiff);
    ASSERT_TRUE(ok) << "cannot write " << path;
}

} // namespace testing_support
