// Each wide classifier against the pixel-by-pixel one: every kind of pixel at
// every place of rows around the 16-pixel steps and 64-bit words, on every
// kind of ground, with and without a shadow merged in.
#include "image/RowClassifier.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/PixelFormatGuard.h"

namespace {

constexpr uint32_t kClear = Rgba(0, 0, 0, 0);
constexpr uint32_t kWhiteOpaque = Rgba(255, 255, 255, 255);
constexpr uint32_t kBlackOpaque = Rgba(0, 0, 0, 255);

// Pixels whose kinds differ, and pixels that only look alike.
const uint32_t kProbes[] = {
    kClear,
    Rgba(7, 3, 7, 0),     // colour bits the conversion drops: clear
    Rgba(200, 10, 10, 0), // coloured, alpha 0: refused by the encoder
    Rgba(255, 0, 255, 0),
    Rgba(255, 0, 255, 255),
    Rgba(250, 3, 252, 90),  // shadow key
    Rgba(255, 4, 255, 255), // near the key, but not it in 5:6:5
    kBlackOpaque,
    kWhiteOpaque,
    Rgba(255, 255, 255, 0),
    Rgba(255, 255, 255, 128),
    Rgba(90, 40, 200, 1),
    Rgba(90, 40, 200, 254),
    Rgba(90, 40, 200, 255),
    Rgba(0, 0, 0, 1),
};

// Each probe is set into a row of every one of these grounds, so the pixels next to it are clear,
// opaque, coloured with alpha 0, or half transparent.
const uint32_t kGrounds[] = {kClear, Rgba(90, 40, 200, 255), Rgba(255, 0, 255, 0), Rgba(30, 60, 90, 128)};

// A single shadow setup. step is the number of shadow pixels for each row pixel, so a row of width
// w reads a shadow buffer of w*step pixels.
struct Merge {
    ShadowMerge merge;
    std::size_t step;
    bool whiteTransparent;
};

const Merge kMerges[] = {
    {ShadowMerge::None, 1, false},
    {ShadowMerge::None, 1, true},
    {ShadowMerge::WhiteBackground, 1, false},
    {ShadowMerge::WhiteBackground, 2, false},
    {ShadowMerge::BlackBackground, 1, false},
    {ShadowMerge::BlackBackground, 2, true},
};

// Output buffers for one classify call. sets holds three bitsets of ClassWords(width) words each,
// back to back, and row points at each part. The vectors are never resized after construction, so
// those pointers stay valid.
struct Classes {
    std::vector<uint16_t> colors;
    std::vector<uint8_t> alphas;
    std::vector<uint64_t> sets; // clear, key, opaque
    ClassifiedRow row;

    explicit Classes(std::size_t width)
        // Filled with rubbish: every word must be written.
        : colors(width, 0xAAAA), alphas(width, 0xAA), sets(3 * ClassWords(width), 0xAAAAAAAAAAAAAAAAu)
    {
        const std::size_t words = ClassWords(width);
        row = {colors.data(), sets.data(), sets.data() + words, sets.data() + 2 * words, alphas.data()};
    }
};

using Classify = std::function<void(const RowToClassify&, std::size_t, const ClassifiedRow&)>;

// Every way this machine runs, and the one ClassifyRow picks.
std::vector<std::pair<std::string, Classify>> WaysToCheck()
{
    // The default entry runs ClassifyRow with whatever classifier it picks. SSE2 and AVX2 are
    // added only where CanClassifyWith allows them, and a skipped way is printed rather than
    // failing.
    std::vector<std::pair<std::string, Classify>> ways = {{"default", ClassifyRow}};
    for (const auto& [way, name] : {std::pair{WideClassifier::Sse2, "sse2"}, std::pair{WideClassifier::Avx2, "avx2"}}) {
        if (CanClassifyWith(way))
            ways.emplace_back(name, [way](const RowToClassify& row, std::size_t width, const ClassifiedRow& out) {
                // way is captured by value, so each lambda keeps its own classifier after the loop
                // moves on.
                ClassifyRowWith(way, row, width, out);
            });
        else
            std::printf("%s: not run on this machine\n", name);
    }
    return ways;
}

// Each way's classes of the row against the plain classifier's.
testing::AssertionResult SameAsPlain(const std::vector<std::pair<std::string, Classify>>& ways,
                                     const RowToClassify& row, std::size_t width)
{
    // The plain result is computed once and reused. Each way then writes into fresh buffers full
    // of 0xAA, so a word it leaves unwritten shows up as a difference.
    Classes plain(width);
    ClassifyRowPlain(row, width, plain.row);
    for (const auto& [name, classify] : ways) {
        Classes wide(width);
        classify(row, width, wide.row);
        // The whole bitsets are compared, including the bits past width in the last word, so the
        // wide code must leave those bits as the plain code does.
        if (wide.sets != plain.sets)
            return testing::AssertionFailure() << name << ": sets differ";
        // Colours and alphas matter only where something is drawn.
        for (std::size_t i = 0; i < width; ++i) {
            // Pixels in the plain clear set are skipped, since their colour and alpha may differ
            // between ways.
            if (!InClass(plain.row.clear, i) &&
                (wide.colors[i] != plain.colors[i] || wide.alphas[i] != plain.alphas[i]))
                return testing::AssertionFailure() << name << ": colour or alpha of pixel " << i;
        }
    }
    return testing::AssertionSuccess();
}

// Widths 1 to 34 cover every length up to two 16-pixel steps and two more pixels. The later values
// sit one below, at and one above multiples of 16 and 64, such as 63, 64 and 65, where a row
// spills into a second bit word.
std::vector<std::size_t> WidthsToCheck()
{
    std::vector<std::size_t> widths;
    for (std::size_t width = 1; width <= 34; ++width)
        widths.push_back(width);
    for (const std::size_t width : {47, 48, 49, 63, 64, 65, 95, 96, 97, 127, 128, 129, 159, 160, 161, 200})
        widths.push_back(width);
    return widths;
}

TEST(ClassifyRow, MatchesThePlainClassifierForEveryKindAtEveryPlace)
{
    const auto ways = WaysToCheck();
    // The whole sweep runs twice, once with format565 at 1 and once at 0, each time under its own
    // guard.
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        for (const Merge& merge : kMerges)
            for (const std::size_t width : WidthsToCheck())
                for (const uint32_t ground : kGrounds)
                    for (const uint32_t probe : kProbes)
                        for (std::size_t x = 0; x < width; ++x) {
                            std::vector<uint32_t> pixels(width, ground);
                            pixels[x] = probe;
                            // A shadow mark under the probe and another elsewhere.
                            const bool white = merge.merge == ShadowMerge::WhiteBackground;
                            std::vector<uint32_t> shadow(width * merge.step,
                                                         white ? Rgba(255, 255, 255, 9) : kBlackOpaque);
                            const uint32_t mark = white ? Rgba(0, 0, 0, 255) : Rgba(3, 2, 1, 7);
                            shadow[x * merge.step] = mark;
                            // % binds before *, so the index is ((x*7 + 3) % width) * step and
                            // stays inside the buffer. For width 10, x 4 and step 2, 31 % 10 is 1,
                            // giving index 2.
                            shadow[(x * 7 + 3) % width * merge.step] = mark;
                            const RowToClassify row = {pixels.data(), shadow.data(), merge.step, merge.merge,
                                                       merge.whiteTransparent};
                            // ASSERT stops at the first mismatch, and the message names every loop
                            // value needed to repeat the case.
                            ASSERT_TRUE(SameAsPlain(ways, row, width))
                                << "format565 " << format565 << " merge " << static_cast<int>(merge.merge) << " step "
                                << merge.step << " white rule " << merge.whiteTransparent << " width " << width
                                << " ground " << ground << " probe " << probe << " at " << x;
                        }
    }
}

// Rows of every kind mixed at random, over random shadows.
TEST(ClassifyRow, MatchesThePlainClassifierOnMixedRows)
{
    const auto ways = WaysToCheck();
    // A fixed seed makes every run produce the same rows, so a failure can be reproduced.
    std::mt19937 random(41);
    const auto pick = [&random](const auto& table) {
        // The range is inclusive, so every entry of the table, including the last, can be picked.
        return table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(random)];
    };
    // These are the fill and mark values of the exhaustive test, now mixed freely.
    const uint32_t shadows[] = {Rgba(255, 255, 255, 9), kBlackOpaque, Rgba(0, 0, 0, 255), Rgba(3, 2, 1, 7)};
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        for (const Merge& merge : kMerges)
            for (const std::size_t width : WidthsToCheck())
                for (int round = 0; round < 20; ++round) {
                    std::vector<uint32_t> pixels(width), shadow(width * merge.step);
                    for (uint32_t& pixel : pixels)
                        pixel = pick(kProbes);
                    for (uint32_t& pixel : shadow)
                        pixel = pick(shadows);
                    const RowToClassify row = {pixels.data(), shadow.data(), merge.step, merge.merge,
                                               merge.whiteTransparent};
                    ASSERT_TRUE(SameAsPlain(ways, row, width))
                        << "format565 " << format565 << " merge " << static_cast<int>(merge.merge) << " step "
                        << merge.step << " width " << width << " round " << round;
                }
    }
}

TEST(ClassRunEnd, FindsTheFirstPixelOutsideTheSet)
{
    struct Case {
        std::vector<uint64_t> set;
        std::size_t x;
        std::size_t width;
        std::size_t end;
    };
    // Each case traces a run. {0x0F} from x 1 stops at bit 4, which is clear, giving 4. {~0, 0x3}
    // from 5 runs through bits 0 to 65 and stops at 66. {~0, 0x7FFF} from 63 is set past 78, so it
    // is capped at width 79. {0x2} from 2 finds bit 2 clear and returns x itself.
    const Case cases[] = {
        {{0x1}, 0, 1, 1},
        {{0x0F}, 1, 10, 4},
        {{~uint64_t{0}, 0x3}, 5, 100, 66},
        {{~uint64_t{0}, ~uint64_t{0}}, 0, 128, 128},
        {{~uint64_t{0}, 0x7FFF}, 63, 79, 79},
        {{0x2}, 2, 64, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassRunEnd(c.set.data(), c.x, c.width), c.end) << c.x << " of " << c.width;
}

} // namespace
