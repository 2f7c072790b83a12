// libFuzzer target: bytes through savemend's repair of a saved game on tmpfs.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/SavedGameCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeTarget(WriteSavedGameSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckSavedGame(data, size));
    return 0;
}
