#pragma once

// framesmith's allocation policy. Linking ProgramAllocator.cpp replaces the
// global new, new[], delete and delete[] with the size-recording allocator
// (common/Memory.h), so every object and array of the program carries its
// byte size. The library itself never relies on that.

// Memory exhaustion, in new and in the library's explicit allocations alike,
// throws std::bad_alloc, which main catches: the conversion unwinds (its
// temporary output file removed) and this is printed. It sends what standard
// output holds, then prints "Out of memory! framesmith: FILE: out of memory"
// on standard error, FILE the script being converted.
void ReportOutOfMemory(const char* file);
