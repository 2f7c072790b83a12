#include "framesmith/ProgramAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/Memory.h"

namespace {

[[noreturn]] void OutOfMemory()
{
    // abort drops what standard output holds; what was printed comes first.
    std::fflush(stdout);
    std::fputs("Out of memory!\n", stderr);
    std::abort();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return MemAlloc(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void InstallOutOfMemoryHandler()
{
    std::set_new_handler(OutOfMemory);
}

void* operator new(std::size_t size)
{
    return MemAlloc(size);
}
void* operator new[](std::size_t size)
{
    return MemAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void operator delete(void* address) noexcept
{
    MemFree(address);
}
void operator delete[](void* address) noexcept
{
    MemFree(address);
}
void operator delete(void* address, std::size_t) noexcept
{
    MemFree(address);
}
void operator delete[](void* address, std::size_t) noexcept
{
    MemFree(address);
}
void operator delete(void* address, const std::nothrow_t&) noexcept
{
    MemFree(address);
}
void operator delete[](void* address, const std::nothrow_t&) noexcept
{
    MemFree(address);
}
