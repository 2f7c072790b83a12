// Records that hold together on the surface but not underneath: frames whose
// rows share words or carry headers the encoder never writes, animation
// records read over arrays another owner holds, and files past 2 GiB.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SprFixtures.h"
#include "group/Anim.h"
#include "group/GoodSpriteGroup.h"
#include "sprfile/SpriteFile.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/Sprite.h"
#include "support/CapturedMessages.h"
#include "support/PixelFormatGuard.h"
#include "support/RunProgram.h"

using namespace spr_fixtures;
using testing_support::TempDir;
using testing_support::WriteBinaryFile;

namespace {

// A single sprite file of one 2 x 2 frame with these words and no half frame.
std::string SingleSpriteWithFrame(const std::vector<uint16_t>& words)
{
    // Layout: the single-sprite header, the sprite fields for a 2 x 2 frame, the frame's length in
    // bytes (twice the word count, so 6 words give 12), a zero length for the half frame, then the
    // words and 8 zero bytes.
    Bytes bytes;
    bytes.Raw(Header(0)).U16(0).U16(2).U16(2).Point(0, 0).U16(0).U16(1);
    bytes.U32(static_cast<uint32_t>(2 * words.size())).U32(0);
    for (uint16_t word : words)
        bytes.U16(word);
    return bytes.Zeros(8).str();
}

// A case name paired with the raw 16-bit words of one frame block.
struct FrameCase {
    const char* name;
    std::vector<uint16_t> words;
};

// Each refused frame must fail to load with exactly one damaged-frame message. Each sound frame
// must load and keep every word it was written with.
TEST(DamagedRecordTest, FramesMustBeLaidOutAsTheEncoderWritesThem)
{
    TempDir dir;
    const std::string path = (dir / "one.spr").string();
    // Each is sound by the run rules alone, row by row.
    const FrameCase refused[] = {
        // Row 1 reads row 0's first colour as its header; converting the
        // colours to 5:5:5 turns that word into a kind without meaning.
        {"rows share words", {2, 0, 1, 0xFC02, 0xFA02, 0x0841}},
        {"a gap between rows", {2, 0, 2, 0xFA02, 0x0841, 0xFA02}},
        {"rows out of order", {2, 2, 0, 0xFA02, 0x0841, 0xFA02}},
        {"a word after the last row", {2, 0, EMPTY_ROW, 0xFA02, 0xFA02}},
        {"a row end nibble of 5", {2, 0, 2, 0x5A01, 0xFA01, 0xFA02}},
        {"a row end nibble of 1 on the last run", {2, 0, 1, 0xFA02, 0x1A02}},
        {"alpha 0", {2, 0, 3, 0x0F00, 0x1234, 0xFA01, 0xFA02}},
        {"alpha 255", {2, 0, 3, 0x0FFF, 0x1234, 0xFA01, 0xFA02}},
        {"an empty transparent run", {2, 0, 2, 0x0A00, 0xFA02, 0xFA02}},
        {"an empty opaque run", {2, 0, 2, 0x0C00, 0xFA02, 0xFA02}},
        {"an empty shadow run", {2, 0, 2, 0x0E00, 0xFA02, 0xFA02}},
        {"an empty run ending the row", {2, 0, 2, 0x0A02, 0xFA00, 0xFA02}},
    };
    // The whole table runs under both guard values, 1 and then 0, since the colour conversion on
    // load depends on this setting.
    for (int format565 : {1, 0}) {
        PixelFormatGuard format(format565);
        for (const FrameCase& c : refused) {
            WriteBinaryFile(path, SingleSpriteWithFrame(c.words));
            // Both pointers start null and are deleted after every attempt, whether or not it
            // loaded; deleting a null pointer does nothing.
            Sprite* sprite = nullptr;
            Anim* anim = nullptr;
            testing_support::CapturedMessages messages;
            const bool loaded = LoadSingleSprite(path.c_str(), &sprite, &anim);
            const std::string output = messages.TakeOut();
            EXPECT_FALSE(loaded) << c.name << " in " << format565;
            // The whole output is compared: the prefix, the quoted path and a single
            // newline-terminated line.
            EXPECT_EQ(output, "ERR: SpriteFileA frame in '" + path + "' is damaged.\n") << c.name;
            delete sprite;
            delete anim;
        }
        // The same frames as the encoder lays them out load.
        const FrameCase sound[] = {
            {"two rows", {2, 0, 3, 0xFC02, 0xFA02, 0x0841, 0xFA02}},
            {"an empty row", {2, EMPTY_ROW, 0, 0x0F80, 0x1234, 0xFE01}},
            {"no rows drawn", {2, EMPTY_ROW, EMPTY_ROW}},
        };
        for (const FrameCase& c : sound) {
            WriteBinaryFile(path, SingleSpriteWithFrame(c.words));
            Sprite* sprite = nullptr;
            Anim* anim = nullptr;
            ASSERT_TRUE(LoadSingleSprite(path.c_str(), &sprite, &anim)) << c.name << " in " << format565;
            // The loaded block keeps exactly the written words. For example, "two rows" has 7
            // words, so MemSize is 14 bytes.
            EXPECT_EQ(MemSize(sprite->frames[0]), 2 * c.words.size());
            delete sprite;
            delete anim;
        }
    }
}

// An animation record: four 16-bit fields, the second being the step count, then three per-step
// arrays. These are frame numbers from 100, points (i, -i) and values i % 16, which the test
// compares after reading.
std::string AnimRecord(uint16_t steps)
{
    Bytes bytes;
    bytes.U16(3).U16(steps).U16(400).U16(20);
    for (uint16_t i = 0; i < steps; ++i)
        bytes.U16(100 + i);
    for (uint16_t i = 0; i < steps; ++i)
        bytes.Point(i, -i);
    for (uint16_t i = 0; i < steps; ++i)
        bytes.U16(i % 16);
    return bytes.str();
}

// A record read into an Anim whose arrays are marked as held by another owner must get arrays of
// its own, and must leave the owner's values as they were.
TEST(DamagedRecordTest, ReadingAnAnimationTakesItsArraysOverFromAnotherOwner)
{
    TempDir dir;
    const std::string path = (dir / "anim.spr").string();
    // The owner's three entries (frames 7 to 9, points (1,1) to (3,3), values 15) differ from
    // anything AnimRecord writes, so any write into them shows up.
    Anim owner;
    owner.numFrames = 3;
    owner.frames = MemAllocArray<uint16_t>(3);
    owner.deltas = MemAllocArray<POINT>(3);
    owner.transparencies = MemAllocArray<uint16_t>(3);
    for (uint16_t i = 0; i < 3; ++i) {
        owner.frames[i] = static_cast<uint16_t>(7 + i);
        owner.deltas[i] = POINT{i + 1, i + 1};
        owner.transparencies[i] = 15;
    }
    // Fewer steps than the shared arrays hold, then more.
    for (uint16_t steps : {uint16_t{2}, uint16_t{5}}) {
        WriteBinaryFile(path, Header(0) + AnimRecord(steps));
        Anim shared;
        shared.numFrames = owner.numFrames;
        shared.frames = owner.frames;
        shared.deltas = owner.deltas;
        shared.transparencies = owner.transparencies;
        // The copy points at the owner's arrays and is flagged as shared. After ReadAnim the flag
        // must be 0 and all three pointers must be new.
        shared.sharedArrays = 1;
        SpriteFile file(path.c_str());
        uint32_t kind = 0;
        // OpenForRead consumes the 12-byte header and reports the kind. The animation record
        // follows it directly, so ReadAnim is the next read.
        ASSERT_EQ(file.OpenForRead(&kind), SPRITEFILE_OK);
        ASSERT_EQ(file.ReadAnim(&shared), SPRITEFILE_OK);
        file.CloseRead();

        EXPECT_EQ(shared.sharedArrays, 0) << steps;
        EXPECT_NE(shared.frames, owner.frames);
        EXPECT_NE(shared.deltas, owner.deltas);
        EXPECT_NE(shared.transparencies, owner.transparencies);
        ASSERT_EQ(shared.numFrames, steps);
        for (uint16_t i = 0; i < steps; ++i) {
            EXPECT_EQ(shared.frames[i], 100 + i);
            EXPECT_EQ(shared.deltas[i].y, -i);
            EXPECT_EQ(shared.transparencies[i], i % 16);
        }
        // The owner's first frame, second point and first value are unchanged after each read.
        EXPECT_EQ(owner.frames[0], 7);
        EXPECT_EQ(owner.deltas[1].x, 2);
        EXPECT_EQ(owner.transparencies[0], 15);
    }
}

// A file longer than 2 GiB must be crossed by seeking, and Seek, Tell and Remaining must handle
// positions past 2^31.
TEST(DamagedRecordTest, PositionsPast2GiBAreReachedBySeeking)
{
    TempDir dir;
    const std::string path = (dir / "large.spr").string();
    // A good group whose Idle sprite's second frame is 2.25 GiB long. A basic
    // read keeps frame 0 and seeks over frame 1 to the animation record. The
    // file is sparse, so it takes no room on disk.
    const std::vector<uint16_t> frame = {2, 0, 1, 0xFA02, 0xFA02};
    // 0x90000000 bytes is 2.25 GiB, which is larger than any positive signed 32-bit offset.
    constexpr uint32_t kHugeLength = 0x90000000u;
    Bytes head;
    head.Raw(Header(7)).U32(20).U32(1);
    head.U16(0).U16(2).U16(2).Point(1, 1).U16(0).U16(2);
    // The lengths of frame 0 (10 bytes for 5 words) and frame 1 (the huge length), then zero
    // lengths for both half frames.
    head.U32(static_cast<uint32_t>(2 * frame.size())).U32(kHugeLength).U32(0).U32(0);
    for (uint16_t word : frame)
        head.U16(word);
    const std::string tail = AnimRecord(2);
    {
        std::FILE* stream = std::fopen(path.c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(std::fwrite(head.str().data(), 1, head.str().size(), stream), head.str().size());
        // Seeking past the end leaves a hole, and the tail lands at the header size plus
        // kHugeLength. off_t has to hold an offset beyond 2^31 here.
        ASSERT_EQ(fseeko(stream, static_cast<off_t>(head.str().size()) + kHugeLength, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), stream), tail.size());
        ASSERT_EQ(std::fclose(stream), 0);
    }
    GoodSpriteGroup group(5);
    // LoadBasic reads frame 0, then must seek over frame 1's 2.25 GiB to reach the animation
    // record.
    ASSERT_TRUE(group.LoadBasic(path.c_str()));
    ASSERT_NE(group.sprites[0], nullptr);
    // Only frame 0 is kept, so the sprite and its animation each report one frame.
    EXPECT_EQ(group.sprites[0]->numFrames, 1);
    ASSERT_NE(group.anims[0], nullptr);
    EXPECT_EQ(group.anims[0]->numFrames, 1);
    EXPECT_EQ(group.anims[0]->playbackTime, 200);

    SpriteFile file(path.c_str());
    uint32_t kind = 0;
    ASSERT_EQ(file.OpenForRead(&kind), SPRITEFILE_OK);
    // 2^31 + 100 = 2147483748 is a position one past the signed 32-bit range can hold.
    const int64_t beyond2GiB = (int64_t{1} << 31) + 100;
    ASSERT_EQ(file.Seek(beyond2GiB), 0);
    EXPECT_EQ(file.Tell(), beyond2GiB);
    // Remaining is the file size (header, hole and tail) less the current position.
    EXPECT_EQ(file.Remaining(),
              static_cast<int64_t>(head.str().size() + tail.size()) + int64_t{kHugeLength} - beyond2GiB);
    file.CloseRead();
}

} // namespace
