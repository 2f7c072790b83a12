#include "common/Memory.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>

namespace {

TEST(Memory, SizeIsExactlyWhatWasAsked)
{
    for (std::size_t size : {0u, 1u, 37u, 4096u, 100000u}) {
        void* block = MemAlloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(MemSize(block), size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << "size " << size;
        MemFree(block);
    }
}

TEST(Memory, ZeroSizedBlockIsUsableAndFreeable)
{
    void* block = MemAlloc(0);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(MemSize(block), 0u);
    MemFree(block);
    MemFree(nullptr);
}

TEST(Memory, ArraysAreZeroFilledAndCarryTheirByteSize)
{
    struct Pair {
        std::int32_t a, b;
    };
    Pair* pairs = MemAllocArray<Pair>(5);
    EXPECT_EQ(MemSize(pairs), 5 * sizeof(Pair));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pairs[i].a | pairs[i].b, 0);
    MemFree(pairs);
    // A count whose byte size overflows is refused, not wrapped.
    EXPECT_THROW(MemAllocArray<Pair>(static_cast<std::size_t>(-1) / 4), std::bad_alloc);
}

int handlerCalls = 0;

// Exhaustion is the program's decision: without a new-handler the library
// throws, with one it lets the handler act first, as operator new does.
TEST(Memory, ExhaustionGoesThroughTheNewHandlerOrThrows)
{
    const std::new_handler previous = std::set_new_handler(nullptr);
    EXPECT_THROW(MemAlloc(static_cast<std::size_t>(-8)), std::bad_alloc);

    handlerCalls = 0;
    std::set_new_handler([] {
        ++handlerCalls;
    });
    EXPECT_THROW(MemAlloc(static_cast<std::size_t>(-8)), std::bad_alloc);
    EXPECT_EQ(handlerCalls, 1);
    std::set_new_handler(previous);
}

} // namespace
