// SDL2's colour-key RLE encode beside our encoder, on the scene's 80 frames in
// one run, so that their ratio holds on a busy machine. Built only where
// pkg-config finds sdl2 (Debian's libsdl2-dev).
//
// SDL encodes a surface's runs when the surface is first mapped for a blit
// with RLE asked for; it encodes colour-key runs for a blit onto a surface of
// the source's own format (the frame's 32-bit pixels, alpha byte unused). So
// each SDL round makes a surface over the frame's pixels, sets the colour key
// (the clear pixels' colour, 0) and RLE, and blits it onto a 1 x 1 surface:
// the blit itself draws one pixel. The round checks that the surface came out
// RLE-encoded. BM_SdlSurfaceWithoutRle is the same round without RLE, the part
// of it that is not the encode.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "SceneFrames.h"

namespace {

using scene_figure::kFigureSide;
using scene_figure::Scene;
using scene_figure::SceneFrames;

void ScenePixels(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Scene().images.size()) *
                            kFigureSide * kFigureSide);
}

SDL_Surface* Target()
{
    static SDL_Surface* const target = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_XBGR8888);
    if (target == nullptr) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        std::abort();
    }
    return target;
}

template <bool kRle>
void SdlColorKeyRound(benchmark::State& state)
{
    std::vector<std::vector<uint32_t>> images = Scene().images;
    SDL_Surface* const target = Target();
    for (auto _ : state)
        for (std::vector<uint32_t>& image : images) {
            // Source pixels are R, G, B, A bytes: XBGR8888 as a 32-bit word.
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.data(), kFigureSide, kFigureSide, 32,
                                                                      kFigureSide * 4, SDL_PIXELFORMAT_XBGR8888);
            if (surface == nullptr || SDL_SetColorKey(surface, SDL_TRUE, 0) != 0 ||
                SDL_SetSurfaceRLE(surface, kRle ? 1 : 0) != 0 ||
                SDL_BlitSurface(surface, nullptr, target, nullptr) != 0) {
                state.SkipWithError(SDL_GetError());
                return;
            }
            if (((surface->flags & SDL_RLEACCEL) != 0) != kRle) {
                state.SkipWithError("the surface's RLE state is not the one asked for");
                return;
            }
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    ScenePixels(state);
}

void BM_SdlColorKeyRle(benchmark::State& state)
{
    SdlColorKeyRound<true>(state);
}
BENCHMARK(BM_SdlColorKeyRle);

void BM_SdlSurfaceWithoutRle(benchmark::State& state)
{
    SdlColorKeyRound<false>(state);
}
BENCHMARK(BM_SdlSurfaceWithoutRle);

// Ours on the same frames: the call a tool makes, and the frames an import
// makes (the shadow merged in, and the half-size frame).
void BM_EncodeFrame(benchmark::State& state)
{
    std::vector<std::vector<uint32_t>> images = Scene().images;
    for (auto _ : state)
        for (std::vector<uint32_t>& image : images) {
            EncodedFrame* frame = EncodeFrame(image.data(), nullptr, kFigureSide, kFigureSide);
            benchmark::DoNotOptimize(frame);
            ReleaseEncodedFrame(frame);
        }
    ScenePixels(state);
}
BENCHMARK(BM_EncodeFrame);

void BM_ImportFrames(benchmark::State& state)
{
    const SceneFrames& scene = Scene();
    FrameEncodeBuffer buffer;
    for (auto _ : state)
        for (std::size_t f = 0; f < scene.images.size(); ++f) {
            EncodedFrame* full =
                EncodeMergedFrame(scene.images[f].data(), scene.shadows[f].data(), kFigureSide, kFigureSide, buffer);
            EncodedFrame* half =
                EncodeHalfFrame(scene.images[f].data(), scene.shadows[f].data(), kFigureSide, kFigureSide, buffer);
            benchmark::DoNotOptimize(full);
            benchmark::DoNotOptimize(half);
            ReleaseEncodedFrame(full);
            ReleaseEncodedFrame(half);
        }
    ScenePixels(state);
}
BENCHMARK(BM_ImportFrames);

} // namespace

BENCHMARK_MAIN();
