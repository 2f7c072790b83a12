#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// The size-recording allocator. Each block carries its requested size in a
// hidden header, so MemSize can tell how long it is. The library allocates
// through it, explicitly, everything whose length it later asks for: encoded
// frames, the sprites' frame arrays and the animation arrays. Such a block is
// released with MemFree (or by the library object that owns it), never with
// delete.
//
// When malloc fails, MemAlloc does what operator new does: it calls the
// program's new-handler (std::set_new_handler) and tries again, and throws
// std::bad_alloc when there is none. framesmith and sprtool install none: they
// catch std::bad_alloc at their top and report it.
void* MemAlloc(std::size_t size);
// Null is ignored.
void MemFree(void* address);
std::size_t MemSize(const void* address);

// A plain malloc block (released with free) for the C-library images, with
// MemAlloc's rules for exhaustion. Never returns null.
void* MallocOrThrow(std::size_t size);

// Bytes in front of every block; 16 keeps returned addresses as aligned as malloc's.
inline constexpr std::size_t kMemHeaderSize = 16;

// Bytes of count elements; a count whose size does not fit throws
// std::bad_array_new_length, as new[] does.
template <typename T>
std::size_t MemArrayBytes(std::size_t count)
{
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
        throw std::bad_array_new_length();
    return count * sizeof(T);
}

// count zero-filled elements in one MemAlloc block.
template <typename T>
T* MemAllocArray(std::size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    const std::size_t size = MemArrayBytes<T>(count);
    void* block = MemAlloc(size);
    std::memset(block, 0, size);
    return static_cast<T*>(block);
}
