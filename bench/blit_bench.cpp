// Blitter throughput against a memcpy of the whole surface, in pixels per
// second. Blits count the frame's area, transparent pixels included.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"
#include "render/BlitFrame.h"
#include "render/BlitScaled.h"
#include "render/Surface.h"
#include "sprite/Sprite.h"

namespace {

// Pixels on this surface are 16-bit words, so a 1024 x 768 surface is 786432 words, or 1572864
// bytes per copy in BM_SurfaceMemcpy.
constexpr int kSurfaceWidth = 1024;
constexpr int kSurfaceHeight = 768;
constexpr int kFrameSide = 128;

// A typical unit: an opaque body with a partly transparent rim and a little
// shadow at its feet, about 55% transparent, 40% opaque, 5% alpha.
struct UnitFrame {
    // The frame belongs to this object and is freed with delete[] in the destructor. After the
    // constructor the four class fields hold fractions of the frame's area, while runs stays an
    // absolute count of run headers over all rows.
    EncodedFrame* frame = nullptr;
    double transparent = 0, opaque = 0, alpha = 0, shadow = 0, runs = 0;

    UnitFrame()
    {
        // The fixed seed gives every run the same frame, so results stay comparable.
        std::mt19937 random(11);
        std::vector<uint32_t> image(kFrameSide * kFrameSide, 0);
        const double cx = 64, cy = 60, rx = 45, ry = 52;
        for (int row = 0; row < kFrameSide; ++row)
            for (int column = 0; column < kFrameSide; ++column) {
                const double dx = (column - cx) / rx, dy = (row - cy) / ry;
                const double d = dx * dx + dy * dy;
                uint32_t& pixel = image[row * kFrameSide + column];
                const uint32_t rgb = random() & 0xFFFFFF;
                // Inside 0.88 of the ellipse is opaque, the ring from 0.88 to 1.0 is the soft rim,
                // and outside that lies either the shadow ellipse or clear ground.
                if (d < 0.88) {
                    pixel = rgb | 0xFF000000u;
                    ++opaque;
                } else if (d < 1.0) {
                    // 1 + random() % 254 ranges over 1 to 254, so rim pixels are never fully clear
                    // or fully opaque.
                    pixel = rgb | (1 + random() % 254) << 24;
                    ++alpha;
                } else {
                    // The shadow is a flat ellipse 30 wide and 4 high in half-axes, centred at
                    // column 64, row 120, below the body.
                    const double sx = (column - 64) / 30.0, sy = (row - 120) / 4.0;
                    if (sx * sx + sy * sy < 1.0) {
                        pixel = 0x80FF00FFu; // magenta: shadow
                        ++shadow;
                    } else {
                        ++transparent;
                    }
                }
            }
        frame = EncodeFrame(image.data(), nullptr, kFrameSide, kFrameSide);
        // Walks the encoded rows as they are laid out here: frame[1 + row] is EMPTY_ROW or an
        // offset from frame + 1 + kFrameSide. Each header is followed by RunCount words for an
        // opaque run, one word for an alpha run and none otherwise, and IsRowEnd marks a row's
        // last header.
        for (int row = 0; row < kFrameSide; ++row) {
            if (frame[1 + row] == EMPTY_ROW)
                continue;
            const uint16_t* p = frame + 1 + kFrameSide + frame[1 + row];
            for (;;) {
                const uint16_t header = *p++;
                ++runs;
                p += RunKind(header) == RUN_OPAQUE ? RunCount(header) : RunKind(header) == RUN_ALPHA ? 1 : 0;
                if (IsRowEnd(header))
                    break;
            }
        }
        // The class counts become fractions of the 16384 pixels; runs is left as a count.
        const double all = kFrameSide * kFrameSide;
        transparent /= all;
        opaque /= all;
        alpha /= all;
        shadow /= all;
    }
    ~UnitFrame() { delete[] frame; }
};

struct Fixture {
    UnitFrame unit;
    std::vector<uint16_t> pixels;
    SurfaceRecord surface;
    Sprite sprite;
    std::vector<std::pair<int, int>> positions;

    // Random 16-bit noise on the surface gives each blit a varied background; the pitch is given
    // in bytes, two per pixel.
    Fixture() : pixels(kSurfaceWidth * kSurfaceHeight)
    {
        pixelFormat565 = 1;
        InitPixelTables();
        std::mt19937 random(5);
        for (uint16_t& p : pixels)
            p = static_cast<uint16_t>(random());
        surface = SurfaceRecord{0, pixels.data(), kSurfaceWidth, kSurfaceHeight, kSurfaceWidth * 2};
        sprite.width = kFrameSide;
        sprite.height = kFrameSide;
        sprite.drawTarget = surface;
        // Wholly inside: 0 <= x < W - w and 0 <= y < H - h.
        for (int i = 0; i < 509; ++i)
            positions.emplace_back(random() % (kSurfaceWidth - kFrameSide - 1),
                                   random() % (kSurfaceHeight - kFrameSide - 1));
    }
};

// Built once, on the first benchmark's first call and outside its timed loop, then shared by every
// benchmark.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void SetFrameCounters(benchmark::State& state, const Fixture& f)
{
    state.SetItemsProcessed(state.iterations() * kFrameSide * kFrameSide);
    // These counters report the frame's makeup next to the timings.
    state.counters["transparent"] = f.unit.transparent;
    state.counters["opaque"] = f.unit.opaque;
    state.counters["alpha"] = f.unit.alpha;
    state.counters["shadow"] = f.unit.shadow;
    state.counters["runs"] = f.unit.runs;
}

void BM_SurfaceMemcpy(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<uint16_t> copy(f.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f.pixels.data(), f.pixels.size() * sizeof(uint16_t));
        // Keeps the copy from being optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSurfaceWidth * kSurfaceHeight);
    state.SetBytesProcessed(state.iterations() * kSurfaceWidth * kSurfaceHeight * 2);
}
BENCHMARK(BM_SurfaceMemcpy);

void BM_BlitFrame(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    size_t next = 0;
    for (auto _ : state) {
        const auto& [x, y] = f.positions[next];
        // Cycles through the 509 positions so successive blits land in different places.
        next = next + 1 == f.positions.size() ? 0 : next + 1;
        BlitFrame(f.sprite, f.unit.frame, x, y, kFrameSide, kFrameSide, 16, 0, flags);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state, f);
}
// Registers three flag sets, so each blit path is timed with and without its extra work.
BENCHMARK(BM_BlitFrame)->Arg(0)->Arg(DRAW_ALPHA_EDGES)->Arg(DRAW_TRANSLUCENT);

void BM_BlitFrameMirrored(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    size_t next = 0;
    for (auto _ : state) {
        const auto& [x, y] = f.positions[next];
        next = next + 1 == f.positions.size() ? 0 : next + 1;
        BlitFrameMirrored(f.sprite, f.unit.frame, x, y, kFrameSide, kFrameSide, 16, 0, flags);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state, f);
}
BENCHMARK(BM_BlitFrameMirrored)->Arg(0)->Arg(DRAW_ALPHA_EDGES);

void BM_BlitFrameScaled(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto flags = static_cast<uint16_t>(state.range(0));
    // With side 96 the 128 x 128 frame is drawn at 96 x 96, but items still count the 16384 source
    // pixels.
    const int side = static_cast<int>(state.range(1));
    size_t next = 0;
    for (auto _ : state) {
        const auto& [x, y] = f.positions[next];
        next = next + 1 == f.positions.size() ? 0 : next + 1;
        BlitFrameScaled(f.sprite, f.unit.frame, x, y, side, side, 8, 0, flags, false);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state, f);
}
BENCHMARK(BM_BlitFrameScaled)->Args({0, 96})->Args({DRAW_ALPHA_EDGES | DRAW_SMOOTH | DRAW_SMOOTH4, 96});

} // namespace

BENCHMARK_MAIN();
