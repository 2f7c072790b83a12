#include "image/HalveImage.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/FrameEncoder.h"
#include "support/PixelFormatGuard.h"

namespace {

constexpr uint32_t kClear = Rgba(0, 0, 0, 0);
constexpr uint32_t kShadow = Rgba(255, 0, 255, 0);

struct AverageCase {
    const char* name;
    uint32_t pixels[4];
    uint32_t expected;
};

TEST(AveragePixels, CeilingMeanOfOrdinaryPixels)
{
    PixelFormatGuard guard(1);
    const AverageCase cases[] = {
        {"opaque red beside clear", {Rgba(255, 0, 0, 255), kClear, kClear, kClear}, Rgba(64, 0, 0, 64)},
        {"ceiling per byte",
         {Rgba(1, 2, 3, 4), Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 255)},
         Rgba(1, 1, 1, 193)},
        {"equal pixels",
         {Rgba(9, 99, 199, 255), Rgba(9, 99, 199, 255), Rgba(9, 99, 199, 255), Rgba(9, 99, 199, 255)},
         Rgba(9, 99, 199, 255)},
        {"all bytes high", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE}, 0xFFFFFFFF},
        {"clear pixels with low colour bits stay clear",
         {Rgba(7, 3, 7, 0), kClear, Rgba(7, 0, 0, 0), kClear},
         Rgba(4, 1, 2, 0)},
    };
    for (const AverageCase& c : cases)
        EXPECT_EQ(AveragePixels(c.pixels[0], c.pixels[1], c.pixels[2], c.pixels[3]), c.expected) << c.name;
}

TEST(AveragePixels, ShadowAndAlphaZeroBlocksStayEncodable)
{
    PixelFormatGuard guard(1);
    const uint32_t opaqueMagenta = Rgba(255, 0, 255, 255);
    const AverageCase cases[] = {
        {"transparent magenta among clear", {kShadow, kClear, kClear, kClear}, kShadow},
        {"opaque magenta among clear", {kClear, kClear, kClear, opaqueMagenta}, kShadow},
        {"near-magenta shadow pixels", {Rgba(250, 3, 250, 90), kShadow, kClear, kClear}, kShadow},
        {"drawn pixels win over shadow", {Rgba(255, 0, 0, 255), kShadow, kShadow, kShadow}, Rgba(64, 0, 0, 64)},
        {"drawn pixels with shadow and clear",
         {Rgba(200, 100, 0, 255), Rgba(100, 100, 100, 128), kShadow, kClear},
         Rgba(75, 50, 25, 96)},
        // White of alpha 0 is clear to the white rule; its mean must not be a coloured alpha-0 pixel.
        {"white of alpha 0 among clear", {Rgba(255, 255, 255, 0), kClear, kClear, kClear}, kClear},
    };
    for (const AverageCase& c : cases) {
        const uint32_t result = AveragePixels(c.pixels[0], c.pixels[1], c.pixels[2], c.pixels[3]);
        EXPECT_EQ(result, c.expected) << c.name;
        // Whatever encodes at full size encodes at half size.
        uint16_t words[4];
        uint16_t* cursor = words;
        EncodeRowWhiteTransparent(&result, 1, cursor);
        cursor = words;
        if (c.pixels[0] != Rgba(255, 255, 255, 0))
            EncodeRow(&result, 1, cursor);
    }
    // Green 4 is kept by 5:6:5 and dropped by 5:5:5: a shadow pixel in 5:5:5 only.
    const uint32_t greenish = Rgba(255, 4, 255, 0);
    EXPECT_EQ(AveragePixels(kClear, greenish, kClear, kClear), kClear);
    PixelFormatGuard format555(0);
    EXPECT_EQ(AveragePixels(kClear, greenish, kClear, kClear), kShadow);
    EXPECT_EQ(AveragePixels(kClear, kShadow, kClear, kClear), kShadow);
}

TEST(HalveImage, SizesAndSampling)
{
    PixelFormatGuard guard(1);
    // 5 x 3: the last column and row are not used.
    std::vector<uint32_t> image(15);
    for (uint32_t i = 0; i < 15; ++i)
        image[i] = Rgba(i * 16, 255 - i, i, 255);
    uint32_t* out = nullptr;
    EXPECT_EQ(HalveImage(image.data(), 5, 3, out, true), out);
    EXPECT_EQ(out[0], AveragePixels(image[0], image[1], image[5], image[6]));
    EXPECT_EQ(out[0], Rgba(48, 252, 3, 255));
    EXPECT_EQ(out[1], AveragePixels(image[2], image[3], image[7], image[8]));
    std::free(out);

    // Point sampling keeps key and background colours exact.
    image[2] = kShadow;
    image[3] = Rgba(255, 255, 255, 0);
    HalveImage(image.data(), 5, 3, out, false);
    EXPECT_EQ(out[0], image[0]);
    EXPECT_EQ(out[1], kShadow);
    std::free(out);

    // A 1-pixel image halves to an empty one, which still encodes and merges.
    HalveImage(image.data(), 1, 1, out, true);
    ASSERT_NE(out, nullptr);
    uint32_t* shadowOut = nullptr;
    HalveImage(image.data(), 1, 1, shadowOut, false);
    EncodedFrame* frame = EncodeFrame(out, shadowOut, 0, 0);
    EXPECT_EQ(EncodedFrameByteLength(frame), 2u);
    ReleaseEncodedFrame(frame);
    std::free(out);
    std::free(shadowOut);
}

TEST(HalveImage, FrameWithShadowEdgesEncodesAtHalfSize)
{
    PixelFormatGuard guard(1);
    // 4 x 4: a magenta shadow line beside a soft-edged body on clear ground.
    const uint32_t body = Rgba(40, 80, 120, 255);
    const uint32_t edge = Rgba(40, 80, 120, 60);
    std::vector<uint32_t> image = {
        kClear, kShadow, body,   edge,   kClear, kClear,  Rgba(255, 0, 255, 255), body, kShadow, kClear,
        edge,   kClear,  kClear, kClear, kClear, kShadow,
    };
    uint32_t* half = nullptr;
    HalveImage(image.data(), 4, 4, half, true);
    EXPECT_EQ(half[0], kShadow);
    EXPECT_EQ(half[1], AveragePixels(body, edge, kClear, body));
    EXPECT_EQ(half[2], kShadow);
    EXPECT_EQ(half[3], Rgba(10, 20, 30, 15));
    EncodedFrame* frame = EncodeFrame(half, nullptr, 2, 2);
    const uint16_t* runs = EncodedFrameRunData(frame);
    EXPECT_EQ(runs[0], 0x0E01);
    EXPECT_EQ(runs[3], 0x0E01);
    EXPECT_EQ(runs[4], 0xFF0F);
    ReleaseEncodedFrame(frame);
    std::free(half);
}

TEST(HalveImage, AveragingMatchesAveragePixelsBlockByBlock)
{
    // Rows are averaged four blocks at a time, the last few one by one: every
    // mix of shadow, clear, drawn and refused pixels must give AveragePixels.
    std::mt19937 random(7);
    const auto anyPixel = [&] {
        switch (random() % 8) {
        case 0:
            return kClear;
        case 1:
            return kShadow; // sparse shadow pixels break the wide steps
        case 2:
            return Rgba(255, 3, 255, 200) & (random() % 2 ? 0xFFFFFFFF : 0x00FFFFFF);
        case 3:
            return static_cast<uint32_t>(random()) & 0x00FFFFFF; // coloured, alpha 0
        default:
            return static_cast<uint32_t>(random());
        }
    };
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        for (const uint16_t width : {2, 3, 7, 8, 9, 10, 16, 17, 31, 64, 255, 257})
            for (const uint16_t height : {2, 3, 5, 16, 41}) {
                std::vector<uint32_t> image(std::size_t{width} * height);
                // Long runs of one pixel, so whole groups of blocks may be shadow-free or uniform.
                uint32_t pixel = 0;
                for (uint32_t& p : image)
                    p = random() % 5 == 0 ? (pixel = anyPixel()) : pixel;
                // Clear ground (all zero bits) up to a place in the first two rows, which halves in wide steps too.
                const std::size_t clearTo = random() % width;
                std::fill(image.begin(), image.begin() + clearTo, kClear);
                std::fill(image.begin() + width, image.begin() + width + clearTo, kClear);
                uint32_t* half = nullptr;
                HalveImage(image.data(), width, height, half, true);
                for (int y = 0; y < height / 2; ++y)
                    for (int x = 0; x < width / 2; ++x) {
                        const uint32_t* top = image.data() + 2 * y * width + 2 * x;
                        EXPECT_EQ(half[y * (width / 2) + x], AveragePixels(top[0], top[1], top[width], top[width + 1]))
                            << width << "x" << height << " at " << x << "," << y << " format565 " << format565;
                    }
                std::free(half);
            }
    }
}

} // namespace
