/*
 * Tests FixFrameColors, which rewrites the colour words of an encoded frame in place. Each frame
 * is built word by word through NewEncodedFrame, passed through FixFrameColors, then read back
 * whole and compared with the words expected. Under pixel format 0 the colours of opaque runs and
 * alpha pixels move from 565 to 555. Under format 1 a frame from the encoder keeps its words. The
 * damaged frames show which words the call still reaches.
 */
#include "image/EncodedFrame.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/PixelFormatGuard.h"
#include "image/FrameEncoder.h"

namespace {

using Words = std::vector<uint16_t>;

EncodedFrame* MakeFrame(const Words& words)
{
    return NewEncodedFrame(words.data(), words.size());
}

// Reads MemSize(frame) bytes as words, so the height, the row offsets and the run data are all
// compared.
Words FrameWords(const EncodedFrame* frame)
{
    return Words(frame, frame + MemSize(frame) / sizeof(uint16_t));
}

TEST(FixFrameColors, MovesColoursTo555InEveryRun)
{
    PixelFormatGuard guard(0);
    // Row 0 empty; row 1 alpha pixel, transparent, opaque run ending the row;
    // row 2 a single opaque run ending at once; row 3 shadow then alpha pixel as last.
    EncodedFrame* frame = MakeFrame({4, 0xFFFF, 0, 7, 10,
                                     0x0F80, 0xF800, 0x0A02, 0xFC03, 0x07E0, 0x0020, 0x0000,
                                     0xFC02, 0xFFFF, 0x001F,
                                     0x0E03, 0xFF10, 0x0040});
    FixFrameColors(frame);
    // e.g. 0xF800 becomes 0x7C00 and 0x0040 becomes 0x0020, while 0x0020 and 0x0000 both come out
    // zero and are stored as 0x0001; run headers and the shadow run, which has no colour words,
    // keep their values.
    EXPECT_EQ(FrameWords(frame), (Words{4, 0xFFFF, 0, 7, 10,
                                        0x0F80, 0x7C00, 0x0A02, 0xFC03, 0x03E0, 0x0001, 0x0001,
                                        0xFC02, 0x7FFF, 0x001F,
                                        0x0E03, 0xFF10, 0x0020}));
    ReleaseEncodedFrame(frame);
}

TEST(FixFrameColors, In565OnlyZeroChanges)
{
    PixelFormatGuard guard(1);
    std::vector<uint32_t> image = {0xFF0000FF, 0x80FFFFFF, 0x00FF00FF, 0xFF000000, 0, 0x7F00FF00};
    EncodedFrame* frame = EncodeFrame(image.data(), nullptr, 3, 2);
    const Words before = FrameWords(frame);
    FixFrameColors(frame);
    EXPECT_EQ(FrameWords(frame), before);
    ReleaseEncodedFrame(frame);

    frame = MakeFrame({1, 0, 0xFC02, 0x0000, 0x1234});
    FixFrameColors(frame);
    // Only the zero colour changes, to 0x0001; 0x1234, the run's second colour, stays.
    EXPECT_EQ(FrameWords(frame), (Words{1, 0, 0xFC02, 0x0001, 0x1234}));
    ReleaseEncodedFrame(frame);
}

TEST(FixFrameColors, DamagedFramesStayInsideTheirBlock)
{
    PixelFormatGuard guard(0);
    struct Case {
        const char* name;
        Words words;
        Words fixed;
    };
    // Where fixed equals words, the call stopped before those colours; 0xFCFF claims 255 colours,
    // yet the two words present are still converted.
    const Case cases[] = {
        {"height larger than the block", {9, 0, 0xFC01, 0xF800}, {9, 0, 0xFC01, 0xF800}},
        {"offset past the end", {1, 40, 0xFC01, 0xF800}, {1, 40, 0xFC01, 0xF800}},
        {"opaque count past the end", {1, 0, 0xFCFF, 0xF800, 0x07E0}, {1, 0, 0xFCFF, 0x7C00, 0x03E0}},
        {"alpha pixel without its colour", {1, 0, 0x0A01, 0xFF80}, {1, 0, 0x0A01, 0xFF80}},
        {"row with no end marker", {1, 0, 0x0C01, 0xF800, 0x0C01, 0x07E0}, {1, 0, 0x0C01, 0x7C00, 0x0C01, 0x03E0}},
        {"unknown run kind stops the row", {1, 0, 0x0301, 0xF800}, {1, 0, 0x0301, 0xF800}},
    };
    for (const Case& c : cases) {
        EncodedFrame* frame = MakeFrame(c.words);
        FixFrameColors(frame);
        EXPECT_EQ(FrameWords(frame), c.fixed) << c.name;
        ReleaseEncodedFrame(frame);
    }
}

} // namespace
