#pragma once

#include <cstddef>
#include <cstdio>

// Opens a file or ends the process: prints "Could not open '<path>'" and exits
// with status 255. Never returns a null stream.
FILE* FileOpenOrExit(const char* path, const char* mode);

int FileClose(FILE* stream);
std::size_t FileRead(void* buffer, std::size_t elementSize, std::size_t count, FILE* stream);
std::size_t FileWrite(const void* buffer, std::size_t elementSize, std::size_t count, FILE* stream);
int FileGetPos(FILE* stream, fpos_t* position);
int FileSetPos(FILE* stream, const fpos_t* position);
