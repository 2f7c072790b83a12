// The wide classifier against the pixel-by-pixel one: every kind of pixel at
// every place of rows around the 16-pixel steps and 64-bit words, on every
// kind of ground, with and without a shadow merged in.
#include "image/RowClassifier.h"

#include <string>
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

const uint32_t kGrounds[] = {kClear, Rgba(90, 40, 200, 255), Rgba(255, 0, 255, 0), Rgba(30, 60, 90, 128)};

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

TEST(ClassifyRow, MatchesThePlainClassifierForEveryKindAtEveryPlace)
{
    std::vector<std::size_t> widths;
    for (std::size_t width = 1; width <= 34; ++width)
        widths.push_back(width);
    for (const std::size_t width : {47, 48, 49, 63, 64, 65, 127, 128, 129, 200})
        widths.push_back(width);
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        for (const Merge& merge : kMerges)
            for (const std::size_t width : widths)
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
                            shadow[(x * 7 + 3) % width * merge.step] = mark;
                            const RowToClassify row = {pixels.data(), shadow.data(), merge.step, merge.merge,
                                                       merge.whiteTransparent};
                            Classes plain(width), wide(width);
                            ClassifyRowPlain(row, width, plain.row);
                            ClassifyRow(row, width, wide.row);
                            const std::string where = "format565 " + std::to_string(format565) + " merge " +
                                                      std::to_string(static_cast<int>(merge.merge)) + " step " +
                                                      std::to_string(merge.step) + " white rule " +
                                                      std::to_string(merge.whiteTransparent) + " width " +
                                                      std::to_string(width) + " ground " + std::to_string(ground) +
                                                      " probe " + std::to_string(probe) + " at " + std::to_string(x);
                            ASSERT_EQ(wide.sets, plain.sets) << where;
                            // Colours and alphas matter only where something is drawn.
                            for (std::size_t i = 0; i < width; ++i) {
                                if (!InClass(plain.row.clear, i)) {
                                    ASSERT_EQ(wide.colors[i], plain.colors[i]) << where << " colour " << i;
                                    ASSERT_EQ(wide.alphas[i], plain.alphas[i]) << where << " alpha " << i;
                                }
                            }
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
