/*
 * Writes 8-bit RGB or RGBA PNGs through libpng. All three public writers share one routine, which
 * differs only in colour type and, for the quick variant, in row filter and compression level. An
 * error inside libpng jumps back to the setjmp point, where the routine frees its structures and
 * returns false. Warnings are dropped.
 */
#include "sprtool/inspect/PngWriter.h"

#include <csetjmp>
#include <png.h>

namespace {

// libpng's own messages would go to standard error unasked; the caller reports.
void IgnoreWarning(png_structp, png_const_charp) {}

void StopOnError(png_structp png, png_const_charp)
{
    // libpng requires its error handler not to return, so this unwinds to the setjmp in WritePng.
    png_longjmp(png, 1);
}

bool WritePng(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels, bool withAlpha,
              bool fast = false)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero only after StopOnError jumps, so any later libpng failure in this
    // function lands here and cleans up. A null info is accepted by the destroy call.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (fast) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        // Level 1 is zlib's fastest setting; with no filters, files come out larger but are
        // written sooner.
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    // Precondition: pixels holds at least height × rowBytes bytes, row after row, top first. For
    // example, a 100-wide RGBA image needs 400 bytes per row.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (withAlpha ? 4 : 3);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePngRgb(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    return WritePng(stream, width, height, rgb, false);
}

bool WritePngRgba(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    return WritePng(stream, width, height, rgba, true);
}

bool WritePngRgbaQuickly(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    return WritePng(stream, width, height, rgba, true, true);
}
