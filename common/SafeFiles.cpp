/*
 * Opens inputs and creates outputs through held folder descriptors, so that pipes, directories,
 * links and files already present cannot redirect a read or a write. Inputs pass through
 * OpenRegularInput, which opens without blocking, checks the file type with fstat and then
 * restores blocking. ReplacementFile writes outputs: Create keeps its own copy of the folder
 * descriptor and makes an O_TMPFILE or hidden-named file, Commit links an unnamed file under a
 * hidden name and renames it over the target, and Abandon closes the file and unlinks any
 * uncommitted hidden name. Hidden names take a random suffix and are retried on EEXIST up to 100
 * times.
 */
#include "common/SafeFiles.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six characters for a temporary name, as mkstemp picks them.
std::string RandomSuffix()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t bits = 0;
    // Any failure or short read, such as an entropy pool that is not ready yet, switches to a mix
    // of pid, time and a call counter, so two calls in the same second still differ.
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        static std::uint64_t counter = 0;
        bits = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(time(nullptr)) ^
               ++counter * 0xBF58476D1CE4E5B9u;
    }
    std::string suffix;
    // Each pass takes the lowest base-62 digit of bits, so the suffix always has exactly six
    // characters.
    for (int i = 0; i < 6; ++i, bits /= 62)
        suffix += kLetters[bits % 62];
    return suffix;
}

std::string HiddenNameBeside(const std::string& name)
{
    // For example, "out.ppm" becomes ".out.ppm.aB3xZ9", hidden and next to the target.
    return "." + name + "." + RandomSuffix();
}

// Splits a path into its folder, opened as given, and its last name.
int OpenParentFolder(const std::string& path, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "a.txt" gives ".", "/a.txt" gives "/", and "dir/sub/a.txt" gives "dir/sub". A trailing slash
    // leaves name empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

const char* NotRegularFileReason(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "it is a directory";
    if (S_ISFIFO(mode))
        return "it is a named pipe";
    return "it is not a regular file";
}

int OpenRegularInput(int folder, const char* path, const char** refusal, int flags)
{
    // Not blocking: opening a named pipe would wait for a writer forever.
    const int fd = openat(folder, path, flags | O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        // errno is saved across close so that the caller sees the fstat error.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (const char* reason = NotRegularFileReason(status.st_mode)) {
        close(fd);
        *refusal = reason;
        // errno 0 separates a refusal from a failed open.
        errno = 0;
        return -1;
    }
    const int fileFlags = fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor is returned still non-blocking.
    if (fileFlags >= 0)
        fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK);
    return fd;
}

FILE* OpenRegularInputStream(const char* path, const char** refusal)
{
    const int fd = OpenRegularInput(AT_FDCWD, path, refusal);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}

int OpenFolderNoFollow(int folder, const char* name)
{
    return openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int MakeFolderNoFollow(int folder, const char* name, mode_t mode)
{
    // An existing entry is accepted, and the O_DIRECTORY and O_NOFOLLOW open then rejects anything
    // that is not a real folder.
    if (mkdirat(folder, name, mode) != 0 && errno != EEXIST)
        return -1;
    return OpenFolderNoFollow(folder, name);
}

int CreateNewFile(int folder, const char* name, int flags, mode_t mode)
{
    return openat(folder, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int CreateHiddenFileBeside(int folder, const std::string& name, std::string& temporaryName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = HiddenNameBeside(name);
        const int fd = CreateNewFile(folder, candidate.c_str(), O_RDWR, 0666);
        if (fd >= 0) {
            temporaryName = std::move(candidate);
            return fd;
        }
        // Only a name collision is retried. Other errors return at once with errno from openat.
        // After 100 collisions errno is left at EEXIST.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

ReplacementFile::~ReplacementFile()
{
    Abandon();
    if (folder_ >= 0)
        close(folder_);
}

bool ReplacementFile::Create(int folder, const std::string& name, bool unnamed)
{
    Abandon();
    if (folder_ >= 0)
        close(folder_);
    // The object owns this duplicate and closes it in the destructor or on the next Create.
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0)
        return false;
    name_ = name;
    committed_ = false;
    // An O_TMPFILE file has no name, so temporaryName_, emptied by Abandon above, stays empty.
    // Commit reads that as unnamed.
    fd_ = unnamed ? openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
    if (fd_ >= 0)
        return true;
    // Not every file system has unnamed files (nor every sandbox allows them).
    fd_ = CreateHiddenFileBeside(folder_, name_, temporaryName_);
    return fd_ >= 0;
}

bool ReplacementFile::Create(const std::string& path, bool unnamed)
{
    std::string name;
    const int folder = OpenParentFolder(path, name);
    if (folder < 0)
        return false;
    const bool created = Create(folder, name, unnamed);
    // errno from Create is kept across the close.
    const int error = errno;
    close(folder);
    errno = error;
    return created;
}

// An unnamed file gets a fresh name first; rename, unlike link, may replace.
bool ReplacementFile::LinkUnderFreshName()
{
    const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = HiddenNameBeside(name_);
        int linked = linkat(AT_FDCWD, descriptorPath.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW);
        // ENOENT here means /proc is unavailable, so the code retries by linking the descriptor
        // itself with AT_EMPTY_PATH.
        if (linked != 0 && errno == ENOENT)
            linked = linkat(fd_, "", folder_, candidate.c_str(), AT_EMPTY_PATH); // no /proc
        if (linked == 0) {
            temporaryName_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacementFile::Commit()
{
    if (fd_ < 0 || committed_) {
        errno = EBADF;
        return false;
    }
    // An unnamed file must get a hidden name before the rename, which then replaces name_ in a
    // single step. Any failure abandons the file, which closes the descriptor and unlinks the
    // hidden name.
    if ((temporaryName_.empty() && !LinkUnderFreshName()) ||
        renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    // committed_ stops Abandon and the destructor from unlinking. The descriptor stays open.
    committed_ = true;
    temporaryName_.clear();
    return true;
}

void ReplacementFile::Abandon()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!committed_ && !temporaryName_.empty())
        unlinkat(folder_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
}
