#include "common/Memory.h"

#include "support/RunProgram.h"

#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>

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

TEST(Memory, NewArraysCarryTheirByteSize)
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
}

TEST(Memory, ExhaustionReportsOnStandardErrorAndAborts)
{
    testing_support::RunResult result = testing_support::RunInChild([] { MemAlloc(static_cast<std::size_t>(-8)); });
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_EQ(result.err, "Out of memory!\n");
    EXPECT_EQ(result.out, "");
}

} // namespace
