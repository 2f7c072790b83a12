// Feeds arbitrary bytes to every sprite file loader, as a file. A load must
// fail cleanly or succeed; a loaded group must survive a second load over it,
// a save, and its destruction.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzInputFile.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/SpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/Sprite.h"

namespace {

const FuzzInputFile* input = nullptr;
const char* memoryFilePath = nullptr;

void LoadEverything()
{
    {
        GoodSpriteGroup group(5);
        group.LoadBasic(memoryFilePath);
        group.LoadFull(memoryFilePath);
        SaveGroup("/dev/null", &group);
    }
    for (int32_t fullIdle : {0, 1}) {
        fullIdleOnBasicLoad = fullIdle;
        UnitSpriteGroup group(1);
        group.LoadBasic(memoryFilePath);
        group.LoadFull(memoryFilePath);
        SaveGroup("/dev/null", &group);
    }
    fullIdleOnBasicLoad = 0;
    {
        ProjectileSpriteGroup group(2);
        group.LoadFull(memoryFilePath);
        group.LoadFull(memoryFilePath);
        SaveGroup("/dev/null", &group);
    }
    {
        EffectSpriteGroup group(3);
        group.LoadFull(memoryFilePath);
        group.LoadFull(memoryFilePath);
        SaveGroup("/dev/null", &group);
    }
    Sprite* sprite = nullptr;
    Anim* anim = nullptr;
    if (LoadSingleSprite(memoryFilePath, &sprite, &anim)) {
        SaveSingleSprite("/dev/null", sprite);
        delete sprite;
        delete anim;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every rejected input prints an error line; keep the fuzzer's output readable.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    input = new FuzzInputFile("sprite-file");
    memoryFilePath = input->Path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->Write(data, size);
    LoadEverything();
    return 0;
}
