#pragma once

#include <cstddef>
#include <memory>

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

private:
    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t handle, toff_t offset, int whence);
    static int Close(thandle_t handle);
    static toff_t Size(thandle_t handle);
    static int Map(thandle_t handle, void** base, toff_t* size);
    static void Unmap(thandle_t handle, void* base, toff_t size);

    bool ReadWhole(const char* path);

    // Not a vector: its zero fill would cost as much as the read.
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    toff_t position_ = 0;
};
