#include "common/Memory.h"

#include <cstdlib>

namespace {

constexpr std::size_t kLargestBlock = static_cast<std::size_t>(-1) - kMemHeaderSize;

// The handler may free memory and return, end the process or throw.
void CallNewHandlerOrThrow()
{
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
        throw std::bad_alloc();
    handler();
}

} // namespace

void* MallocOrThrow(std::size_t size)
{
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size))
            return block;
        CallNewHandlerOrThrow();
    }
}

void* MemAlloc(std::size_t size)
{
    if (size > kLargestBlock) {
        CallNewHandlerOrThrow();
        throw std::bad_alloc();
    }
    auto* block = static_cast<unsigned char*>(MallocOrThrow(size + kMemHeaderSize));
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
