// Repairing a saved game with a 50 MiB state, next to the floor that zlib
// alone sets: one uncompress and one compress2 of the same data.
#include "savemend/SaveRepair.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// 50 << 20 is 52,428,800 bytes, which MakeState walks as 1,638,400 rows of 32.
constexpr std::size_t kStateSize = 50u << 20;
constexpr std::size_t kRecordCount = 8;

// Appends value as four bytes, lowest first, so 200 becomes C8 00 00 00.
void PutWord(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// A state that compresses about as well as a real one: rows of 32 bytes with
// small counters, a few noisy words, long stretches of zeros, and a few player
// records.
std::string MakeState()
{
    std::string state(kStateSize, '\0');
    // A fixed seed and a linear congruential step build the same bytes on every run, so timings
    // compare across runs.
    std::uint32_t x = 12345;
    for (std::size_t row = 0; row + 32 <= state.size(); row += 32) {
        x = x * 1103515245u + 12345u;
        std::uint32_t r = x >> 8;
        if (r % 4 == 0)
            continue; // an unused row
        // This byte changes once every 32,768 bytes (1,024 rows) and wraps through char; row
        // 65,536 gets 2.
        state[row] = static_cast<char>(row >> 15);
        state[row + 1] = static_cast<char>(r % 5);
        state[row + 4] = static_cast<char>(r);
        state[row + 5] = static_cast<char>(r >> 8);
        state[row + 8] = static_cast<char>(r % 3);
        state[row + 12] = static_cast<char>((r >> 4) % 100);
        state[row + 16] = 1;
    }
    const char signature[12] = {'V', 'E', 'L', 'D', '8', '9', '-', 'U', 0x7C, 0x7D, 0x7E, 0x7F};
    for (std::size_t record = 0; record < kRecordCount; ++record)
        std::memcpy(&state[(record + 1) * (kStateSize / (kRecordCount + 1))], signature, sizeof signature);
    return state;
}

std::string Compress(const std::string& data)
{
    // compressBound is zlib's worst case for this input, so compress2 never runs out of room. The
    // string is then cut to the length compress2 reports.
    uLongf length = compressBound(data.size());
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  data.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

struct Fixture {
    // Members initialise in declaration order: stream needs state, and the constructor body needs
    // both.
    std::string state = MakeState();
    std::string stream = Compress(state);
    std::string file;

    Fixture()
    {
        // The file is built as a 1552-byte block opening with an 8-byte tag (seven characters and
        // the terminator), words 200 and 300, 2 * 200 * 300 bytes, three zero words and 32
        // entries. Then come 1976 filler bytes, the state's size, the stream's size and the
        // stream.
        std::string header(1552, 'h');
        std::memcpy(header.data(), "QRB0048", 8);
        file = header;
        PutWord(file, 200);
        PutWord(file, 300);
        file.append(2 * 200 * 300, 'g');
        PutWord(file, 0);
        PutWord(file, 0);
        PutWord(file, 0);
        for (int entry = 0; entry < 32; ++entry) {
            PutWord(file, entry % 3);
            if (entry % 3 != 0)
                file.append(512, 'b');
            file.append(20, 't');
        }
        file.append(1976, 'z');
        PutWord(file, static_cast<std::uint32_t>(state.size()));
        PutWord(file, static_cast<std::uint32_t>(stream.size()));
        file += stream;
    }
};

Fixture& SharedFixture()
{
    // Built once, on first use, and shared by both benchmarks, so the 50 MiB state is generated
    // and compressed only a single time.
    static Fixture fixture;
    return fixture;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The repair prints its progress; keep it out of the benchmark's report.
class QuietStdout {
public:
    QuietStdout()
    {
        // Flushing before the swap sends anything already buffered to the real stdout. The
        // destructor's flush sends the repair's output to /dev/null before stdout is put back.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

void BM_RepairSavedGame(benchmark::State& state)
{
    Fixture& fixture = SharedFixture();
    // mkdtemp replaces the XXXXXX in place, so pattern must be a writable array.
    char pattern[] = "/tmp/savemend-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    std::string dir = pattern;
    std::string path = dir + "/game.sav";
    for (auto _ : state) {
        // Rewriting the file untimed gives every repair the same starting bytes, whatever the
        // previous repair left behind.
        state.PauseTiming();
        WriteFile(path, fixture.file);
        state.ResumeTiming();
        int result;
        {
            QuietStdout quiet;
            result = repair_saved_game(path.c_str());
        }
        if (result != 0)
            state.SkipWithError("repair failed");
    }
    // Counted in uncompressed state bytes, as the floor is, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.state.size()));
    std::filesystem::remove_all(dir);
}

void BM_UncompressCompressFloor(benchmark::State& state)
{
    Fixture& fixture = SharedFixture();
    std::vector<Bytef> inflated(fixture.state.size());
    std::vector<Bytef> deflated(compressBound(fixture.state.size()));
    for (auto _ : state) {
        // Reset on each pass, because zlib overwrites these with the lengths it produced.
        uLongf inflatedLength = inflated.size();
        uLongf deflatedLength = deflated.size();
        if (uncompress(inflated.data(), &inflatedLength, reinterpret_cast<const Bytef*>(fixture.stream.data()),
                       fixture.stream.size()) != Z_OK ||
            compress2(deflated.data(), &deflatedLength, inflated.data(), inflatedLength, Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(deflated.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.state.size()));
}

// On a shared machine the fastest repetition is the steadiest figure.
double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// Each repetition runs exactly two iterations, over five repetitions. The min row keeps the
// fastest repetition by wall-clock time.
BENCHMARK(BM_UncompressCompressFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RepairSavedGame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

} // namespace

BENCHMARK_MAIN();
