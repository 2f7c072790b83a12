#pragma once

#include <cstddef>
#include <memory>

#include <sys/stat.h>
#include <tiffio.h>

// A TIFF file read whole with one read, then opened from memory. libtiff's own
// reading of a small file costs a seek and a read per strip, which for frame
// files takes longer than the reads themselves. libtiff reads the memory
// exactly as it reads a file opened with plain reads ("rm"), so every result
// and message is the same.
class TiffFileInMemory {
public:
    // Files larger than this are opened the ordinary way rather than held whole.
    static constexpr std::size_t kLargestHeld = std::size_t{64} << 20;

    // Opens path for reading; nullptr when libtiff would not open it, after
    // libtiff's own message. The TIFF reads this object's memory, so it must be
    // closed before this object goes.
    TIFF* Open(const char* path);
    // The same with libtiff's open options (its error and warning handlers go
    // there instead of the process-wide ones).
    TIFF* Open(const char* path, TIFFOpenOptions* options);

    // What ReadWhole did with an open file.
    enum class Hold {
        Held,    // the whole file is in memory
        NotHeld, // not a regular file, larger than kLargestHeld or grown while read: left to libtiff's own open
        Failed,  // a read failed; errno says why
    };
    // Reads the whole file behind fd, which is at its start and has the given
    // status (fstat's). fd stays open; NotHeld leaves it at its start.
    Hold ReadWhole(int fd, const struct stat& status);
    // The bytes held; valid after Held.
    const unsigned char* Bytes() const { return bytes_.get(); }
    std::size_t Size() const { return size_; }
    // Opens the bytes held as a TIFF named name (for libtiff's messages), as
    // Open does; nullptr when libtiff would not open them.
    TIFF* OpenHeld(const char* name, TIFFOpenOptions* options);

private:
    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t handle, toff_t offset, int whence);
    static int Close(thandle_t handle);
    static toff_t Size(thandle_t handle);
    static int Map(thandle_t handle, void** base, toff_t* size);
    static void Unmap(thandle_t handle, void* base, toff_t size);

    // Not a vector: its zero fill would cost as much as the read.
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    toff_t position_ = 0;
};
