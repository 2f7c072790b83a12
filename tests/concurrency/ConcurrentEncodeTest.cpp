// The encoders' calls without a buffer on several threads at once: each thread
// has a buffer of its own. Built with ThreadSanitizer too (FRAMESMITH_TSAN).
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "image/FrameEncoder.h"
#include "support/PixelFormatGuard.h"

namespace {

using Words = std::vector<uint16_t>;

Words Take(EncodedFrame* frame)
{
    Words words(frame, frame + MemSize(frame) / sizeof(uint16_t));
    ReleaseEncodedFrame(frame);
    return words;
}

TEST(ConcurrentEncode, ThreadsEncodingAtOnceMakeThePlainFrames)
{
    const PixelFormatGuard format(1);
    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    // A frame of different size and pixels for each thread, so that a shared
    // buffer would mix them up.
    std::vector<std::vector<uint32_t>> images(kThreads);
    std::vector<Words> expected(kThreads), expectedWhite(kThreads);
    std::mt19937 random(7);
    for (int t = 0; t < kThreads; ++t) {
        const uint16_t side = static_cast<uint16_t>(20 + 17 * t);
        images[t].resize(std::size_t{side} * side);
        for (uint32_t& pixel : images[t])
            pixel = random() % 3 == 0 ? 0 : (static_cast<uint32_t>(random()) | 0x01000000u);
        std::vector<uint32_t> copy = images[t];
        expected[t] = Take(EncodeFramePlain(copy.data(), nullptr, side, side));
        expectedWhite[t] = Take(EncodeFrameWhiteTransparentPlain(images[t].data(), side, side));
    }
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const uint16_t side = static_cast<uint16_t>(20 + 17 * t);
            for (int round = 0; round < kRounds; ++round) {
                std::vector<uint32_t> copy = images[t];
                mismatches[t] += Take(EncodeFrame(copy.data(), nullptr, side, side)) != expected[t];
                mismatches[t] += Take(EncodeFrameWhiteTransparent(images[t].data(), side, side)) != expectedWhite[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
