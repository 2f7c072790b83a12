#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/Surface.h"

// Pieces shared by the fuzz targets and by the test that replays the inputs
// that once broke something.

// A file in memory (memfd) with a path that the loaders can open by name.
class MemoryFile {
public:
    explicit MemoryFile(const char* name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const char* Path() const { return path_; }
    // Replaces the contents; false when the bytes could not be stored.
    bool Store(const uint8_t* data, std::size_t size);

private:
    int fd_;
    char path_[64];
};

// A directory of its own on tmpfs (or the temporary folder when there is no
// /dev/shm), removed with its contents when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);
bool ReadWholeFile(const std::string& path, std::string& contents);

// A 16-bit surface inside a frame of guard pixels that no draw may change.
class GuardedSurface {
public:
    GuardedSurface(int32_t width, int32_t height, int32_t guard);

    SurfaceRecord& Record() { return record_; }
    int32_t Width() const { return record_.width; }
    int32_t Height() const { return record_.height; }
    // Fills the inside with a pattern that varies with seed; the guard keeps its own.
    void Fill(uint32_t seed);
    bool GuardIntact() const;
    bool SameWords(const GuardedSurface& other) const { return words_ == other.words_; }

private:
    bool InGuard(std::size_t index) const;
    static uint16_t GuardWord(std::size_t index);

    std::vector<uint16_t> words_;
    std::vector<uint32_t> guardIndices_;
    int32_t guard_;
    int32_t stride_;
    SurfaceRecord record_;
};

// When the environment names a directory in FRAMESMITH_FUZZ_SEEDS, a target's
// start-up writes its seed inputs there and ends the process instead of fuzzing.
const char* SeedDirectoryRequested();
void WriteSeed(const char* directory, const std::string& name, const std::string& bytes);

// What every target's LLVMFuzzerInitialize does: write the seeds and end when
// they are asked for; otherwise send standard output (where rejected inputs
// are reported) and libtiff's error texts away, and set up the pixel tables.
void InitializeTarget(void (*writeSeeds)(const char* directory));

// libFuzzer's entry points call this with a check's result: an empty string
// passes, anything else is printed and aborts, which libFuzzer reports.
void AbortOnFinding(const std::string& finding);
