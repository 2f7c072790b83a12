/*
 * Times loading one 128 x 128 RGBA frame from a TIFF file across several compression schemes and
 * strip heights. Each case writes its own file to a temporary path before its loop and removes it
 * afterwards.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include "TypicalSprite.h"
#include "image/TiffFrameLoader.h"

namespace {

constexpr int kSide = 128;

// Writes the typical sprite as an RGBA frame file; returns its path.
std::string WriteFrameFile(uint16_t compression, uint32_t rowsPerStrip)
{
    char path[] = "/tmp/tiffbenchXXXXXX";
    // mkstemp creates a uniquely named empty file. The descriptor is closed at once so
    // WriteSpriteTiff can write the file by path.
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    close(fd);
    WriteSpriteTiff(path, TypicalSpriteImage(kSide), kSide, compression, rowsPerStrip);
    return path;
}

void BM_LoadTiffFrame(benchmark::State& state)
{
    const uint16_t compression = static_cast<uint16_t>(state.range(0));
    const std::string path = WriteFrameFile(compression, static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        uint16_t width = 0, height = 0;
        uint32_t* image = LoadTiffFrame(path.c_str(), width, height);
        if (image == nullptr)
            state.SkipWithError("frame did not load");
        benchmark::DoNotOptimize(image);
        std::free(image);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
    std::remove(path.c_str());
}
// kSide rows per strip puts the whole frame in one strip; 8 gives 16 strips and 16 gives 8.
BENCHMARK(BM_LoadTiffFrame)
    ->ArgNames({"compression", "rowsPerStrip"})
    ->Args({COMPRESSION_NONE, kSide})
    ->Args({COMPRESSION_NONE, 8})
    ->Args({COMPRESSION_LZW, kSide})
    ->Args({COMPRESSION_ADOBE_DEFLATE, 16})
    ->Args({COMPRESSION_PACKBITS, 16});

} // namespace

BENCHMARK_MAIN();
