// Loading a unit sprite file: the full read against the basic read, which
// keeps one frame per facing and passes over the rest; and the save.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TypicalSprite.h"
#include "group/Anim.h"
#include "group/UnitSpriteGroup.h"
#include "image/FrameEncoder.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/FacedSprite.h"
#include "sprite/Sprite.h"

namespace {

constexpr uint16_t kFrames = 16;
constexpr int kSide = 128;

// Encodes the typical image at side x side, with nullptr as the second input. Every frame that
// FillUnit stores comes from here.
EncodedFrame* TypicalFrame(int side)
{
    std::vector<uint32_t> image = TypicalSpriteImage(side);
    return EncodeFrame(image.data(), nullptr, static_cast<uint16_t>(side), static_cast<uint16_t>(side));
}

Anim* StepAnim(uint16_t steps)
{
    Anim* anim = new Anim();
    // Step i shows frame i with no movement and transparency 15. All three arrays are sized to
    // steps.
    anim->numFrames = steps;
    anim->playbackTime = 100;
    anim->frames = new uint16_t[steps];
    anim->deltas = new POINT[steps];
    anim->transparencies = new uint16_t[steps];
    for (uint16_t i = 0; i < steps; ++i) {
        anim->frames[i] = i;
        anim->deltas[i] = POINT{0, 0};
        anim->transparencies[i] = 15;
    }
    return anim;
}

// A unit with five actions of 16 frames of 128 x 128, the faced ones in five facings.
void FillUnit(UnitSpriteGroup& unit)
{
    // Idle and victory get a plain sprite with 16 frames and 16 half-size ones. Every other action
    // gets a faced sprite holding that set for each of kStoredFacings facings.
    for (int action = 0; action < UnitSpriteGroup::kActionCount; ++action) {
        Sprite* sprite;
        if (action == UnitSpriteGroup::ACTION_IDLE || action == UnitSpriteGroup::ACTION_VICTORY) {
            sprite = new Sprite();
            sprite->SetNumFrames(kFrames);
            sprite->AllocFrameArrays();
            for (uint16_t i = 0; i < kFrames; ++i) {
                sprite->SetFrame(i, TypicalFrame(kSide));
                sprite->SetHalfFrame(i, TypicalFrame(kSide / 2));
            }
        } else {
            FacedSprite* faced = new FacedSprite();
            faced->SetNumFrames(kFrames);
            faced->AllocFrameArrays();
            for (uint16_t f = 0; f < kStoredFacings; ++f)
                for (uint16_t i = 0; i < kFrames; ++i) {
                    faced->SetFacingFrame(f, i, TypicalFrame(kSide));
                    faced->SetFacingHalfFrame(f, i, TypicalFrame(kSide / 2));
                }
            sprite = faced;
        }
        sprite->SetWidth(kSide);
        sprite->SetHeight(kSide);
        unit.sprites[action] = sprite;
        unit.anims[action] = StepAnim(kFrames);
    }
}

std::string UnitFilePath()
{
    // The lambda runs once, on the first call, so the unit is built and saved a single time. The
    // process id in the name keeps separate runs from sharing a file.
    static const std::string path = [] {
        std::string name = "/tmp/sprfile_bench_" + std::to_string(getpid()) + ".spr";
        UnitSpriteGroup unit(1);
        FillUnit(unit);
        SaveGroup(name.c_str(), &unit);
        return name;
    }();
    return path;
}

void BM_LoadUnitFull(benchmark::State& state)
{
    const std::string path = UnitFilePath();
    // Constructed outside the loop, so building the group is not part of the timed loads.
    UnitSpriteGroup unit(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(unit.LoadFull(path.c_str()));
}
BENCHMARK(BM_LoadUnitFull)->Unit(benchmark::kMillisecond);

void BM_LoadUnitBasic(benchmark::State& state)
{
    const std::string path = UnitFilePath();
    UnitSpriteGroup unit(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(unit.LoadBasic(path.c_str()));
}
BENCHMARK(BM_LoadUnitBasic)->Unit(benchmark::kMillisecond);

void BM_SaveUnit(benchmark::State& state)
{
    UnitSpriteGroup unit(1);
    FillUnit(unit);
    // Saves to its own path so the file the load benchmarks read is never overwritten. The copy is
    // removed afterwards.
    const std::string path = UnitFilePath() + ".out";
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveGroup(path.c_str(), &unit));
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveUnit)->Unit(benchmark::kMillisecond);

} // namespace

// main is written out instead of BENCHMARK_MAIN so the saved unit file can be removed after the
// benchmarks have run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(UnitFilePath().c_str());
    return 0;
}
