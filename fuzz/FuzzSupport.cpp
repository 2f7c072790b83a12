/*
 * Gives the fuzz targets their shared plumbing: memfd files and a scratch directory that removes
 * itself, so loaders that take a path can open each input; whole-file read and write helpers; a
 * 16-bit surface framed by guard words that are checked after drawing; and the start-up and abort
 * paths every target goes through. InitializeTarget must run before any check, since it builds the
 * pixel tables and, when seeds are asked for, writes them and exits. AbortOnFinding turns a
 * non-empty check result into an abort, which libFuzzer records.
 */
#include "fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/Messages.h"
#include "image/PixelFormat.h"

// memfd_create gives an anonymous in-memory file, and its /proc/self/fd path lets code that only
// takes a file name open it; without it no input could be checked, so failure aborts.
MemoryFile::MemoryFile(const char* name) : fd_(memfd_create(name, 0)), path_{}
{
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    std::snprintf(path_, sizeof(path_), "/proc/self/fd/%d", fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

bool MemoryFile::Store(const uint8_t* data, std::size_t size)
{
    // Truncating first means a shorter input leaves no tail of the previous one.
    if (ftruncate(fd_, 0) != 0)
        return false;
    std::size_t done = 0;
    // pwrite may store fewer bytes than asked, so the loop resumes at the offset reached; a zero
    // or negative count ends with false.
    while (done < size) {
        const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/framesmith-fuzz-XXXXXX"
                                                                     : (std::filesystem::temp_directory_path() /
                                                                        "framesmith-fuzz-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern's buffer becomes the created
    // directory's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // Errors go into the error code instead of being thrown, since a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr)
        return false;
    // An empty input still creates or truncates the file, and fwrite is skipped for it; fclose is
    // checked as well, because buffered bytes may only fail to reach the file then.
    const bool written = size == 0 || std::fwrite(data, 1, size, stream) == size;
    return std::fclose(stream) == 0 && written;
}

bool ReadWholeFile(const std::string& path, std::string& contents)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    contents.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    // Reaching the end of the stream sets its eof and fail bits, so only bad counts as a read
    // error.
    return !stream.bad();
}

// Example: width 4, height 3 and guard 2 give a stride of 8 and 8 * 7 = 56 words, with the pixels
// starting at word 2 * 8 + 2 = 18; pitch is in bytes, two per word. Each word starts as its
// index's guard value, and the guard indices are listed once so GuardIntact need not recompute
// them.
GuardedSurface::GuardedSurface(int32_t width, int32_t height, int32_t guard)
    : words_(static_cast<std::size_t>(width + 2 * guard) * (height + 2 * guard)),
      guard_(guard),
      stride_(width + 2 * guard)
{
    record_.surface = 0x5EED;
    record_.pixels = words_.data() + static_cast<std::size_t>(guard) * stride_ + guard;
    record_.width = width;
    record_.height = height;
    record_.pitch = stride_ * 2;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        words_[i] = GuardWord(i);
        if (InGuard(i))
            guardIndices_.push_back(static_cast<uint32_t>(i));
    }
}

bool GuardedSurface::InGuard(std::size_t index) const
{
    // Splits the index into row and column of the padded buffer; any position outside the width by
    // height window that starts at (guard, guard) is guard.
    const auto row = static_cast<int32_t>(index / stride_), column = static_cast<int32_t>(index % stride_);
    return row < guard_ || row >= guard_ + record_.height || column < guard_ || column >= guard_ + record_.width;
}

uint16_t GuardedSurface::GuardWord(std::size_t index)
{
    // Depends only on the index, so GuardIntact can recompute the expected word without storing a
    // copy.
    return static_cast<uint16_t>(index * 0x9E37u ^ 0xA5C3u);
}

void GuardedSurface::Fill(uint32_t seed)
{
    // A seeded linear congruential sequence, of which only each state's upper 16 bits become a
    // word; guard words are skipped without advancing the state, so the inside depends only on
    // seed and the surface's shape.
    uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (InGuard(i))
            continue;
        state = state * 1103515245u + 12345u;
        words_[i] = static_cast<uint16_t>(state >> 16);
    }
}

bool GuardedSurface::GuardIntact() const
{
    for (uint32_t i : guardIndices_)
        if (words_[i] != GuardWord(i))
            return false;
    return true;
}

const char* SeedDirectoryRequested()
{
    const char* directory = std::getenv("FRAMESMITH_FUZZ_SEEDS");
    // An unset variable and an empty one both mean fuzzing as usual.
    return directory != nullptr && *directory != '\0' ? directory : nullptr;
}

void WriteSeed(const char* directory, const std::string& name, const std::string& bytes)
{
    // create_directories throws if it cannot create the folder; a failed write names the path and
    // ends with status 1.
    std::filesystem::create_directories(directory);
    const std::string path = std::string(directory) + "/" + name;
    if (!WriteWholeFile(path, bytes.data(), bytes.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void InitializeTarget(void (*writeSeeds)(const char* directory))
{
    InitPixelTables();
    // Seed writing ends the process with status 0, so the set-up below runs only when no seed
    // directory is asked for.
    if (const char* directory = SeedDirectoryRequested()) {
        writeSeeds(directory);
        std::exit(0);
    }
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    // libtiff reports every file it refuses on standard error, where libFuzzer
    // reports too: the target's own opens and, through their sink, the library's.
    TIFFSetErrorHandler(nullptr);
    // Static, so the sink outlives this function and stays in place for the rest of the process;
    // the lambda drops every message.
    static const ScopedMessageSink quiet([](MessageStream, std::string_view) {});
}

// Present under the sanitizers: prints where their reports go, which stays
// open when libFuzzer closes the target's standard error (-close_fd_mask).
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

void AbortOnFinding(const std::string& finding)
{
    if (finding.empty())
        return;
    std::fprintf(stderr, "\n*** %s\n", finding.c_str());
    // The declaration is weak, so the address is null when no sanitizer provides the hook.
    if (__sanitizer_report_error_summary != nullptr)
        __sanitizer_report_error_summary(("*** " + finding).c_str());
    std::abort();
}
