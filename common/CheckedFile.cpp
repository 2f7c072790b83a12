#include "common/CheckedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Diagnostics.h"
#include "common/SafeFiles.h"

FILE* FileOpenOrThrow(const char* path, const char* mode)
{
    // What is read must be a regular file (a named pipe would block the open);
    // what is written is never written through a link at its name.
    const char* refusal = nullptr;
    FILE* stream = nullptr;
    if (mode[0] == 'r') {
        stream = OpenRegularInputStream(path, &refusal);
    } else {
        // Not blocking, and no named pipe: its reader would get the file.
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat status;
        if (fd >= 0 && fstat(fd, &status) == 0 && !S_ISFIFO(status.st_mode)) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            stream = fdopen(fd, mode);
        }
        if (stream == nullptr && fd >= 0)
            close(fd);
    }
    if (stream == nullptr)
        StopConversion(ConversionError::Cause::CannotOpenFile, "Could not open '%s'\n", path);
    return stream;
}

int FileClose(FILE* stream)
{
    return std::fclose(stream);
}

std::size_t FileRead(void* buffer, std::size_t elementSize, std::size_t count, FILE* stream)
{
    return std::fread(buffer, elementSize, count, stream);
}

std::size_t FileWrite(const void* buffer, std::size_t elementSize, std::size_t count, FILE* stream)
{
    return std::fwrite(buffer, elementSize, count, stream);
}

int FileGetPos(FILE* stream, fpos_t* position)
{
    return std::fgetpos(stream, position);
}

int FileSetPos(FILE* stream, const fpos_t* position)
{
    return std::fsetpos(stream, position);
}
