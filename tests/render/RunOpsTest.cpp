#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/RunOps.h"

namespace {

// The piecewise copies, with their overlapping last pieces, against a copy
// one word at a time: every length up to 100 and a few long ones, from and to
// every alignment within a 16-byte piece, touching no word outside the run.
TEST(RunOpsTest, CopiesMatchAWordByWordCopyAtEveryLengthAndAlignment)
{
    constexpr uint16_t kUntouched = 0xBEEF;
    constexpr int32_t kMargin = 8;
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 100; ++n)
        lengths.push_back(n);
    for (int32_t n : {255, 256, 1000, 4097})
        lengths.push_back(n);
    for (const bool reversed : {false, true})
        for (const int32_t n : lengths)
            for (int32_t from = 0; from < 8; ++from)
                for (int32_t to = 0; to < 8; ++to) {
                    std::vector<uint16_t> source(static_cast<std::size_t>(n + 8));
                    for (std::size_t i = 0; i < source.size(); ++i)
                        source[i] = static_cast<uint16_t>(i * 40503u + 7);
                    std::vector<uint16_t> fast(static_cast<std::size_t>(n + 8 + 2 * kMargin), kUntouched);
                    std::vector<uint16_t> plain = fast;
                    const uint16_t* s = source.data() + from;
                    uint16_t* const first = fast.data() + kMargin + to;
                    uint16_t* const plainFirst = plain.data() + kMargin + to;
                    if (reversed) {
                        CopyColorsReversed(first + n - 1, s, n);
                        for (int32_t m = 0; m < n; ++m)
                            plainFirst[n - 1 - m] = s[m];
                    } else {
                        CopyColors(first, s, n);
                        for (int32_t m = 0; m < n; ++m)
                            plainFirst[m] = s[m];
                    }
                    ASSERT_EQ(fast, plain)
                        << (reversed ? "reversed " : "") << n << " words from " << from << " to " << to;
                }
}

} // namespace
