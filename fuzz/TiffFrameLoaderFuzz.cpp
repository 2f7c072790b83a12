// Feeds arbitrary bytes to the frame loader, as a file. A load must fail
// cleanly or give width * height pixels that can all be read.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <tiffio.h>

#include "FuzzInputFile.h"
#include "image/TiffFrameLoader.h"

namespace {

const FuzzInputFile* input = nullptr;

void IgnoreTiffError(const char*, const char*, va_list) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nearly every input makes libtiff complain; keep the fuzzer's output readable.
    TIFFSetErrorHandler(IgnoreTiffError);
    input = new FuzzInputFile("tiff-frame");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->Write(data, size);
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t* image = LoadTiffFrame(input->Path(), width, height);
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
