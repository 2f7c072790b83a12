// libFuzzer target: bytes through the PNG frame loader, then halves and encodes what loads.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/PngFrameCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeTarget(WritePngFrameSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckPngFrame(data, size));
    return 0;
}
