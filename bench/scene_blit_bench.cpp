// Blitters drawing a scene: 80 distinct frames of a walking, turning figure,
// each drawn at 128 fixed places in a 1024 x 768 5:6:5 surface, so frames and
// surface do not sit in cache the way one frame drawn again and again does.
// Every case times a memcpy of the whole surface between its draws and
// reports its own pixel rate as a ratio to it ("ratio"; with repetitions the
// "max" row holds the best ratio). 1:1 draws count the frame's area, scaled draws their
// output area.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "SceneFigure.h"
#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"
#include "render/BlitFrame.h"
#include "render/BlitScaled.h"
#include "render/DrawContext.h"
#include "render/DrawReadyFrame.h"
#include "render/DrawReadyFrames.h"
#include "render/Surface.h"
#include "sprite/Sprite.h"

namespace {

constexpr int kSurfaceWidth = 1024;
constexpr int kSurfaceHeight = 768;
constexpr int kSide = 128;
constexpr int kPositions = 128;

using namespace scene_figure;

struct Scene {
    std::vector<EncodedFrame*> frames;
    std::vector<DrawReadyFrame> ready;       // the same frames laid out for drawing
    double encodedBytes = 0, readyBytes = 0; // per frame
    std::vector<uint16_t> pixels;
    std::vector<uint16_t> copy;
    Sprite sprite;
    std::vector<std::pair<int, int>> positions;
    double opaque = 0, alpha = 0, shadow = 0, runs = 0;

    Scene() : pixels(kSurfaceWidth * kSurfaceHeight), copy(pixels.size())
    {
        pixelFormat565 = 1;
        InitPixelTables();
        for (int facing = 0; facing < kFigureFacings; ++facing)
            for (int step = 0; step < kFigureSteps; ++step) {
                std::vector<uint32_t> image = FigureImage(facing, step);
                frames.push_back(EncodeFrame(image.data(), nullptr, kSide, kSide));
                Count(frames.back());
                ready.emplace_back(frames.back(), kSide, kSide);
                encodedBytes += static_cast<double>(MemSize(frames.back()));
                readyBytes += static_cast<double>(ready.back().MemoryBytes());
            }
        encodedBytes /= static_cast<double>(frames.size());
        readyBytes /= static_cast<double>(frames.size());
        const double all = static_cast<double>(frames.size()) * kSide * kSide;
        opaque /= all;
        alpha /= all;
        shadow /= all;
        runs /= static_cast<double>(frames.size());
        std::mt19937 random(5);
        for (uint16_t& p : pixels)
            p = static_cast<uint16_t>(random());
        sprite.width = kSide;
        sprite.height = kSide;
        sprite.drawTarget = SurfaceRecord{0, pixels.data(), kSurfaceWidth, kSurfaceHeight, kSurfaceWidth * 2};
        // Wholly inside: 0 <= x < W - w and 0 <= y < H - h; with room for the
        // mirrored scaled draw's first column too.
        for (int i = 0; i < kPositions; ++i)
            positions.emplace_back(random() % (kSurfaceWidth - kSide - 1), random() % (kSurfaceHeight - kSide - 1));
    }
    ~Scene()
    {
        for (EncodedFrame* frame : frames)
            ReleaseEncodedFrame(frame);
    }

    void Count(const EncodedFrame* frame)
    {
        for (int row = 0; row < kSide; ++row) {
            if (frame[1 + row] == EMPTY_ROW)
                continue;
            const uint16_t* p = frame + 1 + kSide + frame[1 + row];
            for (;;) {
                const uint16_t header = *p++;
                ++runs;
                switch (RunKind(header)) {
                case RUN_OPAQUE:
                    opaque += RunCount(header);
                    p += RunCount(header);
                    break;
                case RUN_ALPHA:
                    ++alpha;
                    ++p;
                    break;
                case RUN_SHADOW:
                    shadow += RunCount(header);
                    break;
                default:
                    break;
                }
                if (IsRowEnd(header))
                    break;
            }
        }
    }
};

Scene& Shared()
{
    static Scene scene;
    return scene;
}

// This thread's processor time: the machine is shared, and time spent
// waiting for a core belongs to neither the draws nor the copies.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// One iteration draws every frame at every position, consecutive draws going
// to different places. Before the draws at each position comes one memcpy of
// the surface, so copies and draws share whatever the machine is doing.
// draw(frame index, x, y) draws one frame.
template <class Draw>
void RunScene(benchmark::State& state, double pixelsPerDraw, Draw draw)
{
    Scene& scene = Shared();
    const std::size_t frames = scene.frames.size();
    double copySeconds = 0, drawSeconds = 0;
    for (auto _ : state) {
        double iterationSeconds = 0;
        for (int p = 0; p < kPositions; ++p) {
            const double t0 = ThreadSeconds();
            std::memcpy(scene.copy.data(), scene.pixels.data(), scene.pixels.size() * sizeof(uint16_t));
            benchmark::ClobberMemory();
            const double t1 = ThreadSeconds();
            for (std::size_t f = 0; f < frames; ++f) {
                const auto& [x, y] = scene.positions[(p + f * 37) % kPositions];
                draw(f, x, y);
            }
            benchmark::ClobberMemory();
            const double t2 = ThreadSeconds();
            copySeconds += t1 - t0;
            iterationSeconds += t2 - t1;
        }
        drawSeconds += iterationSeconds;
        state.SetIterationTime(iterationSeconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double drawRate = iterations * frames * kPositions * pixelsPerDraw / drawSeconds;
    const double copyRate = iterations * kPositions * scene.pixels.size() / copySeconds;
    state.counters["ratio"] = drawRate / copyRate;
    state.counters["px/s"] = drawRate;
    state.counters["memcpy px/s"] = copyRate;
    state.counters["opaque"] = scene.opaque;
    state.counters["alpha"] = scene.alpha;
    state.counters["shadow"] = scene.shadow;
    state.counters["runs/frame"] = scene.runs;
    state.counters["frame bytes"] = scene.encodedBytes;
    state.counters["ready bytes"] = scene.readyBytes;
}

// The plain calls with nothing installed, as a program makes them: the
// frames' forms are built at their first draw.
template <bool kMirrored>
void ScenePlainCalls(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    SetFirstDrawFormBudget(kDefaultFirstDrawFormBudget);
    RunScene(state, kSide * kSide, [&](std::size_t f, int x, int y) {
        if constexpr (kMirrored)
            BlitFrameMirrored(scene.sprite, scene.frames[f], x, y, kSide, kSide, 16, 0, flags);
        else
            BlitFrame(scene.sprite, scene.frames[f], x, y, kSide, kSide, 16, 0, flags);
    });
    state.counters["first-draw bytes"] =
        static_cast<double>(FirstDrawFormBytes()) / static_cast<double>(FirstDrawFormCount());
}

void BM_SceneBlitFrame(benchmark::State& state)
{
    ScenePlainCalls<false>(state);
}
void BM_SceneBlitFrameMirrored(benchmark::State& state)
{
    ScenePlainCalls<true>(state);
}

// The same calls drawing from the encoded frames alone (no forms built on first draw).
void BM_SceneBlitEncodedFrame(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    SetFirstDrawFormBudget(0);
    RunScene(state, kSide * kSide, [&](std::size_t f, int x, int y) {
        BlitFrame(scene.sprite, scene.frames[f], x, y, kSide, kSide, 16, 0, flags);
    });
    SetFirstDrawFormBudget(kDefaultFirstDrawFormBudget);
}

// The same draws from the frames' draw-ready forms.
void BM_SceneDrawReady(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    RunScene(state, kSide * kSide, [&](std::size_t f, int x, int y) {
        BlitFrame(scene.sprite, scene.ready[f], x, y, 16, 0, flags);
    });
}

// The same draws cycling through fewer distinct frames (the second argument,
// spread over the 80): the scene's forms hold more than level 2 keeps, and
// this shows how much of a draw's time is fetching them.
void BM_SceneDrawReadyDistinct(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    const auto distinct = static_cast<std::size_t>(state.range(1));
    const std::size_t spacing = scene.ready.size() / distinct;
    RunScene(state, kSide * kSide, [&](std::size_t f, int x, int y) {
        BlitFrame(scene.sprite, scene.ready[f % distinct * spacing], x, y, 16, 0, flags);
    });
}

void BM_SceneDrawReadyMirrored(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    RunScene(state, kSide * kSide, [&](std::size_t f, int x, int y) {
        BlitFrameMirrored(scene.sprite, scene.ready[f], x, y, 16, 0, flags);
    });
}

// The encoded blitters of the first cases while a collection holding the
// frames' forms is installed: the path every sprite draw takes.
template <bool kMirrored>
void SceneInstalledCollection(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    DrawReadyFrames forms;
    for (const EncodedFrame* frame : scene.frames)
        forms.Add(frame, kSide, kSide);
    drawReadyFrames = &forms;
    RunScene(state, kSide * kSide, [&](std::size_t f, int x, int y) {
        if constexpr (kMirrored)
            BlitFrameMirrored(scene.sprite, scene.frames[f], x, y, kSide, kSide, 16, 0, flags);
        else
            BlitFrame(scene.sprite, scene.frames[f], x, y, kSide, kSide, 16, 0, flags);
    });
    drawReadyFrames = nullptr;
    state.counters["collection bytes"] = static_cast<double>(forms.MemoryBytes()) / static_cast<double>(forms.Count());
}

void BM_SceneBlitFrameInstalled(benchmark::State& state)
{
    SceneInstalledCollection<false>(state);
}
void BM_SceneBlitFrameMirroredInstalled(benchmark::State& state)
{
    SceneInstalledCollection<true>(state);
}

// At 0.75: 96 x 96 output pixels.
void BM_SceneBlitFrameScaled(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    constexpr int kScaled = kSide * 3 / 4;
    RunScene(state, kScaled * kScaled, [&](std::size_t f, int x, int y) {
        BlitFrameScaled(scene.sprite, scene.frames[f], x, y, kScaled, kScaled, 8, 0, flags, false);
    });
}

double Highest(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

double Lowest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// The scene drawn through the sprite calls with a context per half of the
// surface: the left half's draws, then the right half's, on one thread
// (threads 1), or each half on a thread of its own at once (threads 2).
// The same draws either way, sharing the forms built on first draw. Timed by
// the wall clock: "best" of the repetitions is the least time, "median" the
// median; on a machine busy with other work the second thread may not get a
// core of its own.
void BM_SceneSpriteHalves(benchmark::State& state)
{
    Scene& scene = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    SetFirstDrawFormBudget(kDefaultFirstDrawFormBudget);
    constexpr int kHalf = kSurfaceWidth / 2;
    const SurfaceRecord whole{0, scene.pixels.data(), kSurfaceWidth, kSurfaceHeight, kSurfaceWidth * 2};
    const DrawContext halves[2] = {DrawContext(SurfaceTile(whole, 0, 0, kHalf, kSurfaceHeight)),
                                   DrawContext(SurfaceTile(whole, kHalf, 0, kHalf, kSurfaceHeight))};
    // A sprite per half over the scene's frames, which the scene keeps: the
    // sprites' entries are cleared before they go.
    const auto frames = static_cast<uint16_t>(scene.frames.size());
    Sprite sprites[2];
    for (Sprite& sprite : sprites) {
        sprite.width = kSide;
        sprite.height = kSide;
        sprite.hotPoint = POINT{0, 0};
        sprite.numFrames = frames;
        sprite.AllocFrameArrays();
        for (uint16_t f = 0; f < frames; ++f)
            sprite.frames[f] = scene.frames[f];
    }
    const auto drawHalf = [&](int half) {
        Sprite& sprite = sprites[half];
        for (int p = 0; p < kPositions; ++p)
            for (uint16_t f = 0; f < frames; ++f) {
                const auto& [x, y] = scene.positions[(p + f * 37) % kPositions];
                sprite.currentFrame = f;
                DrawSprite(halves[half], sprite, x % (kHalf - kSide - 1), y, 2, 1.0, 16, 0, flags);
            }
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (threads == 1) {
            drawHalf(0);
            drawHalf(1);
        } else {
            std::thread right(drawHalf, 1);
            drawHalf(0);
            right.join();
        }
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    for (Sprite& sprite : sprites)
        for (uint16_t f = 0; f < frames; ++f)
            sprite.frames[f] = nullptr;
    state.counters["draws"] = 2.0 * kPositions * frames;
}

void SceneArgs(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("max", Highest);
}

BENCHMARK(BM_SceneBlitFrame)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES)->Arg(DRAW_TRANSLUCENT);
BENCHMARK(BM_SceneBlitFrameMirrored)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES);
BENCHMARK(BM_SceneBlitEncodedFrame)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES)->Arg(DRAW_TRANSLUCENT);
BENCHMARK(BM_SceneDrawReady)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES)->Arg(DRAW_TRANSLUCENT);
BENCHMARK(BM_SceneDrawReadyDistinct)->Apply(SceneArgs)->ArgsProduct({{0, DRAW_ALPHA_EDGES}, {1, 8, 20, 40, 80}});
BENCHMARK(BM_SceneDrawReadyMirrored)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES);
BENCHMARK(BM_SceneBlitFrameInstalled)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES)->Arg(DRAW_TRANSLUCENT);
BENCHMARK(BM_SceneBlitFrameMirroredInstalled)->Apply(SceneArgs)->Arg(0)->Arg(DRAW_ALPHA_EDGES);
BENCHMARK(BM_SceneSpriteHalves)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("best", Lowest)
    ->ArgNames({"flags", "threads"})
    ->ArgsProduct({{0, DRAW_ALPHA_EDGES}, {1, 2}});
BENCHMARK(BM_SceneBlitFrameScaled)
    ->Apply(SceneArgs)
    ->Arg(DRAW_ALPHA_EDGES)
    ->Arg(DRAW_ALPHA_EDGES | DRAW_SMOOTH)
    ->Arg(DRAW_ALPHA_EDGES | DRAW_SMOOTH | DRAW_SMOOTH4);

} // namespace

BENCHMARK_MAIN();
