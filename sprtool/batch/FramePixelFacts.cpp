/*
 * Answers questions about a frame file that the frame loader does not: whether a PNG or TIFF keeps
 * an alpha channel, what a PNG holds under alpha 0, and whether a frame's clear pixels look like a
 * lost alpha channel. PNGs are read through libpng's simplified reader and TIFFs through libtiff
 * with silent handlers set for that file alone. Pixels are 32-bit values with red in the lowest
 * byte and alpha in the top byte, as PixelText reads them.
 */
#include "sprtool/batch/FramePixelFacts.h"

#include <png.h>
#include <tiffio.h>

#include <cstdarg>
#include <memory>
#include <optional>

#include "image/PixelFormat.h"

namespace {

// Masks off the top byte, alpha, leaving the three colour bytes of a pixel.
constexpr uint32_t kColorBits = 0x00FFFFFF;

// Whether a PNG keeps alpha or a transparent colour; one without loads as opaque pixels.
bool PngHasAlpha(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A file whose header libpng cannot read answers true, as HasAlphaChannel does for a TIFF that
    // libtiff cannot open.
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return true; // the loader read it; nothing more to tell
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&image);
    return alpha;
}

// Returns without printing, so libtiff's errors and warnings about this file stay out of check's
// output.
int IgnoreTiffMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

bool IsPngFile(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string PixelText(uint32_t pixel)
{
    return "colour (" + std::to_string(pixel & 0xFF) + ", " + std::to_string(pixel >> 8 & 0xFF) + ", " +
           std::to_string(pixel >> 16 & 0xFF) + ") with alpha " + std::to_string(pixel >> 24);
}

uint16_t Color565(uint32_t pixel)
{
    uint16_t color = 0;
    uint8_t alpha = 0;
    ConvertPixel(pixel, color, alpha);
    return color;
}

bool HasAlphaChannel(const std::string& path)
{
    if (IsPngFile(path))
        return PngHasAlpha(path);
    // Quiet, and with handlers of this file alone: the process's stay as they are.
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                   TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options.get());
    if (tiff == nullptr)
        return true; // the loader read it; nothing more to tell
    // These defaults stand when a tag is absent; photometric stays RGB, so an untagged file is
    // taken to have three colour samples.
    uint16_t samples = 1, photometric = PHOTOMETRIC_RGB, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(tiff);
    const uint16_t colourSamples = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    // Example: an RGB file with 4 samples, or a non-RGB one with 2, has a sample beyond its colour
    // and counts as having alpha; so does any file that lists extra samples.
    return extraCount > 0 || samples > colourSamples;
}

std::vector<uint32_t> RawPngPixels(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    // Asking for RGBA has libpng expand palette, grey and transparent-colour images to four bytes
    // per pixel, which fills the uint32_t buffer one pixel per element.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

std::size_t ColoursUnderLostAlpha(const uint32_t* pixels, std::size_t count, bool whiteTransparent)
{
    std::size_t coloured = 0;
    std::optional<uint32_t> firstColour;
    bool severalColours = false;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t colour = pixels[i] & kColorBits;
        // With white transparency on, a pixel whose 16-bit colour has every bit set is skipped
        // before its alpha is looked at, so it neither counts nor ends the search.
        const bool white = whiteTransparent && Color565(pixels[i]) == 0xFFFF;
        if (white)
            continue;
        // Any other pixel with nonzero alpha shows something, so the frame is not empty and the
        // answer is 0.
        if (pixels[i] >> 24 != 0)
            return 0;
        if (colour == 0)
            continue;
        ++coloured;
        if (!firstColour)
            firstColour = colour;
        severalColours |= colour != *firstColour;
    }
    // Example: 64 pixels with 10 of two different colours under alpha 0 gives 80 >= 64, so 10;
    // with 7 it gives 56 < 64, so 0; ten pixels of a single colour also give 0.
    return severalColours && coloured * 8 >= count ? coloured : 0;
}

void ClearTransparentPngPixels(const std::string& path, uint32_t* pixels, std::size_t count)
{
    if (pixels == nullptr || !IsPngFile(path))
        return;
    for (std::size_t i = 0; i < count; ++i) {
        // The whole pixel becomes 0, so every clear pixel compares equal whatever colour it held.
        if (pixels[i] >> 24 == 0)
            pixels[i] = 0;
    }
}
