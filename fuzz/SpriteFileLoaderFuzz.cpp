// libFuzzer target: bytes through every sprite file loader, then draws what loads every way.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/SpriteFileCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeTarget(WriteSpriteFileSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckSpriteFile(data, size));
    return 0;
}
