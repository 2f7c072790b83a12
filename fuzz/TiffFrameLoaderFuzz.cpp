// Feeds arbitrary bytes to the frame loader, as a file. A load must fail
// cleanly or give width * height pixels that can all be read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <tiffio.h>

#include "image/TiffFrameLoader.h"

namespace {

int memoryFile = -1;
char memoryFilePath[64];

void IgnoreTiffError(const char*, const char*, va_list) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nearly every input makes libtiff complain; keep the fuzzer's output readable.
    TIFFSetErrorHandler(IgnoreTiffError);
    memoryFile = memfd_create("tiff-frame", 0);
    if (memoryFile < 0)
        std::abort();
    std::snprintf(memoryFilePath, sizeof(memoryFilePath), "/proc/self/fd/%d", memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t* image = LoadTiffFrame(memoryFilePath, width, height);
    if (image != nullptr) {
        uint32_t sum = 0;
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
            sum += image[i];
        std::free(image);
        if (sum == 0xDEADBEEF) // keeps the reads
            std::fputc(' ', stderr);
    }
    return 0;
}
