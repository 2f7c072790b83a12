// One whole unit conversion, as framesmith -u runs it, next to the time libtiff
// alone needs to decode the same frame and shadow files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include "TypicalSprite.h"
#include "framesmith/AllocatorSettings.h"
#include "group/UnitSpriteGroup.h"
#include "image/TiffFileInMemory.h"

namespace {

constexpr int kSide = 128;
constexpr int kFrames = 16;
constexpr int kUnitNumber = 7;
constexpr uint32_t kRowsPerStrip = 16;

std::string SpriteBlock(const char* hotPointKeyword, const char* hotPoints)
{
    return std::string("{ SPRITE_NUM_FRAMES ") + std::to_string(kFrames) +
           " SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 128 SPRITE_HEIGHT 128 " + hotPointKeyword + " " + hotPoints + " }\n";
}

std::string AnimBlock()
{
    std::string frames;
    for (int i = 0; i < kFrames; ++i)
        frames += std::to_string(i) + " ";
    return "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES " + std::to_string(kFrames) +
           " ANIM_PLAYBACK_TIME 800 ANIM_DELAY 0 ANIM_FRAME_DATA " + frames +
           "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
}

// The unit's folder: script, and an image and a shadow for every frame of every action and facing.
struct UnitFixture {
    std::filesystem::path directory;
    std::vector<std::string> frameFiles;

    UnitFixture()
    {
        char pattern[] = "/tmp/unitbenchXXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        directory = pattern;
        const std::filesystem::path frames = directory / std::to_string(kUnitNumber);
        std::filesystem::create_directory(frames);

        const std::vector<uint32_t> image = TypicalSpriteImage(kSide);
        const std::vector<uint32_t> shadow = TypicalSpriteShadow(kSide);
        auto add = [&](const std::string& name, const std::vector<uint32_t>& pixels) {
            const std::string path = (frames / name).string();
            WriteSpriteTiff(path, pixels, kSide, COMPRESSION_LZW, kRowsPerStrip);
            frameFiles.push_back(path);
        };
        char name[64];
        for (const char* action : {"m", "a", "w"})
            for (int facing = 1; facing <= 5; ++facing)
                for (int i = 0; i < kFrames; ++i) {
                    std::snprintf(name, sizeof name, "gu%02d%sa%d.%d.tif", kUnitNumber, action, facing, i);
                    add(name, image);
                    std::snprintf(name, sizeof name, "gu%02d%ss%d.%d.tif", kUnitNumber, action, facing, i);
                    add(name, shadow);
                }
        for (const char* action : {"i", "v"})
            for (int i = 0; i < kFrames; ++i) {
                std::snprintf(name, sizeof name, "gu%02d%sa4.%d.tif", kUnitNumber, action, i);
                add(name, image);
                std::snprintf(name, sizeof name, "gu%02d%ss4.%d.tif", kUnitNumber, action, i);
                add(name, shadow);
            }

        const char* faced = "64 120 64 120 64 120 64 120 64 120";
        std::FILE* script = std::fopen((directory / "gu07.txt").c_str(), "w");
        std::fprintf(script, "0 UNIT_SPRITE {\n");
        std::fprintf(script, "UNIT_SPRITE_MOVE 1 %s%s", SpriteBlock("SPRITE_HOT_POINTS", faced).c_str(),
                     AnimBlock().c_str());
        std::fprintf(script, "UNIT_SPRITE_ATTACK 1 UNIT_SPRITE_ATTACK_IS_DIRECTIONAL 1 %s%s",
                     SpriteBlock("SPRITE_HOT_POINTS", faced).c_str(), AnimBlock().c_str());
        std::fprintf(script, "UNIT_SPRITE_IDLE 1 %s%s", SpriteBlock("SPRITE_HOT_POINT", "64 120").c_str(),
                     AnimBlock().c_str());
        std::fprintf(script, "UNIT_SPRITE_VICTORY 1 UNIT_SPRITE_IS_DEATH 0 %s%s",
                     SpriteBlock("SPRITE_HOT_POINT", "64 120").c_str(), AnimBlock().c_str());
        std::fprintf(script, "UNIT_SPRITE_WORK 1 %s%s", SpriteBlock("SPRITE_HOT_POINTS", faced).c_str(),
                     AnimBlock().c_str());
        std::fprintf(script,
                     "UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0 "
                     "UNIT_SPRITE_SHIELDPOINTS 0 }\n");
        std::fclose(script);
    }

    ~UnitFixture() { std::filesystem::remove_all(directory); }
};

UnitFixture& Fixture()
{
    static UnitFixture fixture;
    return fixture;
}

// The conversion prints progress dots; they go to /dev/null while it is timed.
class QuietStandardOutput {
public:
    QuietStandardOutput()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    ~QuietStandardOutput()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

// Opens as libtiff does by default ("r", files mapped into memory), with "rm"
// (plain reads, a seek and a read per strip), or, for "whole", reads each file
// whole first as the frame loader does; then decodes every strip of every file.
bool DecodeAllFrames(const UnitFixture& fixture, const char* mode, std::vector<uint8_t>& pixels)
{
    for (const std::string& path : fixture.frameFiles) {
        TiffFileInMemory file;
        TIFF* tiff = std::string(mode) == "whole" ? file.Open(path.c_str()) : TIFFOpen(path.c_str(), mode);
        if (tiff == nullptr)
            return false;
        const tmsize_t stripSize = TIFFStripSize(tiff);
        uint8_t* cursor = pixels.data();
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, cursor, stripSize);
            if (got < 0) {
                TIFFClose(tiff);
                return false;
            }
            cursor += got;
        }
        benchmark::DoNotOptimize(pixels.data());
        TIFFClose(tiff);
    }
    return true;
}

// Wall and thread CPU time, in seconds, of one call.
struct Elapsed {
    double real = 0;
    double cpu = 0;
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
void Measure(Elapsed& total, Work&& work)
{
    const auto startReal = std::chrono::steady_clock::now();
    const double startCpu = ThreadCpuSeconds();
    work();
    total.cpu += ThreadCpuSeconds() - startCpu;
    total.real += std::chrono::duration<double>(std::chrono::steady_clock::now() - startReal).count();
}

// Each round also decodes the same files with plain reads, untimed, so the
// ratio to libtiff's bare decode comes from rounds that saw the same load.
// to_decode_cpu is that ratio in processor time.
void BM_WholeUnitConversion(benchmark::State& state)
{
    UnitFixture& fixture = Fixture();
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    Elapsed conversion;
    Elapsed decode;
    Elapsed wholeReadDecode;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(fixture.directory);
    {
        QuietStandardOutput quiet;
        for (auto _ : state) {
            Measure(conversion, [&] {
                UnitSpriteGroup group(1);
                if (group.Import(kUnitNumber, 1) != 1 || !group.Save("./gu07.spr"))
                    state.SkipWithError("conversion failed");
            });
            state.PauseTiming();
            Measure(decode, [&] {
                if (!DecodeAllFrames(fixture, "rm", pixels))
                    state.SkipWithError("frame did not decode");
            });
            Measure(wholeReadDecode, [&] {
                if (!DecodeAllFrames(fixture, "whole", pixels))
                    state.SkipWithError("frame did not decode");
            });
            state.ResumeTiming();
        }
    }
    std::filesystem::current_path(previous);
    state.counters["files"] = static_cast<double>(fixture.frameFiles.size());
    if (decode.real > 0 && decode.cpu > 0) {
        state.counters["to_decode_real"] = conversion.real / decode.real;
        state.counters["to_decode_cpu"] = conversion.cpu / decode.cpu;
    }
    // The same decode with each file read whole, as the loader reads it: what
    // the conversion adds beyond reading the pixels.
    if (wholeReadDecode.cpu > 0)
        state.counters["to_whole_read_decode_cpu"] = conversion.cpu / wholeReadDecode.cpu;
}
// Best of the repetitions, next to mean and median, for a machine that others share.
double Smallest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_WholeUnitConversion)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Smallest);

void BM_LibtiffDecodeOnly(benchmark::State& state, const char* mode)
{
    UnitFixture& fixture = Fixture();
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (auto _ : state)
        if (!DecodeAllFrames(fixture, mode, pixels))
            state.SkipWithError("frame did not decode");
    state.counters["files"] = static_cast<double>(fixture.frameFiles.size());
}
BENCHMARK_CAPTURE(BM_LibtiffDecodeOnly, mapped, "r")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Smallest);
BENCHMARK_CAPTURE(BM_LibtiffDecodeOnly, plain_reads, "rm")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Smallest);
BENCHMARK_CAPTURE(BM_LibtiffDecodeOnly, whole_file_reads, "whole")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Smallest);

} // namespace

// framesmith's own setting, so the conversion runs as it does there.
int main(int argc, char** argv)
{
    KeepFreedMemoryForTheRun();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
