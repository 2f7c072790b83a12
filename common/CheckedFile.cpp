#include "common/CheckedFile.h"

#include "common/Diagnostics.h"

FILE* FileOpenOrThrow(const char* path, const char* mode)
{
    FILE* stream = std::fopen(path, mode);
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
