#pragma once
// The loaders take a path: each fuzz input is written to an in-memory file
// that the loaders open by its /proc path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzInputFile {
public:
    explicit FuzzInputFile(const char* name)
    {
        file_ = memfd_create(name, 0);
        if (file_ < 0)
            std::abort();
        std::snprintf(path_, sizeof(path_), "/proc/self/fd/%d", file_);
    }

    // Replaces the file's contents with the input.
    void Write(const uint8_t* data, std::size_t size) const
    {
        if (ftruncate(file_, 0) != 0 || pwrite(file_, data, size, 0) != static_cast<ssize_t>(size))
            std::abort();
    }

    const char* Path() const { return path_; }

private:
    int file_ = -1;
    char path_[64] = {};
};
