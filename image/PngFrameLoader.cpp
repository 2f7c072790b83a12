#include "image/PngFrameLoader.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/InputBudget.h"
#include "common/SafeFiles.h"
#include "image/FrameFileLoader.h"
#include "image/TiffSampleConversion.h"

namespace {

// Larger sides cannot be told through the 16-bit sizes.
constexpr uint32_t kMaxSide = 0xFFFF;
// Deflate's best is a 258-byte match in two bits: no byte of a file inflates
// to more than this. A header claiming more pixels than its file could hold
// is refused before they are allocated.
constexpr uint64_t kMostInflatedPerByte = 1032;

// Everything a decode owns, as plain data: libpng's errors jump back to the
// setjmp in DecodeInto over frames that own nothing, and the caller releases
// what is left here.
struct DecodeState {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
    png_bytep* rows;
    unsigned char* samples16; // 16-bit images: the rows as decoded, before reduction
    uint32_t* pixels;
    uint32_t width;
    uint32_t height;
    char reason[200];
};

void ReadBytes(png_structp png, png_bytep out, std::size_t length)
{
    auto* state = static_cast<DecodeState*>(png_get_io_ptr(png));
    if (length > state->size - state->position)
        png_error(png, "the file ends early");
    std::memcpy(out, state->bytes + state->position, length);
    state->position += length;
}

[[noreturn]] void KeepReasonAndJump(png_structp png, png_const_charp message)
{
    auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
    std::snprintf(state->reason, sizeof state->reason, "damaged PNG data: %s", message);
    png_longjmp(png, 1);
}

// Refusals of the loader's own: the reason as it is.
[[noreturn]] void Refuse(png_structp png, const char* reason)
{
    auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
    std::snprintf(state->reason, sizeof state->reason, "%s", reason);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Asks libpng for four samples a pixel, red first, at the file's 8 or 16 bits.
// Returns the bytes of one sample.
int RequestRgba(png_structp png, png_infop info)
{
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, a tRNS colour to alpha
    png_set_gray_to_rgb(png);
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0)
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int sampleBytes = png_get_bit_depth(png, info) / 8;
    if (png_get_channels(png, info) != 4 ||
        png_get_rowbytes(png, info) != std::size_t{png_get_image_width(png, info)} * 4 * sampleBytes)
        Refuse(png, "libpng did not give four samples a pixel");
    return sampleBytes;
}

void ReduceSamples16(const unsigned char* samples, std::size_t count, uint32_t* pixels)
{
    for (std::size_t i = 0; i < count; ++i, samples += 8) {
        uint32_t pixel = 0;
        for (int s = 0; s < 4; ++s)
            pixel |= uint32_t{ReduceSample16(uint32_t{samples[2 * s]} << 8 | samples[2 * s + 1])} << 8 * s;
        pixels[i] = pixel;
    }
}

// PNG's alpha is unassociated: a pixel of alpha 0 is clear whatever colour it
// holds, and paint programs leave one there (white, or the colour erased). It
// becomes the clear black the encoders take as clear.
void ClearTransparentPixels(uint32_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i] >> 24 == 0)
            pixels[i] = 0;
}

// C from setjmp to the end: no object here has a destructor that the jump
// could skip.
bool DecodeInto(DecodeState* state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, KeepReasonAndJump, IgnoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(state->reason, sizeof state->reason, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, state, ReadBytes);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the pixels; every other chunk,
    // colour management included (the stored values are the pixels, as for
    // TIFF), is skipped unread, so neither its cost nor its faults reach a frame.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    char message[sizeof state->reason];
    if (width > kMaxSide || height > kMaxSide) {
        std::snprintf(message, sizeof message, "the image is %u x %u pixels, larger than a frame can be",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        Refuse(png, message);
    }
    const uint64_t leastImageBytes =
        uint64_t{width} * height * png_get_channels(png, info) * png_get_bit_depth(png, info) / 8;
    if (leastImageBytes > kMostInflatedPerByte * state->size) {
        std::snprintf(message, sizeof message, "the file is too short to hold a %u x %u image",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        Refuse(png, message);
    }
    // A file that can hold its pixels may still decode to far more than a
    // frame: a 1-bit image decodes to 32 times its inflated bytes.
    if (!FrameWithinBudget(width, height)) {
        std::snprintf(message, sizeof message, "%s", FrameOverBudgetReason(width, height).c_str());
        Refuse(png, message);
    }

    const int sampleBytes = RequestRgba(png, info);
    const std::size_t count = std::size_t{width} * height;
    state->pixels = AllocateSourceImage(width, height);
    state->rows = static_cast<png_bytep*>(std::malloc(std::size_t{height} * sizeof(png_bytep)));
    if (sampleBytes == 2)
        state->samples16 = static_cast<unsigned char*>(std::malloc(count * 8));
    if (state->pixels == nullptr || state->rows == nullptr || (sampleBytes == 2 && state->samples16 == nullptr))
        Refuse(png, "out of memory");
    unsigned char* const target = sampleBytes == 2 ? state->samples16 : reinterpret_cast<unsigned char*>(state->pixels);
    for (uint32_t y = 0; y < height; ++y)
        state->rows[y] = target + std::size_t{y} * width * 4 * sampleBytes;
    png_read_image(png, state->rows);
    // The rest of the file must be sound too: a damaged PNG is refused whole.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    if (sampleBytes == 2)
        ReduceSamples16(state->samples16, count, state->pixels);
    ClearTransparentPixels(state->pixels, count);
    state->width = width;
    state->height = height;
    return true;
}

// A file of more than this beside its pixels (stored raw, at 16 bits a
// sample, with the filter bytes of every interlace pass) holds more than a
// frame: the header says which, so such a file is refused before it is read.
constexpr uint64_t kMostBytesBesidePixels = uint64_t{16} << 20;
// Enough of a file for the decoder to refuse it from its first chunks.
constexpr uint64_t kHeaderBytes = uint64_t{64} << 10;

// The sizes IHDR states, when the file starts with a PNG signature and IHDR.
bool PeekHeaderSize(int fd, uint32_t& width, uint32_t& height)
{
    unsigned char header[24];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) || png_sig_cmp(header, 0, 8) != 0 ||
        std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    width = png_get_uint_32(header + 16);
    height = png_get_uint_32(header + 20);
    return true;
}

// How much of a file of size bytes to read: all of it for a frame, only its
// start when that is all the decoder needs to refuse it (no PNG header, or
// sides no frame can have). reason is set when it is refused unread.
uint64_t BytesToRead(int fd, uint64_t size, std::string& reason)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!PeekHeaderSize(fd, width, height) || width > kMaxSide || height > kMaxSide)
        return std::min(size, kHeaderBytes);
    if (!FrameWithinBudget(width, height)) {
        // A small file is decoded, which tells first whether it could hold its pixels at all.
        if (size > kHeaderBytes)
            reason = FrameOverBudgetReason(width, height);
        return std::min(size, kHeaderBytes);
    }
    const uint64_t rawBytes = uint64_t{width} * height * 8 + uint64_t{height} * 15;
    if (size > rawBytes + kMostBytesBesidePixels)
        reason = "the file is " + std::to_string(size) + " bytes, far more than a " + std::to_string(width) + " x " +
                 std::to_string(height) + " image needs";
    return size;
}

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

} // namespace

Result<FrameImage> DecodePngFrame(const unsigned char* bytes, std::size_t size)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        const std::string kind = DescribeNonTiffSignature(bytes, std::min<std::size_t>(size, 16));
        return Failure{"not a PNG file: " + (kind.empty() ? "it is a TIFF image" : kind)};
    }
    DecodeState state{};
    state.bytes = bytes;
    state.size = size;
    const bool decoded = DecodeInto(&state);
    std::free(state.rows);
    std::free(state.samples16);
    OwnedPixels pixels(state.pixels);
    if (!decoded)
        return Failure{state.reason};
    return FrameImage{std::move(pixels), static_cast<uint16_t>(state.width), static_cast<uint16_t>(state.height)};
}

Result<std::optional<FrameImage>> LoadPngFrame(const char* path)
{
    const char* refusal = nullptr;
    const int fd = OpenRegularInput(AT_FDCWD, path, &refusal);
    if (fd < 0 && refusal != nullptr)
        return Failure{"not a regular file"};
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<FrameImage>();
        return Failure{std::strerror(errno)};
    }
    struct stat status {};
    const char* failure = nullptr;
    std::string tooLarge;
    std::unique_ptr<unsigned char, FreeBytes> bytes;
    std::size_t got = 0;
    if (fstat(fd, &status) != 0) {
        failure = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure = "not a regular file";
    } else {
        const auto size = static_cast<std::size_t>(BytesToRead(fd, static_cast<uint64_t>(status.st_size), tooLarge));
        if (!tooLarge.empty())
            failure = tooLarge.c_str();
        else
            bytes.reset(static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1)));
        if (failure == nullptr && bytes == nullptr)
            failure = "out of memory";
        while (failure == nullptr && got < size) {
            const ssize_t n = read(fd, bytes.get() + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failure = std::strerror(errno);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    }
    close(fd);
    if (failure != nullptr)
        return Failure{failure};
    Result<FrameImage> decoded = DecodePngFrame(bytes.get(), got);
    if (!decoded)
        return Failure{decoded.Reason()};
    return std::optional<FrameImage>(std::move(decoded).Value());
}
