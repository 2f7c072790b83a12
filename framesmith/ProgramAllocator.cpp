/*
 * Routes every global new, new[], delete and delete[] form through MemAlloc and MemFree. The
 * throwing forms let std::bad_alloc reach main, and the nothrow forms turn it into a null result.
 * ReportOutOfMemory prints the final message once main has caught that exception.
 */
#include "framesmith/ProgramAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/Memory.h"

namespace {

// Gives the nothrow forms their null result by catching the std::bad_alloc that MemAlloc throws.
void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return MemAlloc(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void ReportOutOfMemory(const char* file)
{
    // What was printed comes first; nothing is allocated on the way.
    std::fflush(stdout);
    std::fprintf(stderr, "Out of memory! framesmith: %s: out of memory\n", file);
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
// The size is ignored, so sized and unsized deletes free the same way.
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
