/*
 * Drives the PNG frame loader with fuzz input and writes its seeds. CheckPngFrame skips inputs
 * whose header declares more pixels than the limit, then decodes the bytes as given and, when that
 * finds nothing, again with every chunk CRC recomputed, so mutations behind a CRC still reach the
 * decoder. Each decode picks the global 565 pixel format from the input's length parity and
 * restores it afterwards; a loaded frame goes to ImportLike with a copy of itself as its shadow.
 * The seeds are small PNGs written by libpng into a string through custom I/O callbacks.
 */
#include "fuzz/PngFrameCheck.h"

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "fuzz/FrameImportCheck.h"
#include "fuzz/FuzzSupport.h"
#include "image/PixelFormat.h"
#include "image/PngFrameLoader.h"

namespace {

// Larger images than 256 x 256, far beyond a sprite frame, are not loaded: the
// fuzzer spends its time on many inputs instead of on halving and encoding a
// few large ones. The loader's own size checks are tested with such headers.
constexpr uint64_t kMaxPixels = uint64_t{1} << 16;

// Reads the IHDR width and height as big-endian words at bytes 16 and 20, after the 8-byte
// signature and the chunk's length and type. Inputs too short to hold them pass on to the loader.
// The 64-bit product cannot wrap: 256 x 256 = 65536 passes, 257 x 256 does not.
bool HeaderSizeWithinLimit(const uint8_t* data, std::size_t size)
{
    if (size < 24)
        return true;
    const auto side = [&](std::size_t at) {
        return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
    };
    return uint64_t{side(16)} * side(20) <= kMaxPixels;
}

// Nearly every change to a chunk breaks its CRC, which stops libpng at once;
// the same bytes with every CRC made right reach the decoding behind it.
std::vector<uint8_t> WithChunkCrcsFixed(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // Chunks start after the 8-byte signature; each is a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, hence 12 bytes beyond the length.
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length =
            std::size_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        // A length that would reach past the end stops the walk, and every chunk from there on
        // keeps its bytes as given.
        if (length > bytes.size() - at - 12)
            break;
        // The CRC covers the type and the data but not the length, and is stored big-endian right
        // after the data.
        const uLong crc = crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i)
            bytes[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += length + 12;
    }
    return bytes;
}

std::string CheckDecode(const uint8_t* data, std::size_t size)
{
    const int savedFormat = pixelFormat565;
    // pixelFormat565 is global; taking it from the length's parity lets the fuzzer reach both
    // formats, and restoring it below leaves later code the setting it had.
    pixelFormat565 = size % 2 == 0 ? 1 : 0;
    const Result<FrameImage> decoded = DecodePngFrame(data, size);
    std::string finding;
    // A refusal with an empty reason, or a success with no pixels or a zero side, is a finding on
    // its own; only a sound frame goes on to the import.
    if (!decoded && decoded.Reason().empty())
        finding = "a refused PNG gave no reason";
    else if (decoded &&
             (decoded.Value().pixels == nullptr || decoded.Value().width == 0 || decoded.Value().height == 0))
        finding = "a loaded PNG has no pixels";
    if (finding.empty() && decoded) {
        const FrameImage& frame = decoded.Value();
        uint32_t* pixels = frame.pixels.get();
        // Copied before ImportLike changes the pixels, so the shadow keeps the image as loaded.
        const std::vector<uint32_t> shadow(pixels, pixels + std::size_t{frame.width} * frame.height);
        finding = ImportLike(pixels, shadow.data(), frame.width, frame.height);
    }
    pixelFormat565 = savedFormat;
    return finding;
}

} // namespace

std::string CheckPngFrame(const uint8_t* data, std::size_t size)
{
    // Oversized headers end the check with no finding rather than a failure.
    if (!HeaderSizeWithinLimit(data, size))
        return std::string();
    if (std::string finding = CheckDecode(data, size); !finding.empty())
        return finding;
    // Reached only when the raw bytes gave no finding.
    const std::vector<uint8_t> fixed = WithChunkCrcsFixed(data, size);
    return CheckDecode(fixed.data(), fixed.size());
}

namespace {

struct SeedPng {
    const char* name;
    uint32_t width, height;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool transparency; // tRNS: a colour, or alpha for every palette entry
    bool otherChunks;  // gAMA, sRGB and a comment
};

void Append(png_structp png, png_bytep data, std::size_t length)
{
    // libpng's write callback: appends each block to the string given as the io pointer.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Every byte already sits in the string, so flushing has nothing to do.
void Flush(png_structp) {}

// Samples made of x and y; with a palette of every index the depth allows, any value is valid.
std::string EncodeSeed(const SeedPng& seed, std::vector<std::vector<png_byte>>& rows)
{
    // Samples per pixel; palette and grey images both have one.
    const int channels = seed.colourType == PNG_COLOR_TYPE_RGBA         ? 4
                         : seed.colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : seed.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                        : 1;
    // Row size rounded up to whole bytes: 17 one-bit grey pixels need (17 + 7) / 8 = 3 bytes.
    const std::size_t rowBytes = (std::size_t{seed.width} * channels * seed.bitDepth + 7) / 8;
    std::vector<png_bytep> rowPointers;
    for (uint32_t y = 0; y < seed.height; ++y) {
        rows.emplace_back(rowBytes);
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows.back()[i] = static_cast<png_byte>(i % 4 == 3 ? (i + y) % 3 * 127 : i * 37 + y * 11);
        rowPointers.push_back(rows.back().data());
    }
    // All 256 entries are filled, but only the first 2^depth are written as PLTE, and with that
    // many entries any index a sample can hold names one.
    std::vector<png_color> palette(256);
    std::vector<png_byte> alphas(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] =
            png_color{static_cast<png_byte>(i * 7), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 3)};
        alphas[i] = static_cast<png_byte>(i % 3 * 127);
    }
    png_color_16 key{};
    // The key is the first byte's top bits shifted down to the sample depth, for 4-bit grey the
    // first pixel's value; for 16-bit images the min makes the shift 0, so the key is that byte
    // unshifted.
    key.red = key.gray = static_cast<png_uint_16>(rows[0][0] >> (8 - std::min(seed.bitDepth, 8)));
    png_text comment{};
    comment.compression = PNG_TEXT_COMPRESSION_NONE;
    comment.key = const_cast<char*>("Comment");
    comment.text = const_cast<char*>("a seed");
    std::string bytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back here; a seed that cannot be encoded ends the run with
    // status 1.
    if (setjmp(png_jmpbuf(png)))
        std::exit(1);
    png_set_write_fn(png, &bytes, Append, Flush);
    png_set_IHDR(png, info, seed.width, seed.height, seed.bitDepth, seed.colourType,
                 seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette size is 2^depth: 4 entries for the 2-bit seed, 256 for 8-bit.
    const int entries = 1 << std::min(seed.bitDepth, 8);
    if (seed.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), entries);
    // For palette images tRNS holds one alpha per entry; for the other types the count is 0 and
    // the key colour is written instead.
    if (seed.transparency)
        png_set_tRNS(png, info, alphas.data(), seed.colourType == PNG_COLOR_TYPE_PALETTE ? entries : 0, &key);
    if (seed.otherChunks) {
        png_set_gAMA_fixed(png, info, 45455);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_set_text(png, info, &comment, 1);
    }
    png_write_info(png, info);
    // Lets png_write_image take whole rows of an interlaced image, writing each pass from them.
    png_set_interlace_handling(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

void WritePngFrameSeeds(const char* directory)
{
    const SeedPng seeds[] = {
        {"rgba.png", 9, 7, PNG_COLOR_TYPE_RGBA, 8, false, false, false},
        {"rgba-16bit-interlaced.png", 5, 4, PNG_COLOR_TYPE_RGBA, 16, true, false, false},
        {"rgb-key.png", 7, 5, PNG_COLOR_TYPE_RGB, 8, false, true, false},
        {"rgb-16bit.png", 3, 3, PNG_COLOR_TYPE_RGB, 16, false, false, true},
        {"grey-1bit-interlaced.png", 17, 3, PNG_COLOR_TYPE_GRAY, 1, true, false, false},
        {"grey-2bit.png", 6, 6, PNG_COLOR_TYPE_GRAY, 2, false, false, false},
        {"grey-4bit-key.png", 5, 5, PNG_COLOR_TYPE_GRAY, 4, false, true, false},
        {"grey-alpha-interlaced.png", 6, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, false, false},
        {"grey-alpha-16bit.png", 4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, false},
        {"palette-2bit-alpha.png", 8, 8, PNG_COLOR_TYPE_PALETTE, 2, false, true, false},
        {"palette-alpha-interlaced-chunks.png", 10, 3, PNG_COLOR_TYPE_PALETTE, 8, true, true, true},
        {"one-pixel.png", 1, 1, PNG_COLOR_TYPE_PALETTE, 1, false, false, false},
    };
    for (const SeedPng& seed : seeds) {
        // rows is created afresh for each seed and holds the sample bytes that libpng reads
        // through the row pointers while EncodeSeed runs.
        std::vector<std::vector<png_byte>> rows;
        WriteSeed(directory, seed.name, EncodeSeed(seed, rows));
    }
}
