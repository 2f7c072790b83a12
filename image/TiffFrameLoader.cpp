#include "image/TiffFrameLoader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <tiffio.h>

#include "common/InputBudget.h"
#include "common/Messages.h"
#include "image/TiffFileInMemory.h"
#include "image/TiffSampleConversion.h"
#include "image/TiffSampleReader.h"

namespace {

// Larger sides cannot be told through the 16-bit sizes.
constexpr uint32_t kMaxSide = 0xFFFF;
// A frame uses at most four samples a pixel; a few more (extra masks) are
// read past.
constexpr uint16_t kMaxSamplesPerPixel = 16;

// libtiff's error text as its own handler prints it, but given to the
// thread's sink when there is one.
int EmitLibtiffError(TIFF*, void*, const char* module, const char* format, va_list args)
{
    const std::string prefix = module != nullptr ? std::string(module) + ": " : std::string();
    EmitMessage(MessageStream::Err, prefix + FormatMessageText(format, args) + ".\n");
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Errors printed, warnings silenced, for one open file: the host's own
// handlers are neither replaced nor called.
struct PrintingOpenOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();

    PrintingOpenOptions()
    {
        TIFFOpenOptionsSetErrorHandlerExtR(options, EmitLibtiffError, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    }
    ~PrintingOpenOptions() { TIFFOpenOptionsFree(options); }
    PrintingOpenOptions(const PrintingOpenOptions&) = delete;
    PrintingOpenOptions& operator=(const PrintingOpenOptions&) = delete;
};

// Frames are small: mapping and unmapping each file, or reading it strip by
// strip, costs more than reading it whole.
TIFF* OpenQuietly(const char* path, TiffFileInMemory& file, const PrintingOpenOptions& options)
{
    return file.Open(path, options.options);
}

// libtiff's RGBA conversion, turned top row first. nullptr when it fails; with
// stopOnError a strip or tile that cannot be read counts as a failure too.
uint32_t* ReadThroughRGBA(TIFF* tiff, uint32_t width, uint32_t height, bool stopOnError)
{
    auto* image = AllocateSourceImage(width, height);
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
    auto* image = AllocateSourceImage(width, height);
    if (image == nullptr)
        return nullptr;
    if (!ReadStripPlane(tiff, 0, reinterpret_cast<unsigned char*>(image), TIFFScanlineSize(tiff), height,
                        rowsPerStrip)) {
        std::free(image);
        return nullptr;
    }
    return image;
}

// The tags that decide how a file is read.
struct TiffLayoutTags {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsPerStrip = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 1;
    uint16_t planarConfig = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t photometric = 0xFFFF; // none stored
    uint16_t extraSampleCount = 0;
    uint16_t* extraSamples = nullptr;
    uint16_t* colorMap[3] = {nullptr, nullptr, nullptr};

    explicit TiffLayoutTags(TIFF* tiff)
    {
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) == 0)
            rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraSampleCount, &extraSamples);
        if (photometric == PHOTOMETRIC_PALETTE)
            TIFFGetField(tiff, TIFFTAG_COLORMAP, &colorMap[0], &colorMap[1], &colorMap[2]);
    }

    bool AssociatedAlpha() const { return extraSampleCount > 0 && extraSamples[0] == EXTRASAMPLE_ASSOCALPHA; }
};

// Whether what the header asks to decode stays in proportion to the image:
// at most kMaxSamplesPerPixel samples a pixel, and tiles, which are decoded
// whole, of at most four times the image's area (or 256 x 256 pixels).
// Otherwise a few hundred bytes of header could have gigabytes allocated.
bool DecodeInProportion(TIFF* tiff, uint32_t width, uint32_t height, std::string* reason = nullptr)
{
    uint16_t samplesPerPixel = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    if (samplesPerPixel > kMaxSamplesPerPixel) {
        if (reason != nullptr)
            *reason = std::to_string(samplesPerPixel) + " samples a pixel, more than the " +
                      std::to_string(kMaxSamplesPerPixel) + " a frame may have";
        return false;
    }
    if (!TIFFIsTiled(tiff))
        return true;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    const uint64_t tileArea = uint64_t{tileWidth} * tileLength;
    if (tileArea <= std::max<uint64_t>(uint64_t{4} * width * height, 256 * 256))
        return true;
    if (reason != nullptr)
        *reason = "tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileLength) +
                  " pixels, far larger than the image";
    return false;
}

// RGB, grey and palette images of 8-bit or 16-bit samples are read sample by
// sample, whatever their strips, tiles or planes. False for other kinds.
bool ExactSampleLayout(const TiffLayoutTags& tags, TiffSampleLayout& layout)
{
    switch (tags.photometric) {
    case PHOTOMETRIC_RGB:
        layout.colour = TiffColour::Rgb;
        break;
    case PHOTOMETRIC_MINISBLACK:
        layout.colour = TiffColour::Grey;
        break;
    case PHOTOMETRIC_PALETTE:
        layout.colour = TiffColour::Palette;
        break;
    default:
        return false;
    }
    if (layout.colour == TiffColour::Palette) {
        // Premultiplying a palette index has no meaning.
        if (tags.bitsPerSample != 8 || tags.colorMap[0] == nullptr || tags.AssociatedAlpha())
            return false;
        std::copy_n(tags.colorMap, 3, layout.colorMap);
    } else if (tags.bitsPerSample != 8 && tags.bitsPerSample != 16) {
        return false;
    }
    if (tags.samplesPerPixel < ColourSamples(layout.colour))
        return false;
    layout.bitsPerSample = tags.bitsPerSample;
    layout.samplesPerPixel = tags.samplesPerPixel;
    layout.separatePlanes = tags.planarConfig == PLANARCONFIG_SEPARATE;
    layout.associatedAlpha = tags.AssociatedAlpha();
    return true;
}

uint32_t* ReadSamples(TIFF* tiff, const TiffLayoutTags& tags, const TiffSampleLayout& layout)
{
    const std::size_t pixelBytes =
        std::size_t{layout.bitsPerSample} / 8 * (layout.separatePlanes ? 1 : layout.samplesPerPixel);
    if (tags.width == 0 || tags.height == 0)
        return AllocateSourceImage(tags.width, tags.height); // as the stored layout gives it
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    // libtiff must agree that a row is width whole pixels (it would not with subsampling).
    if (scanline <= 0 || static_cast<std::size_t>(scanline) != tags.width * pixelBytes)
        return nullptr;
    const int colourSamples = ColourSamples(layout.colour);
    const uint16_t used = static_cast<uint16_t>(colourSamples + (layout.samplesPerPixel > colourSamples ? 1 : 0));
    const SampleBytes samples =
        ReadSamplePlanes(tiff, tags.width, tags.height, layout.separatePlanes ? used : 1, scanline, pixelBytes);
    if (!samples)
        return nullptr;
    return ConvertSamples(samples.get(), static_cast<std::size_t>(scanline) * tags.height, tags.width, tags.height,
                          layout);
}

// Four interleaved 8-bit samples in strips are the frame's own layout: copied as stored.
// RGB, grey and palette images in any other layout are read sample by sample, so
// their colours stay exact. Anything else without extra samples goes through libtiff's
// RGBA conversion, which has no alpha to spoil there; with alpha it would give colours
// multiplied by alpha (or drop the alpha), so such files are refused.
// On refusal, reason says which layout was refused.
uint32_t* ReadFrame(TIFF* tiff, const TiffLayoutTags& tags, std::string& reason)
{
    if (tags.sampleFormat != SAMPLEFORMAT_UINT && tags.sampleFormat != SAMPLEFORMAT_VOID) {
        reason = tags.sampleFormat == SAMPLEFORMAT_IEEEFP ? "floating-point samples" : "signed or complex samples";
        reason += ", where a frame has unsigned integer samples";
        return nullptr;
    }
    if (!DecodeInProportion(tiff, tags.width, tags.height, &reason))
        return nullptr;
    const bool storedAsFrame = tags.samplesPerPixel == 4 && tags.bitsPerSample == 8 &&
                               tags.planarConfig == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) &&
                               TIFFScanlineSize(tiff) == static_cast<tmsize_t>(tags.width) * 4;
    if (storedAsFrame && !tags.AssociatedAlpha())
        return CopyStrips(tiff, tags.width, tags.height, tags.rowsPerStrip);
    TiffSampleLayout layout;
    if (ExactSampleLayout(tags, layout))
        return ReadSamples(tiff, tags, layout);
    if (tags.extraSampleCount == 0)
        return ReadThroughRGBA(tiff, tags.width, tags.height, true);
    reason = std::to_string(tags.bitsPerSample) + "-bit samples with alpha";
    if (tags.photometric == PHOTOMETRIC_PALETTE)
        reason = tags.AssociatedAlpha() ? "a palette image with associated alpha" : "a palette image of " + reason;
    else if (tags.photometric != PHOTOMETRIC_RGB && tags.photometric != PHOTOMETRIC_MINISBLACK)
        reason = "colour space " + std::to_string(tags.photometric) + " with alpha";
    reason += ", which the frame loader does not read (8-bit or 16-bit RGB or grey with alpha, or 8-bit RGBA, are)";
    return nullptr;
}

// Keeps libtiff's first error as the reason and prints nothing.
int CollectFirstError(TIFF*, void* userData, const char*, const char* format, va_list args)
{
    auto* reason = static_cast<std::string*>(userData);
    if (reason->empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        *reason = text;
    }
    return 1;
}

// Options that route libtiff's errors into reason and drop its warnings, for one open file.
struct QuietOpenOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();

    explicit QuietOpenOptions(std::string& reason)
    {
        TIFFOpenOptionsSetErrorHandlerExtR(options, CollectFirstError, &reason);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    }
    ~QuietOpenOptions() { TIFFOpenOptionsFree(options); }
    QuietOpenOptions(const QuietOpenOptions&) = delete;
    QuietOpenOptions& operator=(const QuietOpenOptions&) = delete;
};

} // namespace

uint32_t* LoadTiffFrame(const char* path, uint16_t& width, uint16_t& height)
{
    const PrintingOpenOptions options;
    TiffFileInMemory file;
    TIFF* tiff = OpenQuietly(path, file, options);
    if (tiff == nullptr)
        return nullptr;
    width = 0xFFFF;
    height = 0xFFFF;

    const TiffLayoutTags tags(tiff);
    uint32_t* image = nullptr;
    std::string reason;
    if (tags.width <= kMaxSide && tags.height <= kMaxSide && FrameWithinBudget(tags.width, tags.height))
        image = ReadFrame(tiff, tags, reason);
    TIFFClose(tiff);
    if (image != nullptr) {
        width = static_cast<uint16_t>(tags.width);
        height = static_cast<uint16_t>(tags.height);
    }
    return image;
}

namespace {

// The decoding half of LoadTiffFrameExplained, for a file libtiff opened (or
// not, when tiff is nullptr) with options that collect into libtiffError.
Result<FrameImage> DecodeExplained(TIFF* tiff, const std::string& libtiffError)
{
    if (tiff == nullptr)
        return Failure{"damaged TIFF data: " +
                       (libtiffError.empty() ? std::string("libtiff could not open it") : libtiffError)};

    const TiffLayoutTags tags(tiff);
    std::string reason;
    OwnedPixels image;
    if (tags.width > kMaxSide || tags.height > kMaxSide)
        reason = std::to_string(tags.width) + " x " + std::to_string(tags.height) +
                 " pixels, larger than the 65535 x 65535 a frame may have";
    else if (!FrameWithinBudget(tags.width, tags.height))
        reason = FrameOverBudgetReason(tags.width, tags.height);
    else
        image.reset(ReadFrame(tiff, tags, reason));
    TIFFClose(tiff);
    if (image != nullptr)
        return FrameImage{std::move(image), static_cast<uint16_t>(tags.width), static_cast<uint16_t>(tags.height)};
    // A decoding failure leaves the reason to libtiff; a refused layout has its own.
    if (reason.empty())
        reason = "damaged TIFF data: " +
                 (libtiffError.empty() ? std::string("the image data cannot be decoded") : libtiffError);
    return Failure{reason};
}

} // namespace

Result<FrameImage> LoadTiffFrameExplained(const char* path)
{
    std::string libtiffError;
    QuietOpenOptions options(libtiffError);
    TiffFileInMemory file;
    return DecodeExplained(file.Open(path, options.options), libtiffError);
}

Result<FrameImage> LoadTiffFrameExplained(const char* name, TiffFileInMemory& held)
{
    std::string libtiffError;
    QuietOpenOptions options(libtiffError);
    return DecodeExplained(held.OpenHeld(name, options.options), libtiffError);
}

uint32_t* LoadTiffFrameRGBA(const char* path, uint16_t& width, uint16_t& height)
{
    const PrintingOpenOptions options;
    TiffFileInMemory file;
    TIFF* tiff = OpenQuietly(path, file, options);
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
    if (imageWidth <= kMaxSide && imageLength <= kMaxSide && FrameWithinBudget(imageWidth, imageLength) &&
        DecodeInProportion(tiff, imageWidth, imageLength))
        image = ReadThroughRGBA(tiff, imageWidth, imageLength, false);
    TIFFClose(tiff);
    width = static_cast<uint16_t>(imageWidth);
    height = static_cast<uint16_t>(imageLength);
    return image;
}
