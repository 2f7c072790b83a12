#include "common/Memory.h"
#include "framesmith/ProgramAllocator.h"

#include "support/RunProgram.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>

namespace {

// This program links framesmith's allocator as framesmith does: everything made
// with new carries its byte size.
TEST(ProgramAllocator, NewObjectsAndArraysCarryTheirByteSize)
{
    auto* words = new std::uint16_t[21];
    EXPECT_EQ(MemSize(words), 42u);
    delete[] words;

    struct Pair {
        std::int32_t a, b;
    };
    auto* pair = new Pair{1, 2};
    EXPECT_EQ(MemSize(pair), sizeof(Pair));
    delete pair;

    auto text = std::make_unique<std::string>(100, 'x');
    EXPECT_EQ(MemSize(text.get()), sizeof(std::string));
}

// Kept where the compiler cannot see them, so the allocation is not left out.
volatile std::size_t huge = static_cast<std::size_t>(-8);
char* volatile kept = nullptr;

// Exhaustion throws, through new and the library's allocations alike, so that
// framesmith's main can unwind the conversion and report it.
TEST(ProgramAllocator, ExhaustionThrowsBadAlloc)
{
    EXPECT_THROW(kept = new char[huge], std::bad_alloc);
    EXPECT_THROW(MemAlloc(huge), std::bad_alloc);
    EXPECT_EQ(kept, nullptr);
}

} // namespace
