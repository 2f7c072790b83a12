#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "TypicalSprite.h"
#include "image/FrameEncoder.h"
#include "image/HalveImage.h"

namespace {

constexpr int kSide = 128;

void Pixels(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

void BM_EncodeFrame(benchmark::State& state)
{
    std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    for (auto _ : state) {
        EncodedFrame* frame = EncodeFrame(image.data(), nullptr, kSide, kSide);
        benchmark::DoNotOptimize(frame);
        delete[] frame;
    }
    Pixels(state);
}
BENCHMARK(BM_EncodeFrame);

void BM_EncodeFrameWithShadow(benchmark::State& state)
{
    const std::vector<uint32_t> source = TypicalSpriteImage(kSide);
    const std::vector<uint32_t> shadow = TypicalSpriteShadow(kSide);
    std::vector<uint32_t> image = source;
    for (auto _ : state) {
        // The merge changes the image: start every round from the unmerged one.
        image = source;
        EncodedFrame* frame = EncodeFrame(image.data(), shadow.data(), kSide, kSide);
        benchmark::DoNotOptimize(frame);
        delete[] frame;
    }
    Pixels(state);
}
BENCHMARK(BM_EncodeFrameWithShadow);

// The same frame through a kept buffer, as the imports encode: rows classified in wide steps.
void BM_EncodeMergedFrame(benchmark::State& state)
{
    const std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    const std::vector<uint32_t> shadow = TypicalSpriteShadow(kSide);
    FrameEncodeBuffer buffer;
    for (auto _ : state) {
        EncodedFrame* frame = EncodeMergedFrame(image.data(), shadow.data(), kSide, kSide, buffer);
        benchmark::DoNotOptimize(frame);
        delete[] frame;
    }
    Pixels(state);
}
BENCHMARK(BM_EncodeMergedFrame);

void BM_EncodeFrameWhiteTransparent(benchmark::State& state)
{
    std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    for (auto _ : state) {
        EncodedFrame* frame = EncodeFrameWhiteTransparent(image.data(), kSide, kSide);
        benchmark::DoNotOptimize(frame);
        delete[] frame;
    }
    Pixels(state);
}
BENCHMARK(BM_EncodeFrameWhiteTransparent);

void BM_HalveImage(benchmark::State& state)
{
    const bool average = state.range(0) != 0;
    std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    for (auto _ : state) {
        uint32_t* half = nullptr;
        HalveImage(image.data(), kSide, kSide, half, average);
        benchmark::DoNotOptimize(half);
        std::free(half);
    }
    Pixels(state); // source pixels
}
BENCHMARK(BM_HalveImage)->ArgName("average")->Arg(1)->Arg(0);

// A frame's full and half-size frames with its shadow merged in, as an import
// makes them: through half-size images and a merge, or in one pass each.
void BM_FramePairThroughHalfImages(benchmark::State& state)
{
    const std::vector<uint32_t> source = TypicalSpriteImage(kSide);
    const std::vector<uint32_t> shadow = TypicalSpriteShadow(kSide);
    std::vector<uint32_t> image = source;
    for (auto _ : state) {
        image = source;
        uint32_t* halfImage = nullptr;
        uint32_t* halfShadow = nullptr;
        HalveImage(image.data(), kSide, kSide, halfImage, true);
        HalveImage(shadow.data(), kSide, kSide, halfShadow, false);
        EncodedFrame* half = EncodeFrame(halfImage, halfShadow, kSide / 2, kSide / 2);
        EncodedFrame* full = EncodeFrame(image.data(), shadow.data(), kSide, kSide);
        benchmark::DoNotOptimize(half);
        benchmark::DoNotOptimize(full);
        delete[] half;
        delete[] full;
        std::free(halfImage);
        std::free(halfShadow);
    }
    Pixels(state);
}
BENCHMARK(BM_FramePairThroughHalfImages);

void BM_FramePairInOnePass(benchmark::State& state)
{
    const std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    const std::vector<uint32_t> shadow = TypicalSpriteShadow(kSide);
    FrameEncodeBuffer buffer;
    for (auto _ : state) {
        EncodedFrame* half = EncodeHalfFrame(image.data(), shadow.data(), kSide, kSide, buffer);
        EncodedFrame* full = EncodeMergedFrame(image.data(), shadow.data(), kSide, kSide, buffer);
        benchmark::DoNotOptimize(half);
        benchmark::DoNotOptimize(full);
        delete[] half;
        delete[] full;
    }
    Pixels(state);
}
BENCHMARK(BM_FramePairInOnePass);

} // namespace

BENCHMARK_MAIN();
