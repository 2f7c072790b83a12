/*
 * Writes one frame's 32-bit pixels to disk as a PNG or as a deflate-compressed TIFF, chosen by
 * WriteFrameFile, which also turns a failure into a reason text. Both writers unpack each pixel
 * through RowBytes into red, green, blue and alpha bytes in that order, so the same sample layout
 * reaches either format. The TIFF writer silences libtiff through handlers attached to this one
 * open only. The PNG writer gathers the whole image before handing it to WritePngRgba.
 */
#include "sprtool/inspect/FrameFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tiffio.h>

#include "sprtool/inspect/PngWriter.h"

namespace {

// One row as red, green, blue, alpha bytes.
void RowBytes(const uint32_t* pixels, uint32_t width, std::vector<uint8_t>& row)
{
    // The row buffer is reused from row to row; its size is computed as a size_t so that width * 4
    // cannot wrap around.
    row.resize(std::size_t{width} * 4);
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        row[x * 4] = static_cast<uint8_t>(p);
        row[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
        row[x * 4 + 2] = static_cast<uint8_t>(p >> 16);
        row[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
}

int IgnoreTiffMessage(TIFF*, void*, const char*, const char*, va_list)
{
    // Returning nonzero marks the message as handled, so libtiff prints nothing.
    return 1;
}

bool WriteTiff(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    // libtiff would print its complaints on standard error; the caller reports.
    // The handlers belong to this file alone: the process's stay as they are.
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                   TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "w", options.get());
    bool ok = tiff != nullptr;
    if (ok) {
        // Unassociated alpha means the colours are stored unmultiplied, which matches the format
        // the header promises.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        // The && chain stops at the first field libtiff rejects, and a false ok then skips every
        // row.
        ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
             TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
             TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
             TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
             TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) &&
             TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE) &&
             TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
             TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        std::vector<uint8_t> row;
        for (uint32_t y = 0; ok && y < height; ++y) {
            RowBytes(pixels.data() + std::size_t{y} * width, width, row);
            // TIFFWriteScanline returns 1 on success; any other value ends the loop.
            ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
        }
        // TIFFClose writes the directory: a full disk shows here.
        ok = ok && TIFFFlush(tiff) == 1;
        // TIFFClose is called whether or not the writes succeeded, so the handle is always
        // released.
        TIFFClose(tiff);
    }
    return ok;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr)
        return false;
    std::vector<uint8_t> rgba;
    // The whole image is reserved at once, since every row is appended to it.
    rgba.reserve(std::size_t{width} * height * 4);
    std::vector<uint8_t> row;
    for (uint32_t y = 0; y < height; ++y) {
        RowBytes(pixels.data() + std::size_t{y} * width, width, row);
        rgba.insert(rgba.end(), row.begin(), row.end());
    }
    const bool written = WritePngRgba(stream, width, height, rgba);
    // Buffered data is flushed and checked separately, because a write error may only show at this
    // point. fclose runs in every case, and all three steps must succeed.
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    return std::fclose(stream) == 0 && written && flushed;
}

} // namespace

const char* FrameFileExtension(FrameFileFormat format)
{
    // Any format other than Png gives ".tif".
    return format == FrameFileFormat::Png ? ".png" : ".tif";
}

bool WriteFrameFile(const std::string& path, FrameFileFormat format, uint32_t width, uint32_t height,
                    const std::vector<uint32_t>& pixels, std::string& reason)
{
    // errno is cleared so that a value left by an earlier call cannot show up in the reason; a
    // failure that sets no errno gives the bare text.
    errno = 0;
    const bool written =
        format == FrameFileFormat::Png ? WritePng(path, width, height, pixels) : WriteTiff(path, width, height, pixels);
    if (!written)
        reason =
            std::string("cannot write the frame file") + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    return written;
}
