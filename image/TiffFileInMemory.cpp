#include "image/TiffFileInMemory.h"

#include "common/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TIFF* TiffFileInMemory::Open(const char* path)
{
    return Open(path, nullptr);
}

TIFF* TiffFileInMemory::Open(const char* path, TIFFOpenOptions* options)
{
    // Anything out of the ordinary (a file that does not open, is not regular
    // or is large) goes through libtiff's own open, which also says why; but
    // not a named pipe, whose open would wait for a writer forever.
    const char* refusal = nullptr;
    const int fd = OpenRegularInput(AT_FDCWD, path, &refusal);
    if (refusal != nullptr && std::strcmp(refusal, NotRegularFileReason(S_IFIFO)) == 0)
        return nullptr;
    struct stat status {};
    const bool held = fd >= 0 && fstat(fd, &status) == 0 && ReadWhole(fd, status) == Hold::Held;
    if (fd >= 0)
        close(fd);
    if (!held)
        return TIFFOpenExt(path, "rm", options);
    return OpenHeld(path, options);
}

TIFF* TiffFileInMemory::OpenHeld(const char* name, TIFFOpenOptions* options)
{
    position_ = 0;
    return TIFFClientOpenExt(name, "rm", this, Read, Write, Seek, Close, Size, Map, Unmap, options);
}

TiffFileInMemory::Hold TiffFileInMemory::ReadWhole(int fd, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_size < 0 || static_cast<std::size_t>(status.st_size) > kLargestHeld)
        return Hold::NotHeld;
    // One byte more than the stated size shows a file that grew meanwhile.
    const std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
    bytes_.reset(new unsigned char[capacity]);
    const std::size_t stated = capacity - 1;
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = read(fd, bytes_.get() + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Hold::Failed;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        // A regular file reads short only at its end: once the stated size is
        // in, a short read needs no further read to confirm it.
        if (got >= stated && got < capacity)
            break;
    }
    size_ = got;
    if (got < capacity)
        return Hold::Held;
    size_ = 0;
    return lseek(fd, 0, SEEK_SET) == 0 ? Hold::NotHeld : Hold::Failed;
}

// The handlers behave as their file counterparts do: reads stop at the end,
// seeks may go past it, and writing is refused.
tmsize_t TiffFileInMemory::Read(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<TiffFileInMemory*>(handle);
    if (size < 0)
        return -1;
    const toff_t length = file->size_;
    if (file->position_ >= length)
        return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<toff_t>(static_cast<toff_t>(size), length - file->position_));
    std::memcpy(buffer, file->bytes_.get() + file->position_, n);
    file->position_ += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t TiffFileInMemory::Write(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t TiffFileInMemory::Seek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TiffFileInMemory*>(handle);
    // libtiff passes negative offsets as their two's complement.
    const auto signedOffset = static_cast<int64_t>(offset);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(file->position_);
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(file->size_);
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    int64_t target = 0;
    if (__builtin_add_overflow(base, signedOffset, &target) || target < 0)
        return static_cast<toff_t>(-1);
    file->position_ = static_cast<toff_t>(target);
    return file->position_;
}

int TiffFileInMemory::Close(thandle_t)
{
    return 0;
}

toff_t TiffFileInMemory::Size(thandle_t handle)
{
    return static_cast<TiffFileInMemory*>(handle)->size_;
}

// Opened with "m", libtiff never maps; these only complete the set.
int TiffFileInMemory::Map(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffFileInMemory::Unmap(thandle_t, void*, toff_t) {}
