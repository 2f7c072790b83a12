// libFuzzer target: bytes through both frame file loaders, then halves and encodes what loads.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/TiffFrameCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeTarget(WriteTiffFrameSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckTiffFrame(data, size));
    return 0;
}
