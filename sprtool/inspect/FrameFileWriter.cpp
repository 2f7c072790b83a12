#include "sprtool/inspect/FrameFileWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <tiffio.h>

namespace {

// One row as red, green, blue, alpha bytes.
void RowBytes(const uint32_t* pixels, uint32_t width, std::vector<uint8_t>& row)
{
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
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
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
            ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
        }
        // TIFFClose writes the directory: a full disk shows here.
        ok = ok && TIFFFlush(tiff) == 1;
        TIFFClose(tiff);
    }
    return ok;
}

void IgnorePngWarning(png_structp, png_const_charp) {}
void StopOnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's errors (a write failing on a full disk) jump back to the setjmp
// here, so no object of this frame may own memory: the row buffer is the
// caller's.
bool WritePngStream(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
                    std::vector<uint8_t>& row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnPngError, IgnorePngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        RowBytes(pixels.data() + std::size_t{y} * width, width, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr)
        return false;
    std::vector<uint8_t> row(std::size_t{width} * 4);
    const bool written = WritePngStream(stream, width, height, pixels, row);
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    return std::fclose(stream) == 0 && written && flushed;
}

} // namespace

const char* FrameFileExtension(FrameFileFormat format)
{
    return format == FrameFileFormat::Png ? ".png" : ".tif";
}

bool WriteFrameFile(const std::string& path, FrameFileFormat format, uint32_t width, uint32_t height,
                    const std::vector<uint32_t>& pixels, std::string& reason)
{
    errno = 0;
    const bool written = format == FrameFileFormat::Png ? WritePng(path, width, height, pixels)
                                                        : WriteTiff(path, width, height, pixels);
    if (!written)
        reason = std::string("cannot write the frame file") + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    return written;
}
