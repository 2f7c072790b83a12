#include "common/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

[[noreturn]] void OutOfMemory()
{
    std::fputs("Out of memory!\n", stderr);
    std::abort();
}

} // namespace

void* MemAlloc(std::size_t size)
{
    if (size > static_cast<std::size_t>(-1) - kMemHeaderSize)
        OutOfMemory();
    auto* block = static_cast<unsigned char*>(std::malloc(size + kMemHeaderSize));
    if (block == nullptr)
        OutOfMemory();
    std::memcpy(block, &size, sizeof size);
    return block + kMemHeaderSize;
}

void MemFree(void* address)
{
    if (address != nullptr)
        std::free(static_cast<unsigned char*>(address) - kMemHeaderSize);
}

std::size_t MemSize(const void* address)
{
    std::size_t size;
    std::memcpy(&size, static_cast<const unsigned char*>(address) - kMemHeaderSize, sizeof size);
    return size;
}

// Every object and array of the program carries the size header.
void* operator new(std::size_t size) { return MemAlloc(size); }
void* operator new[](std::size_t size) { return MemAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size); }
void operator delete(void* address) noexcept { MemFree(address); }
void operator delete[](void* address) noexcept { MemFree(address); }
void operator delete(void* address, std::size_t) noexcept { MemFree(address); }
void operator delete[](void* address, std::size_t) noexcept { MemFree(address); }
void operator delete(void* address, const std::nothrow_t&) noexcept { MemFree(address); }
void operator delete[](void* address, const std::nothrow_t&) noexcept { MemFree(address); }
