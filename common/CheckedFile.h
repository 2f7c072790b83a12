#pragma once

#include <cstddef>
#include <cstdio>

// Opens a file for an import or a save that cannot go on without it: when it
// cannot be opened, prints "Could not open '<path>'" and throws ConversionError
// (CannotOpenFile). Never returns a null stream.
FILE* FileOpenOrThrow(const char* path, const char* mode);

int FileClose(FILE* stream);
std::size_t FileRead(void* buffer, std::size_t elementSize, std::size_t count, FILE* stream);
std::size_t FileWrite(const void* buffer, std::size_t elementSize, std::size_t count, FILE* stream);
int FileGetPos(FILE* stream, fpos_t* position);
int FileSetPos(FILE* stream, const fpos_t* position);
