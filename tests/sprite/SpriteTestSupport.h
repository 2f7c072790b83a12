/*
 * Helpers shared by the sprite tests: colours packed as WriteTiffRGBA takes them, frame files
 * written into a TempDir, the per-facing name lists an import reads, and readers that turn an
 * encoded frame or a stdio stream into values a test can compare.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Memory.h"
#include "image/EncodedFrame.h"
#include "sprite/Sprite.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace sprite_test {

constexpr uint32_t Rgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    // Red fills bits 0-7 and alpha bits 24-31, so kRed is 0xFF0000FF; a channel above 255 would
    // spill into the next one.
    return red | green << 8 | blue << 16 | alpha << 24;
}

constexpr uint32_t kClear = Rgba(0, 0, 0, 0);
constexpr uint32_t kWhite = Rgba(255, 255, 255, 255);
constexpr uint32_t kBlack = Rgba(0, 0, 0, 255);
constexpr uint32_t kRed = Rgba(255, 0, 0, 255);
constexpr uint32_t kGreen = Rgba(0, 255, 0, 255);
constexpr uint32_t kMagenta = Rgba(255, 0, 255, 255);

using Words = std::vector<uint16_t>;

inline Words FrameWords(const EncodedFrame* frame)
{
    if (frame == nullptr)
        return {};
    // The frame is read as 16-bit words over the MemSize(frame) bytes of its allocation; a null
    // frame, as a missing image leaves, gives an empty list.
    return Words(frame, frame + MemSize(frame) / sizeof(uint16_t));
}

// Writes a frame file into dir and returns its full path.
inline std::string WriteFrame(const testing_support::TempDir& dir, const std::string& name, uint32_t width,
                              uint32_t height, const std::vector<uint32_t>& pixels)
{
    const auto path = dir / name;
    testing_support::WriteTiffRGBA(path, width, height, testing_support::PixelBytes(pixels));
    return path.string();
}

inline std::string WriteSolidFrame(const testing_support::TempDir& dir, const std::string& name, uint32_t width,
                                   uint32_t height, uint32_t pixel)
{
    // Widening width before the multiply keeps width * height in size_t.
    return WriteFrame(dir, name, width, height, std::vector<uint32_t>(std::size_t{width} * height, pixel));
}

// The name lists a group hands to an import, one per stored facing.
struct NameLists {
    // make_unique value-initialises NameLists, so every name not set starts as an empty string.
    FrameNameList images[kStoredFacings];
    FrameNameList shadows[kStoredFacings];

    void SetImage(int facing, int index, const std::string& name) { Copy(images[facing][index], name); }
    void SetShadow(int facing, int index, const std::string& name) { Copy(shadows[facing][index], name); }

private:
    static void Copy(char* destination, const std::string& name)
    {
        // The name must leave room for its terminating zero, which memcpy copies with it; a
        // failing ASSERT returns only from Copy and leaves the name unset.
        ASSERT_LT(name.size(), std::size_t{kFrameNameSize});
        std::memcpy(destination, name.c_str(), name.size() + 1);
    }
};

inline std::unique_ptr<NameLists> NewNameLists()
{
    return std::make_unique<NameLists>();
}

// Everything a stdio stream received, read back from its start.
inline std::string StreamText(FILE* stream)
{
    // Flushing before the rewind makes buffered writes part of the file that is then read back.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text.push_back(static_cast<char>(c));
    return text;
}

} // namespace sprite_test
