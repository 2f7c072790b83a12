#pragma once

#include <cstddef>

// The allocator behind every new and new[] of the program. Each block carries
// its requested size in a hidden header, so the sprite file writer can ask how
// long an encoded frame is. Exhaustion prints "Out of memory!" on standard
// error and aborts.
void* MemAlloc(std::size_t size);
void MemFree(void* address);
std::size_t MemSize(const void* address);

// Bytes in front of every block; 16 keeps returned addresses as aligned as malloc's.
inline constexpr std::size_t kMemHeaderSize = 16;
