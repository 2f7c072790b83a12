#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "SceneFrames.h"
#include "TypicalSprite.h"
#include "image/FrameEncoder.h"
#include "image/HalveImage.h"

namespace {

constexpr int kSide = 128;

using scene_figure::Scene;
using scene_figure::SceneFrames;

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

// Source pixels of the scene's frames, for items per second.
void ScenePixels(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Scene().images.size()) *
                            kSide * kSide);
}

// The call a tool makes, on the scene's frames without shadows: the frames the
// scene draws.
void BM_SceneEncodeFrame(benchmark::State& state)
{
    const SceneFrames& scene = Scene();
    std::vector<std::vector<uint32_t>> images = scene.images; // EncodeFrame takes them unconst
    for (auto _ : state)
        for (std::vector<uint32_t>& image : images) {
            EncodedFrame* frame = EncodeFrame(image.data(), nullptr, kSide, kSide);
            benchmark::DoNotOptimize(frame);
            ReleaseEncodedFrame(frame);
        }
    ScenePixels(state);
}
BENCHMARK(BM_SceneEncodeFrame);

// The same through the pixel-by-pixel reference.
void BM_SceneEncodeFramePlain(benchmark::State& state)
{
    std::vector<std::vector<uint32_t>> images = Scene().images;
    for (auto _ : state)
        for (std::vector<uint32_t>& image : images) {
            EncodedFrame* frame = EncodeFramePlain(image.data(), nullptr, kSide, kSide);
            benchmark::DoNotOptimize(frame);
            ReleaseEncodedFrame(frame);
        }
    ScenePixels(state);
}
BENCHMARK(BM_SceneEncodeFramePlain);

// The frames an import makes of each of the scene's frames: its shadow merged
// in, and the half-size frame, through one kept buffer. Counted in source pixels.
void BM_SceneImportFrames(benchmark::State& state)
{
    const SceneFrames& scene = Scene();
    FrameEncodeBuffer buffer;
    for (auto _ : state)
        for (std::size_t f = 0; f < scene.images.size(); ++f) {
            EncodedFrame* full =
                EncodeMergedFrame(scene.images[f].data(), scene.shadows[f].data(), kSide, kSide, buffer);
            EncodedFrame* half = EncodeHalfFrame(scene.images[f].data(), scene.shadows[f].data(), kSide, kSide, buffer);
            benchmark::DoNotOptimize(full);
            benchmark::DoNotOptimize(half);
            ReleaseEncodedFrame(full);
            ReleaseEncodedFrame(half);
        }
    ScenePixels(state);
}
BENCHMARK(BM_SceneImportFrames);

// The bound for the case above: read every byte of image and shadow once and
// make frames of the same lengths by copying words, with no encoding at all.
void BM_SceneImportBound(benchmark::State& state)
{
    const SceneFrames& scene = Scene();
    const std::vector<uint16_t> words(2 * kSide * kSide, 0x0C01);
    for (auto _ : state)
        for (std::size_t f = 0; f < scene.images.size(); ++f) {
            const uint32_t* image = scene.images[f].data();
            const uint32_t* shadow = scene.shadows[f].data();
            uint32_t any = 0;
            for (std::size_t i = 0; i < std::size_t{kSide} * kSide; ++i)
                any |= image[i] ^ shadow[i];
            benchmark::DoNotOptimize(any);
            EncodedFrame* full = NewEncodedFrame(words.data(), scene.fullWords[f]);
            EncodedFrame* half = NewEncodedFrame(words.data(), scene.halfWords[f]);
            benchmark::DoNotOptimize(full);
            benchmark::DoNotOptimize(half);
            ReleaseEncodedFrame(full);
            ReleaseEncodedFrame(half);
        }
    ScenePixels(state);
}
BENCHMARK(BM_SceneImportBound);

} // namespace

BENCHMARK_MAIN();
