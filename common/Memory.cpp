/*
 * Stores the requested size in a 16-byte header in front of each malloc block and returns the
 * address past it; MemFree and MemSize step back by the same amount.
 */
#include "common/Memory.h"

#include <cstdlib>

namespace {

// Largest request whose size plus header does not wrap around size_t.
constexpr std::size_t kLargestBlock = static_cast<std::size_t>(-1) - kMemHeaderSize;

} // namespace

void* MemAlloc(std::size_t size)
{
    for (;;) {
        if (size <= kLargestBlock) {
            if (auto* block = static_cast<unsigned char*>(std::malloc(size + kMemHeaderSize))) {
                std::memcpy(block, &size, sizeof size);
                return block + kMemHeaderSize;
            }
        }
        // The handler may free memory and return, end the process or throw.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
        // A size no block can hold cannot succeed however many times the handler runs, so it
        // throws after one call.
        if (size > kLargestBlock)
            throw std::bad_alloc();
    }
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
