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
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    close(fd);
    const std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    TIFF* tiff = TIFFOpen(path, "wl");
    if (tiff == nullptr)
        std::abort();
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    for (uint32_t y = 0; y < kSide; ++y) {
        // Source pixels are the file's bytes on a little-endian machine.
        std::vector<uint32_t> row(image.begin() + y * kSide, image.begin() + (y + 1) * kSide);
        if (TIFFWriteScanline(tiff, row.data(), y, 0) != 1)
            std::abort();
    }
    TIFFClose(tiff);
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
BENCHMARK(BM_LoadTiffFrame)
    ->ArgNames({"compression", "rowsPerStrip"})
    ->Args({COMPRESSION_NONE, kSide})
    ->Args({COMPRESSION_NONE, 8})
    ->Args({COMPRESSION_LZW, kSide})
    ->Args({COMPRESSION_ADOBE_DEFLATE, 16})
    ->Args({COMPRESSION_PACKBITS, 16});

} // namespace

BENCHMARK_MAIN();
