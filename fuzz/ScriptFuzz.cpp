// libFuzzer target: bytes as the description script of every group kind,
// imported, saved, loaded back and saved again.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeTarget(WriteScriptSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckScript(data, size));
    return 0;
}
