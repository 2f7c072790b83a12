#include "common/Memory.h"

#include <gtest/gtest.h>

TEST(Memory, placeholder) { EXPECT_EQ(MemSize(MemAlloc(37)), 37u); }
