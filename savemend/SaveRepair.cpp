#include "savemend/SaveRepair.h"

#include "common/SafeFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::size_t kHeaderSize = 1552;
constexpr std::size_t kMarkerOffset = 264;
constexpr unsigned char kMagic[8] = {'Q', 'R', 'B', '0', '0', '4', '8', 0};
constexpr unsigned char kMarker[4] = {'f', 'i', 'x', 0};

// Blocks in file order; the zeros are the grid data blocks, sized from the
// block before them.
constexpr std::uint32_t kBlockSizes[8] = {1552, 8, 0, 8, 0, 4, 1976, 8};
constexpr int kGridDataBlock1 = 2;
constexpr int kGridDataBlock2 = 4;
constexpr int kEntryLeadBlock = 5;
constexpr int kStateHeaderBlock = 7;

constexpr int kEntryCount = 32;
constexpr std::size_t kEntryInUseSize = 4;
constexpr std::size_t kEntryBodySize = 512;
constexpr std::size_t kEntryTrailerSize = 20;

constexpr std::size_t kWorkBufferSize = 1048576;
unsigned char workBuffer[kWorkBufferSize];

constexpr unsigned char kSignature[12] = {'V', 'E', 'L', 'D', '8', '9', '-', 'U', 0x7C, 0x7D, 0x7E, 0x7F};
constexpr std::size_t kPlayerNumberOffset = 12;
constexpr std::size_t kRepairOffset = 4456;
constexpr std::size_t kRepairShift = 4;
constexpr std::size_t kMovedLength = 24;
constexpr std::size_t kRecordReach = kRepairOffset + kRepairShift + kMovedLength; // 4484

std::uint32_t GetWord(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutWord(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

enum class Outcome { Done, ShortRead, WriteFailed, OutOfMemory, DecompressFailed, CompressFailed };

struct Repair {
    const char* inPath = nullptr;
    int folder = -1;      // the folder that holds it, where the output is made and moved
    std::string gameName; // its name in that folder
    std::string outName;  // gameName followed by ".fixed"
    std::string outPath;  // inPath with its links followed, then ".fixed"
    struct stat game {};
    FILE* in = nullptr;
    FILE* out = nullptr;
    unsigned char* compressedIn = nullptr;
    unsigned char* state = nullptr;
    unsigned char* compressedOut = nullptr;
    int writeErrno = 0;
    unsigned long long failedAllocation = 0;
};

// The state buffers run to tens of megabytes; on huge pages they take far
// fewer page faults and TLB misses while zlib walks through them.
void* AllocateLarge(std::size_t size)
{
    void* buffer = std::malloc(size);
    constexpr std::size_t kHugePage = 2u << 20;
    if (buffer != nullptr && size >= 2 * kHugePage) {
        auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        auto start = (reinterpret_cast<std::uintptr_t>(buffer) + pageSize - 1) / pageSize * pageSize;
        auto end = (reinterpret_cast<std::uintptr_t>(buffer) + size) / pageSize * pageSize;
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE); // only advice: failure changes nothing
    }
    return buffer;
}

bool ReadWhole(FILE* in, unsigned char* buffer, std::size_t size)
{
    // A block of size 0 cannot be read whole either.
    return size != 0 && std::fread(buffer, size, 1, in) == 1;
}

bool WriteWhole(Repair& repair, const unsigned char* buffer, std::size_t size)
{
    if (std::fwrite(buffer, size, 1, repair.out) == 1)
        return true;
    repair.writeErrno = errno;
    return false;
}

// Copies one block through the working buffer, in buffer-sized pieces when it
// is larger than the buffer.
Outcome CopyBlock(Repair& repair, std::uint32_t size)
{
    if (size == 0)
        return Outcome::ShortRead;
    std::size_t left = size;
    while (left > 0) {
        std::size_t piece = left < kWorkBufferSize ? left : kWorkBufferSize;
        if (!ReadWhole(repair.in, workBuffer, piece))
            return Outcome::ShortRead;
        if (!WriteWhole(repair, workBuffer, piece))
            return Outcome::WriteFailed;
        left -= piece;
    }
    return Outcome::Done;
}

Outcome CopyGridData(Repair& repair)
{
    // The size block just copied is still at the start of the buffer.
    std::uint32_t first = GetWord(workBuffer);
    std::uint32_t second = GetWord(workBuffer + 4);
    if (first == 0 || second == 0)
        return Outcome::Done;
    return CopyBlock(repair, 2u * first * second);
}

Outcome CopyEntryTable(Repair& repair)
{
    for (int entry = 0; entry < kEntryCount; ++entry) {
        Outcome outcome = CopyBlock(repair, kEntryInUseSize);
        if (outcome != Outcome::Done)
            return outcome;
        if (GetWord(workBuffer) != 0) {
            outcome = CopyBlock(repair, kEntryBodySize);
            if (outcome != Outcome::Done)
                return outcome;
        }
        outcome = CopyBlock(repair, kEntryTrailerSize);
        if (outcome != Outcome::Done)
            return outcome;
    }
    return Outcome::Done;
}

Outcome CopyLeadingBlocks(Repair& repair)
{
    for (int block = 1; block < kStateHeaderBlock; ++block) {
        Outcome outcome = block == kGridDataBlock1 || block == kGridDataBlock2 ? CopyGridData(repair)
                                                                               : CopyBlock(repair, kBlockSizes[block]);
        if (outcome != Outcome::Done)
            return outcome;
        if (block == kEntryLeadBlock) {
            outcome = CopyEntryTable(repair);
            if (outcome != Outcome::Done)
                return outcome;
        }
    }
    return Outcome::Done;
}

// A compressed length from the file is only believed when the file still
// holds that many bytes, so a damaged length never drives an allocation.
bool FileHoldsBytes(FILE* in, std::uint32_t count)
{
    struct stat info;
    if (fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    off_t position = ftello(in);
    if (position < 0)
        return true;
    return info.st_size >= position && static_cast<unsigned long long>(info.st_size - position) >= count;
}

Outcome RewriteState(Repair& repair)
{
    unsigned char stateHeader[8];
    if (!ReadWhole(repair.in, stateHeader, kBlockSizes[kStateHeaderBlock]))
        return Outcome::ShortRead;
    std::uint32_t stateLength = GetWord(stateHeader);
    std::uint32_t compressedLength = GetWord(stateHeader + 4);
    if (compressedLength == 0 || !FileHoldsBytes(repair.in, compressedLength))
        return Outcome::ShortRead;

    // malloc(0) may legally return null; an empty state is still a state.
    repair.state = static_cast<unsigned char*>(AllocateLarge(stateLength != 0 ? stateLength : 1));
    repair.compressedIn = static_cast<unsigned char*>(AllocateLarge(compressedLength));
    if (repair.state == nullptr || repair.compressedIn == nullptr) {
        repair.failedAllocation = static_cast<unsigned long long>(stateLength) + compressedLength;
        return Outcome::OutOfMemory;
    }
    if (!ReadWhole(repair.in, repair.compressedIn, compressedLength))
        return Outcome::ShortRead;

    uLongf inflatedLength = stateLength;
    int result = uncompress(repair.state, &inflatedLength, repair.compressedIn, compressedLength);
    if (result != Z_OK || inflatedLength != stateLength)
        return Outcome::DecompressFailed;
    std::free(repair.compressedIn);
    repair.compressedIn = nullptr;

    repair_player_records(repair.state, stateLength);

    auto capacity = static_cast<std::size_t>(stateLength * 1.01 + 12.5);
    repair.compressedOut = static_cast<unsigned char*>(AllocateLarge(capacity));
    if (repair.compressedOut == nullptr) {
        repair.failedAllocation = capacity;
        return Outcome::OutOfMemory;
    }
    uLongf newLength = capacity;
    result = compress2(repair.compressedOut, &newLength, repair.state, stateLength, Z_DEFAULT_COMPRESSION);
    // A length that does not fit its word would leave a file that cannot be read back.
    if (result != Z_OK || newLength > UINT32_MAX)
        return Outcome::CompressFailed;

    PutWord(stateHeader + 4, static_cast<std::uint32_t>(newLength));
    if (!WriteWhole(repair, stateHeader, sizeof stateHeader) || !WriteWhole(repair, repair.compressedOut, newLength))
        return Outcome::WriteFailed;
    return Outcome::Done;
}

void ReleaseBuffers(Repair& repair)
{
    std::free(repair.compressedIn);
    std::free(repair.state);
    std::free(repair.compressedOut);
    repair.compressedIn = repair.state = repair.compressedOut = nullptr;
}

// Closes the output and makes sure its bytes have reached the disk, since it
// is about to become the only copy of the saved game.
bool CommitOutput(Repair& repair)
{
    bool ok = true;
    if (std::fflush(repair.out) != 0 || fsync(fileno(repair.out)) != 0) {
        repair.writeErrno = errno;
        ok = false;
    }
    if (std::fclose(repair.out) != 0 && ok) {
        repair.writeErrno = errno;
        ok = false;
    }
    repair.out = nullptr;
    return ok;
}

} // namespace

int repair_player_records(unsigned char* state, std::size_t length)
{
    unsigned char* start = state;
    unsigned char* const end = state + length;
    int fixed = 0;
    for (;;) {
        std::size_t remaining = static_cast<std::size_t>(end - start);
        auto* found = static_cast<unsigned char*>(std::memchr(start, kSignature[0], remaining));
        if (found == nullptr || remaining <= kRepairOffset)
            break;
        // A candidate whose repair area would pass the end is skipped.
        if (static_cast<std::size_t>(end - found) >= kRecordReach &&
            std::memcmp(found, kSignature, sizeof kSignature) == 0) {
            auto player = static_cast<std::int32_t>(GetWord(found + kPlayerNumberOffset));
            std::printf("Fixing player %d\n", player);
            std::memmove(found + kRepairOffset + kRepairShift, found + kRepairOffset, kMovedLength);
            std::memcpy(found + kRepairOffset, kMarker, sizeof kMarker);
            ++fixed;
            start = found + kRepairOffset + 1;
        } else {
            start = found + 1;
        }
    }
    return fixed;
}

namespace {

// Enough for any sane chain; past it the kernel's own answer (ELOOP) is given.
constexpr int kMaxLinksFollowed = 40;

// Follows the links PATH is, so that the repair lands on the saved game they
// name rather than replacing the last link with a copy. Reports and returns
// false when PATH or a link's target cannot be reached.
bool FindSavedGame(Repair& repair)
{
    std::string current = repair.inPath;
    for (int followed = 0;; ++followed) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            if (followed > 0 && errno == ENOENT)
                std::fprintf(stderr, "Broken link %s: %s does not exist\n", repair.inPath, current.c_str());
            else
                std::perror(repair.inPath);
            return false;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        std::error_code error;
        std::string target = std::filesystem::read_symlink(current, error).string();
        if (error || followed == kMaxLinksFollowed) {
            errno = error ? error.value() : ELOOP;
            std::perror(repair.inPath);
            return false;
        }
        // A relative target counts from the folder that holds the link.
        std::size_t slash = current.rfind('/');
        current =
            target.starts_with('/') || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
    std::size_t slash = current.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : current.substr(0, slash);
    repair.gameName = slash == std::string::npos ? current : current.substr(slash + 1);
    // A path ending in a slash names a folder: reading it fails as a short read.
    if (repair.gameName.empty())
        repair.gameName.push_back('.');
    repair.outName = repair.gameName + ".fixed";
    repair.outPath = current + ".fixed";
    // Every later step works inside this one folder, so a folder renamed or
    // swapped for a link meanwhile cannot send the output elsewhere.
    repair.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (repair.folder < 0) {
        std::perror(repair.inPath);
        return false;
    }
    return true;
}

bool OpenSavedGame(Repair& repair)
{
    // A folder or named pipe is no saved game (and a pipe would block the
    // open): it is reported as a folder always was, as nothing to read.
    const char* refusal = nullptr;
    int fd = OpenRegularInput(repair.folder, repair.gameName.c_str(), &refusal, O_NOFOLLOW);
    if (refusal != nullptr) {
        std::fprintf(stderr, "Short read from %s\n", repair.inPath);
        return false;
    }
    if (fd < 0 || fstat(fd, &repair.game) != 0 || (repair.in = fdopen(fd, "rb")) == nullptr) {
        std::perror(repair.inPath);
        if (fd >= 0)
            close(fd);
        return false;
    }
    return true;
}

// The output is made new under its own name, never through whatever is
// already there: a link planted at PATH.fixed could otherwise send the
// repaired game over any file the user may write. It gets the game's owner,
// group and permission bits as far as this user may set them, and is never
// open to more people than the game: the group's bits wait until the group is
// the game's, and the set-id bits, which a change of owner clears, come back
// only with the game's own owner.
bool CreateOutput(Repair& repair)
{
    const mode_t bits = repair.game.st_mode;
    int fd = CreateNewFile(repair.folder, repair.outName.c_str(), O_WRONLY, bits & 0707);
    if (fd < 0) {
        if (errno == EEXIST)
            std::fprintf(stderr, "%s is in the way (move it away and try again)\n", repair.outPath.c_str());
        else
            std::perror(repair.outPath.c_str());
        return false;
    }
    const bool owned = fchown(fd, repair.game.st_uid, repair.game.st_gid) == 0;
    const bool grouped = owned || fchown(fd, static_cast<uid_t>(-1), repair.game.st_gid) == 0;
    fchmod(fd, owned ? bits & 07777 : grouped ? bits & 0777 : bits & 0707);
    repair.out = fdopen(fd, "wb");
    if (repair.out == nullptr) {
        std::perror(repair.outPath.c_str());
        close(fd);
        unlinkat(repair.folder, repair.outName.c_str(), 0);
        return false;
    }
    return true;
}

// Replacing one name of a file with several would leave the others holding
// the damaged game while the run reports it fixed.
bool RefuseHardLinks(const Repair& repair)
{
    if (!S_ISREG(repair.game.st_mode) || repair.game.st_nlink <= 1)
        return false;
    std::fprintf(stderr, "%s has %ju hard links, which a repair would split (repair a copy, then copy it back)\n",
                 repair.inPath, static_cast<std::uintmax_t>(repair.game.st_nlink));
    return true;
}

// A run that fails leaves no PATH.fixed: it would stand in the way of every
// later run (a full disk included).
void DiscardOutput(Repair& repair)
{
    if (repair.out != nullptr)
        std::fclose(repair.out);
    repair.out = nullptr;
    unlinkat(repair.folder, repair.outName.c_str(), 0);
}

int RepairOpenedGame(Repair& repair)
{
    const char* path = repair.inPath;
    unsigned char header[kHeaderSize];
    if (!ReadWhole(repair.in, header, kBlockSizes[0])) {
        std::fprintf(stderr, "Short read from %s\n", path);
        return -1;
    }
    if (std::memcmp(header + kMarkerOffset, kMarker, sizeof kMarker) == 0 ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        std::printf(" - No fix necessary.\n");
        return 0;
    }
    std::memcpy(header + kMarkerOffset, kMarker, sizeof kMarker);

    if (RefuseHardLinks(repair) || !CreateOutput(repair))
        return -1;

    Outcome outcome = WriteWhole(repair, header, sizeof header) ? CopyLeadingBlocks(repair) : Outcome::WriteFailed;
    if (outcome == Outcome::Done)
        outcome = RewriteState(repair);

    std::fclose(repair.in);
    repair.in = nullptr;
    ReleaseBuffers(repair);

    switch (outcome) {
    case Outcome::Done:
        break;
    case Outcome::WriteFailed:
        std::fprintf(stderr, "Failed write to %s: %s\n", repair.outPath.c_str(), std::strerror(repair.writeErrno));
        DiscardOutput(repair);
        return -1;
    case Outcome::ShortRead:
    case Outcome::OutOfMemory:
    case Outcome::DecompressFailed:
    case Outcome::CompressFailed:
        if (outcome == Outcome::ShortRead)
            std::fprintf(stderr, "Short read from %s\n", path);
        else if (outcome == Outcome::OutOfMemory)
            std::fprintf(stderr, "Out of memory (allocating %llu bytes)\n", repair.failedAllocation);
        else if (outcome == Outcome::DecompressFailed)
            std::fprintf(stderr, "Error uncompressing save game (corrupt?)\n");
        else
            std::fprintf(stderr, "Error compressing save game (?\?)\n");
        DiscardOutput(repair);
        return -1;
    }

    if (!CommitOutput(repair)) {
        std::fprintf(stderr, "Failed write to %s: %s\n", repair.outPath.c_str(), std::strerror(repair.writeErrno));
        DiscardOutput(repair);
        return -1;
    }
    if (renameat(repair.folder, repair.outName.c_str(), repair.folder, repair.gameName.c_str()) == 0)
        std::printf(" - Save game fixed.\n");
    else
        std::printf("Warning: Unable to move fixed game: %s\n", std::strerror(errno));
    return 0;
}

} // namespace

int repair_saved_game(const char* path)
{
    std::printf("Fixing %s ...\n", path);

    Repair repair;
    repair.inPath = path;
    int result = FindSavedGame(repair) && OpenSavedGame(repair) ? RepairOpenedGame(repair) : -1;

    if (repair.in != nullptr)
        std::fclose(repair.in);
    if (repair.out != nullptr)
        std::fclose(repair.out);
    if (repair.folder >= 0)
        close(repair.folder);
    ReleaseBuffers(repair);
    return result;
}
