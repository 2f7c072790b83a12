// The encoders against the plain pixel-by-pixel path: half-size images made
// with HalveImage, the shadow merged with MergeShadow, then EncodeFramePlain or
// EncodeFrameWhiteTransparentPlain. The calls without a buffer (a buffer kept
// per thread) are held to the same words as those given one.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/FrameEncoder.h"
#include "image/HalveImage.h"
#include "support/PixelFormatGuard.h"
#include "support/StoppedConversions.h"

namespace {

using Pixels = std::vector<uint32_t>;
using Words = std::vector<uint16_t>;

constexpr uint32_t kClear = Rgba(0, 0, 0, 0);
constexpr uint32_t kWhite = Rgba(255, 255, 255, 255);
constexpr uint32_t kBlack = Rgba(0, 0, 0, 255);
constexpr uint32_t kMagenta = Rgba(255, 0, 255, 255);

// Takes an encoded frame and frees it.
Words Take(EncodedFrame* frame)
{
    Words words(frame, frame + MemSize(frame) / sizeof(uint16_t));
    ReleaseEncodedFrame(frame);
    return words;
}

Words Halved(const Pixels& image, uint16_t width, uint16_t height, bool average, auto encode)
{
    uint32_t* half = nullptr;
    HalveImage(image.data(), width, height, half, average);
    Words words = encode(half);
    std::free(half);
    return words;
}

// Kinds of image the encoders meet. Every image encodes without error: pixels
// of alpha 0 are clear, shadow magenta, or (with the white rule) white.
enum class Content { Mixed, AlphaOnly, Opaque, Shadow, Clear };

Pixels MakeImage(std::mt19937& random, Content content, std::size_t count, bool whiteRule)
{
    const auto pick = [&](std::initializer_list<uint32_t> choices) {
        return *(choices.begin() + random() % choices.size());
    };
    const auto anyColour = [&] {
        return static_cast<uint32_t>(random()) & 0x00FFFFFF;
    };
    const auto partAlpha = [&] {
        return static_cast<uint32_t>(1 + random() % 254) << 24;
    };
    Pixels image(count);
    uint32_t pixel = kClear;
    for (uint32_t& p : image) {
        // Runs: keep the previous pixel three times in four.
        if (random() % 4 == 0 || &p == image.data()) {
            switch (content) {
            case Content::AlphaOnly:
                pixel = anyColour() | partAlpha();
                break;
            case Content::Opaque:
                pixel = pick({kBlack, kWhite, 0xFF000000 | anyColour(), Rgba(7, 3, 7, 255)});
                break;
            case Content::Shadow:
                pixel = pick({kMagenta, Rgba(255, 0, 255, 0), Rgba(250, 3, 252, 90)});
                break;
            case Content::Clear:
                pixel = pick({kClear, Rgba(7, 3, 7, 0)});
                break;
            case Content::Mixed:
                pixel = pick({kClear, kClear, kBlack, kWhite, kMagenta, Rgba(255, 0, 255, 0), 0xFF000000 | anyColour(),
                              anyColour() | partAlpha(), Rgba(255, 255, 255, 128),
                              whiteRule ? Rgba(255, 255, 255, 0) : Rgba(3, 1, 2, 0)});
                break;
            }
        }
        p = pixel;
    }
    return image;
}

// A shadow drawing on a white or black background; marks in colours that keep
// the merged image encodable. Sparse marks leave whole rows of background.
Pixels MakeShadow(std::mt19937& random, std::size_t count, bool whiteBackground, bool sparse = false)
{
    Pixels shadow(count, whiteBackground ? Rgba(255, 255, 255, static_cast<uint32_t>(random() % 256)) : kBlack);
    for (std::size_t i = 1; i < count; ++i)
        if (random() % (sparse ? 97 : 3) == 0)
            shadow[i] = whiteBackground ? (random() % 2 ? kBlack : Rgba(255, 255, 254, 0))
                                        : (random() % 2 ? kMagenta : Rgba(3, 2, 1, 7));
    return shadow;
}

struct Size {
    uint16_t width;
    uint16_t height;
};

// Odd and even sides, rows of more than 255 pixels, and sizes whose half is empty.
const Size kSizes[] = {{0, 0}, {0, 3},   {3, 0},   {1, 1},   {1, 5},   {5, 1},   {2, 2},   {3, 3},   {4, 7},  {7, 4},
                       {9, 9}, {16, 16}, {31, 17}, {128, 6}, {255, 3}, {256, 4}, {257, 5}, {511, 3}, {600, 2}};
const Content kContents[] = {Content::Mixed, Content::AlphaOnly, Content::Opaque, Content::Shadow, Content::Clear};

std::string Describe(Size size, Content content, int format565, int variant)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height) + " content " +
           std::to_string(static_cast<int>(content)) + " format565 " + std::to_string(format565) + " variant " +
           std::to_string(variant);
}

TEST(OnePassEncode, MergedAndHalfFramesMatchThePlainPath)
{
    std::mt19937 random(20261216);
    FrameEncodeBuffer buffer; // one for every case: the imports reuse theirs across sizes too
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        for (const Size size : kSizes)
            for (const Content content : kContents)
                for (int variant = 0; variant < 6; ++variant) {
                    const std::string name = Describe(size, content, format565, variant);
                    const std::size_t count = std::size_t{size.width} * size.height;
                    const Pixels image = MakeImage(random, content, count, false);
                    // Variants: no shadow, a white-background one, a black-background one,
                    // with marks in most rows (variants 1, 2) or in few (4, 5).
                    const Pixels shadow =
                        variant % 3 == 0 ? Pixels{} : MakeShadow(random, count, variant % 3 == 1, variant > 3);
                    const uint32_t* shadowPixels = shadow.empty() ? nullptr : shadow.data();

                    Pixels merged = image;
                    const Words plain = Take(EncodeFramePlain(merged.data(), shadowPixels, size.width, size.height));
                    EXPECT_EQ(Take(EncodeMergedFrame(image.data(), shadowPixels, size.width, size.height, buffer)),
                              plain)
                        << name;
                    Pixels mergedByDefault = image;
                    EXPECT_EQ(Take(EncodeFrame(mergedByDefault.data(), shadowPixels, size.width, size.height)), plain)
                        << name;
                    EXPECT_EQ(mergedByDefault, merged) << name;

                    uint32_t* halfShadow = nullptr;
                    if (shadowPixels != nullptr)
                        HalveImage(shadowPixels, size.width, size.height, halfShadow, false);
                    const Words plainHalf = Halved(image, size.width, size.height, true, [&](uint32_t* half) {
                        return Take(EncodeFramePlain(half, halfShadow, size.width >> 1, size.height >> 1));
                    });
                    std::free(halfShadow);
                    EXPECT_EQ(Take(EncodeHalfFrame(image.data(), shadowPixels, size.width, size.height, buffer)),
                              plainHalf)
                        << name;
                }
    }
}

TEST(OnePassEncode, WhiteTransparentFramesMatchThePlainPath)
{
    std::mt19937 random(42);
    FrameEncodeBuffer buffer;
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        for (const Size size : kSizes)
            for (const Content content : kContents)
                for (int variant = 0; variant < 4; ++variant) {
                    const std::string name = Describe(size, content, format565, variant);
                    // Variants 2 and 3 are shadow drawings, which the imports halve by point sampling.
                    const bool shadowDrawing = variant >= 2;
                    const std::size_t count = std::size_t{size.width} * size.height;
                    // White is transparent to the white rule in 5:6:5 only; in 5:5:5 a
                    // white pixel of alpha 0 would be refused.
                    if (shadowDrawing && format565 == 0)
                        continue;
                    const Pixels image = shadowDrawing ? MakeShadow(random, count, variant == 2)
                                                       : MakeImage(random, content, count, format565 != 0);
                    const Words plain = Take(EncodeFrameWhiteTransparentPlain(image.data(), size.width, size.height));
                    EXPECT_EQ(Take(EncodeFrameWhiteTransparent(image.data(), size.width, size.height, buffer)), plain)
                        << name;
                    EXPECT_EQ(Take(EncodeFrameWhiteTransparent(image.data(), size.width, size.height)), plain) << name;
                    const bool average = !shadowDrawing;
                    const Words plainHalf = Halved(image, size.width, size.height, average, [&](uint32_t* half) {
                        return Take(EncodeFrameWhiteTransparentPlain(half, size.width >> 1, size.height >> 1));
                    });
                    EXPECT_EQ(
                        Take(EncodeHalfFrameWhiteTransparent(image.data(), size.width, size.height, average, buffer)),
                        plainHalf)
                        << name;
                }
    }
}

TEST(OnePassEncode, FixedFramesAndUnchangedImages)
{
    PixelFormatGuard guard(1);
    FrameEncodeBuffer buffer;
    // Only alpha pixels: one header and one colour each, ROW_END on the last.
    const Pixels alphaOnly = {Rgba(255, 0, 0, 1), Rgba(0, 0, 0, 254), Rgba(0, 255, 0, 128)};
    EXPECT_EQ(Take(EncodeMergedFrame(alphaOnly.data(), nullptr, 3, 1, buffer)),
              (Words{1, 0, 0x0F01, 0xF800, 0x0FFE, 0x0001, 0xFF80, 0x07E0}));
    // A row of 510 opaque pixels is two full runs; its half a single run of 255.
    const Pixels opaque(510 * 2, kBlack);
    Words expected = {1, 0, 0x0CFF};
    expected.insert(expected.end(), 255, 1);
    expected.push_back(0xFCFF);
    expected.insert(expected.end(), 255, 1);
    EXPECT_EQ(Take(EncodeMergedFrame(opaque.data(), nullptr, 510, 1, buffer)), expected);
    Words half = {1, 0, 0xFCFF};
    half.insert(half.end(), 255, 1);
    EXPECT_EQ(Take(EncodeHalfFrame(opaque.data(), nullptr, 510, 2, buffer)), half);

    // The one-pass merge reads the shadow and leaves both images as they were.
    const Pixels image = {kClear, Rgba(255, 0, 0, 128), kWhite, kClear};
    const Pixels shadow = {kWhite, kBlack, kBlack, kWhite};
    Pixels imageCopy = image;
    const Pixels shadowCopy = shadow;
    EXPECT_EQ(Take(EncodeMergedFrame(imageCopy.data(), shadowCopy.data(), 4, 1, buffer)),
              (Words{1, 0, 0x0A01, 0x0E01, 0x0C01, 0xFFFF, 0xFA01}));
    EXPECT_EQ(imageCopy, image);
    EXPECT_EQ(shadowCopy, shadow);
}

// Runs of every kind starting and ending at every place of rows of every width
// up to 200 and around the encoder's 16-pixel steps and 64-pixel words: row y
// holds the probe at x = y.
TEST(OnePassEncode, EveryKindAtEveryPlaceMatchesThePlainPath)
{
    const uint32_t probes[] = {kClear,
                               Rgba(7, 3, 7, 0),
                               Rgba(255, 0, 255, 0),
                               kMagenta,
                               Rgba(250, 3, 252, 90),
                               kBlack,
                               kWhite,
                               Rgba(255, 255, 255, 128),
                               Rgba(90, 40, 200, 1),
                               Rgba(90, 40, 200, 254),
                               Rgba(90, 40, 200, 255)};
    const uint32_t grounds[] = {kClear, Rgba(90, 40, 200, 255), Rgba(255, 0, 255, 0), Rgba(30, 60, 90, 128)};
    FrameEncodeBuffer buffer;
    for (const int format565 : {1, 0}) {
        PixelFormatGuard guard(format565);
        std::vector<uint16_t> widths;
        for (uint16_t width = 1; width <= 200; ++width)
            widths.push_back(width);
        widths.insert(widths.end(), {255, 256, 257, 300});
        for (const uint16_t width : widths)
            for (const uint32_t ground : grounds)
                for (const uint32_t probe : probes) {
                    const std::string name = std::to_string(width) + " ground " + std::to_string(ground) + " probe " +
                                             std::to_string(probe) + " format565 " + std::to_string(format565);
                    // Frames of at most 64 rows, so that none is too large to encode.
                    for (uint16_t first = 0; first < width; first += 64) {
                        const uint16_t height = static_cast<uint16_t>(std::min(64, width - first));
                        Pixels image(std::size_t{width} * height, ground);
                        Pixels shadow(image.size(), kWhite);
                        for (std::size_t y = 0; y < height; ++y) {
                            image[y * width + first + y] = probe;
                            shadow[y * width + (width - 1 - first - y)] = kBlack;
                        }
                        shadow[0] = kWhite; // the background is told by the first pixel
                        const uint32_t* const shadows[] = {nullptr, shadow.data()};
                        for (const uint32_t* shadowPixels : shadows) {
                            Pixels merged = image;
                            const Words plain = Take(EncodeFramePlain(merged.data(), shadowPixels, width, height));
                            EXPECT_EQ(Take(EncodeMergedFrame(image.data(), shadowPixels, width, height, buffer)), plain)
                                << name;
                            merged = image;
                            EXPECT_EQ(Take(EncodeFrame(merged.data(), shadowPixels, width, height)), plain) << name;
                        }
                        const Words plain = Take(EncodeFrameWhiteTransparentPlain(image.data(), width, height));
                        EXPECT_EQ(Take(EncodeFrameWhiteTransparent(image.data(), width, height, buffer)), plain)
                            << name;
                        EXPECT_EQ(Take(EncodeFrameWhiteTransparent(image.data(), width, height)), plain) << name;
                    }
                }
        // A refused pixel is reported at the same place by all.
        for (const uint16_t width : {1, 17, 64, 65, 129})
            for (uint16_t x = 0; x < width; ++x) {
                Pixels image(width, Rgba(90, 40, 200, 255));
                image[x] = Rgba(200, 10, 10, 0);
                Pixels copy = image;
                const testing_support::Stop fast = testing_support::CatchStop([&] {
                    EncodeMergedFrame(image.data(), nullptr, width, 1, buffer);
                });
                const testing_support::Stop byDefault = testing_support::CatchStop([&] {
                    EncodeFrame(copy.data(), nullptr, width, 1);
                });
                const testing_support::Stop plain = testing_support::CatchStop([&] {
                    EncodeFramePlain(copy.data(), nullptr, width, 1);
                });
                EXPECT_TRUE(fast.thrown);
                EXPECT_EQ(fast.printed, plain.printed) << width << " at " << x;
                EXPECT_EQ(byDefault.printed, plain.printed) << width << " at " << x;
            }
    }
}

} // namespace
