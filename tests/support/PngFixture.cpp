/*
 * Encodes test pixels into a PNG of a chosen colour type, depth and optional extra chunks through
 * libpng, and fails the test when that form cannot hold the pixels exactly. MakeSamples turns each
 * 32-bit pixel into samples at the target depth, or into palette indices, and PackRows lays those
 * out as stored rows. EncodePng passes the rows to libpng, which writes into an in-memory Sink.
 * libpng errors longjmp back to EncodePng's setjmp with the message kept in the same Sink.
 * WritePng saves the encoded bytes to a file.
 */
#include "support/PngFixture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "support/RunProgram.h"

namespace testing_support {

namespace {

// Serves as both the io pointer and the error pointer of the write struct; snprintf cuts any
// longer libpng message to the fixed 200-byte buffer.
struct Sink {
    std::string bytes;
    char error[200] = "";
};

// libpng's write callback: it appends each block of encoded bytes to the sink's string.
void Append(png_structp png, png_bytep data, std::size_t length)
{
    static_cast<Sink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered outside the string, so there is nothing to flush.
void Flush(png_structp) {}

// libpng requires an error handler that does not return, so this records the message and jumps to
// the setjmp in EncodePng.
[[noreturn]] void Fail(png_structp png, png_const_charp message)
{
    std::snprintf(static_cast<Sink*>(png_get_error_ptr(png))->error, sizeof(Sink::error), "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors fail the encode.
void Ignore(png_structp, png_const_charp) {}

int ColourType(PngColour colour)
{
    // Both palette forms fall through to the palette type after the switch.
    switch (colour) {
    case PngColour::Rgba:
        return PNG_COLOR_TYPE_RGBA;
    case PngColour::Rgb:
    case PngColour::RgbKey:
        return PNG_COLOR_TYPE_RGB;
    case PngColour::Grey:
    case PngColour::GreyKey:
        return PNG_COLOR_TYPE_GRAY;
    case PngColour::GreyAlpha:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngColour::Palette:
    case PngColour::PaletteAlpha:
        break;
    }
    return PNG_COLOR_TYPE_PALETTE;
}

bool Keyed(PngColour colour)
{
    return colour == PngColour::RgbKey || colour == PngColour::GreyKey;
}

bool Opaque(PngColour colour)
{
    return colour == PngColour::Rgb || colour == PngColour::Grey || colour == PngColour::Palette;
}

// The samples of every pixel at the file's depth, checking that the form holds it exactly.
struct Samples {
    std::vector<uint16_t> values;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    int perPixel = 0;
    uint32_t key = 0; // keyed forms: the colour of the clear pixels
};

// The colour the keyed forms mark as clear: that of the first clear pixel.
uint32_t KeyColour(const std::vector<uint32_t>& pixels)
{
    // pixel >> 24 is the alpha; the first fully clear pixel's low 24 bits are the key, and 0
    // (black) is used when no pixel is clear.
    for (uint32_t pixel : pixels)
        if (pixel >> 24 == 0)
            return pixel & 0xFFFFFF;
    return 0;
}

Samples MakeSamples(const std::vector<uint32_t>& pixels, const PngForm& form)
{
    Samples samples;
    const int colourType = ColourType(form.colour);
    // Palette and grey both use one sample per pixel; only the forms with alpha have an even
    // count.
    samples.perPixel = colourType == PNG_COLOR_TYPE_RGBA         ? 4
                       : colourType == PNG_COLOR_TYPE_RGB        ? 3
                       : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
    // top is the largest sample at the depth: 15 at 4 bits, 65535 at 16. It also bounds the
    // palette to top + 1 entries.
    const uint32_t top = (1u << form.bitDepth) - 1;
    std::map<uint32_t, uint16_t> indices;
    std::size_t noise = 0;
    samples.key = Keyed(form.colour) ? KeyColour(pixels) : 0;
    // A keyed form cannot take rounding noise, because a shifted sample would no longer equal the
    // tRNS key.
    EXPECT_FALSE(Keyed(form.colour) && form.roundingNoise) << Describe(form) << ": the key must match exactly";
    // Below 16 bits, a byte must map exactly: at depth 2 (top 3), 85 gives 1, while 100 fails
    // because 300 % 255 is not 0. At 16 bits a byte becomes byte * 257, so 255 becomes 65535.
    const auto scaled = [&](uint32_t byte) -> uint16_t {
        if (form.bitDepth != 16) {
            EXPECT_EQ(byte * top % 255, 0u) << Describe(form) << " cannot hold the level " << byte;
            return static_cast<uint16_t>(byte * top / 255);
        }
        // One counter runs across all samples: n = 0 gives -128, n = 1 gives -31 and n = 2 gives
        // 66. The clamp keeps 0 and 255 inside the 16-bit range.
        const int offset = form.roundingNoise ? static_cast<int>(noise++ * 97 % 257) - 128 : 0;
        return static_cast<uint16_t>(std::clamp(static_cast<int>(byte * 257) + offset, 0, 0xFFFF));
    };
    for (uint32_t pixel : pixels) {
        const uint32_t red = pixel & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel >> 16 & 0xFF, alpha = pixel >> 24;
        if (Opaque(form.colour)) {
            EXPECT_EQ(alpha, 255u) << Describe(form) << " holds opaque pixels only";
        }
        // An opaque pixel must differ from the key colour, and a clear pixel must equal the key
        // with alpha 0.
        if (Keyed(form.colour)) {
            EXPECT_TRUE(alpha == 255 ? (pixel & 0xFFFFFF) != samples.key : pixel == samples.key)
                << Describe(form) << " holds clear pixels of one colour and opaque other colours only, not " << std::hex
                << pixel;
        }
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            // The Palette form ignores alpha, which is already checked as 255. PaletteAlpha keeps
            // it, so one colour at two alphas takes two entries.
            const uint32_t key = Opaque(form.colour) ? pixel & 0xFFFFFF : pixel;
            // A new pixel value gets the next index in order of first appearance, and a repeated
            // value reuses its entry.
            auto [entry, added] = indices.emplace(key, static_cast<uint16_t>(indices.size()));
            if (added) {
                samples.palette.push_back(
                    png_color{static_cast<png_byte>(red), static_cast<png_byte>(green), static_cast<png_byte>(blue)});
                samples.paletteAlpha.push_back(static_cast<png_byte>(alpha));
            }
            samples.values.push_back(entry->second);
            continue;
        }
        // Grey forms store only the red channel, after checking that all three channels are equal.
        if (samples.perPixel <= 2) {
            EXPECT_TRUE(red == green && green == blue) << Describe(form) << " holds grey only";
        }
        samples.values.push_back(scaled(red));
        if (samples.perPixel >= 3) {
            samples.values.push_back(scaled(green));
            samples.values.push_back(scaled(blue));
        }
        // The forms with an even sample count (2 or 4) end each pixel with alpha.
        if (samples.perPixel % 2 == 0)
            samples.values.push_back(scaled(alpha));
    }
    // For forms other than palette, indices stays empty and this check passes.
    EXPECT_LE(indices.size(), std::size_t{top} + 1) << Describe(form) << ": too many pixel values for a palette";
    return samples;
}

// Rows as stored: 16-bit samples big-endian, smaller ones packed from the high bits.
std::vector<std::vector<png_byte>> PackRows(const Samples& samples, uint32_t width, uint32_t height, int depth)
{
    std::vector<std::vector<png_byte>> rows(height);
    // perRow counts samples, not bytes.
    const std::size_t perRow = std::size_t{width} * samples.perPixel;
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<png_byte>& row = rows[y];
        // Each row is rounded up to whole bytes: 3 grey pixels at 2 bits take 6 bits, which is one
        // byte.
        row.assign((perRow * depth + 7) / 8, 0);
        for (std::size_t i = 0; i < perRow; ++i) {
            const uint16_t value = samples.values[y * perRow + i];
            if (depth == 16) {
                row[2 * i] = static_cast<png_byte>(value >> 8);
                row[2 * i + 1] = static_cast<png_byte>(value);
            } else {
                const std::size_t bit = i * depth;
                // Samples fill each byte from its high bits: at depth 2, sample i = 1 starts at
                // bit 2 and shifts left by 8 - 2 - 2 = 4.
                row[bit / 8] |= static_cast<png_byte>(value << (8 - depth - bit % 8));
            }
        }
    }
    return rows;
}

// A made-up profile: a reader that applied it would fail or change colours.
std::vector<png_byte> IccpChunk()
{
    std::vector<png_byte> profile(200);
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i] = static_cast<png_byte>(i * 31);
    uLongf packedSize = compressBound(profile.size());
    // The iCCP layout is profile name, a zero terminator, a compression method byte of 0, then the
    // zlib data.
    std::vector<png_byte> chunk = {'p', 'r', 'o', 'f', 0, 0};
    chunk.resize(chunk.size() + packedSize);
    // compress replaces packedSize with the real compressed length, and the chunk is trimmed to
    // that length.
    compress(chunk.data() + 6, &packedSize, profile.data(), profile.size());
    chunk.resize(6 + packedSize);
    return chunk;
}

} // namespace

std::string Describe(const PngForm& form)
{
    // The names are indexed by the PngColour value, so this list must follow the enum's order.
    static const char* const kNames[] = {"rgba",     "rgb",        "rgb+key", "grey",
                                         "grey+key", "grey+alpha", "palette", "palette+alpha"};
    return std::string(kNames[static_cast<int>(form.colour)]) + " " + std::to_string(form.bitDepth) + "-bit" +
           (form.interlaced ? " interlaced" : "") + (form.roundingNoise ? " off by rounding" : "") +
           (form.colourChunks ? " with colour chunks" : "");
}

std::string EncodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, const PngForm& form)
{
    // A size mismatch is only recorded, and encoding goes on.
    EXPECT_EQ(pixels.size(), std::size_t{width} * height);
    const Samples samples = MakeSamples(pixels, form);
    std::vector<std::vector<png_byte>> rows = PackRows(samples, width, height, form.bitDepth);
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows)
        rowPointers.push_back(row.data());
    const std::vector<png_byte> iccp = IccpChunk();
    // The key, the sink and the vectors are all built before setjmp, so no C++ object is
    // constructed between setjmp and a possible longjmp.
    png_color_16 key{};
    Sink sink;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, Fail, Ignore);
    png_infop info = png_create_info_struct(png);
    // Only C calls from here on: an error jumps back over libpng's frames alone.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << Describe(form) << ": libpng: " << sink.error;
        // On failure the result is an empty string, so WritePng then writes an empty file.
        return {};
    }
    png_set_write_fn(png, &sink, Append, Flush);
    // Depth and colour type go to libpng unchecked, and libpng rejects a combination it does not
    // allow through Fail.
    png_set_IHDR(png, info, width, height, form.bitDepth, ColourType(form.colour),
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only the palette forms fill the palette, so other forms get no PLTE.
    if (!samples.palette.empty())
        png_set_PLTE(png, info, samples.palette.data(), static_cast<int>(samples.palette.size()));
    if (form.colour == PngColour::PaletteAlpha)
        png_set_tRNS(png, info, samples.paletteAlpha.data(), static_cast<int>(samples.paletteAlpha.size()), nullptr);
    if (Keyed(form.colour)) {
        // The key uses the same scaling as the samples, and grey forms take the red level.
        const auto level = [&](uint32_t byte) {
            return static_cast<png_uint_16>(form.bitDepth == 16 ? byte * 257
                                                                : byte * ((1u << form.bitDepth) - 1) / 255);
        };
        key.red = level(samples.key & 0xFF);
        key.green = level(samples.key >> 8 & 0xFF);
        key.blue = level(samples.key >> 16 & 0xFF);
        key.gray = key.red;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (form.colourChunks) {
        png_set_gAMA_fixed(png, info, PNG_FP_1);
        png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
        // Writing the early chunks here places the custom iCCP chunk before PLTE and the image
        // data; png_write_info then writes what remains.
        png_write_info_before_PLTE(png, info);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("iCCP"), iccp.data(), iccp.size());
    }
    png_write_info(png, info);
    // This makes png_write_image make the Adam7 passes itself when the image is interlaced.
    png_set_interlace_handling(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink.bytes;
}

void WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
              const PngForm& form)
{
    WriteBinaryFile(path, EncodePng(width, height, pixels, form));
}

} // namespace testing_support
