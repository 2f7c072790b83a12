#pragma once

// framesmith's allocation policy. Linking ProgramAllocator.cpp replaces the
// global new, new[], delete and delete[] with the size-recording allocator
// (common/Memory.h), so every object and array of the program carries its
// byte size. The library itself never relies on that.

// Makes memory exhaustion, in new and in the library's explicit allocations
// alike, send what standard output holds, print "Out of memory!" on standard
// error and abort.
void InstallOutOfMemoryHandler();
