// libFuzzer target: bytes as a sprite file through sprtool's previews (sheet, anim, view, unpack), each timed.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/PreviewCheck.h"
#include "fuzz/SpriteFileCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeTarget(WriteSpriteFileSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckPreviews(data, size));
    return 0;
}
