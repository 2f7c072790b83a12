/*
 * Checks how sprites hold and hand over encoded frames, and how a single sprite is saved. The
 * accessor test checks that Sprite's get and set calls ignore indices outside the arrays made by
 * AllocFrameArrays. The setter test checks that each frame setter of Sprite, FacedSprite and
 * FacedSpriteWshadow releases the frame it replaces, watched through the global release observer.
 * The save test imports two frames, one of them missing, and compares the written file byte for
 * byte with a layout built by little-endian helpers.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "support/CapturedMessages.h"

using namespace sprite_test;
using testing_support::CapturedMessages;

namespace {

// Makes a two-word frame with a fixed first word and the marker as the second word, so each test
// frame can be told apart.
EncodedFrame* NewFrame(uint16_t marker)
{
    EncodedFrame* frame = AllocateEncodedFrame(2);
    frame[0] = 1;
    frame[1] = marker;
    return frame;
}

TEST(SpriteFrames, AccessorsStayInsideTheArrays)
{
    Sprite sprite;
    EncodedFrame* outside = NewFrame(1);
    sprite.SetFrame(0, outside); // no arrays yet: not taken
    EXPECT_EQ(sprite.GetFrame(0), nullptr);

    sprite.SetNumFrames(2);
    sprite.AllocFrameArrays();
    EncodedFrame* frame = NewFrame(7);
    sprite.SetFrame(1, frame);
    // Setting null leaves the held frame in place, as the next check shows. Index 2 is past the
    // two entries made, and no half frame was set.
    sprite.SetFrame(1, nullptr);
    EXPECT_EQ(sprite.GetFrame(1), frame);
    EXPECT_EQ(sprite.GetFrame(2), nullptr);
    EXPECT_EQ(sprite.GetHalfFrame(1), nullptr);

    // A count raised after the arrays were made must not reach past them.
    sprite.SetNumFrames(50);
    // The arrays still hold two entries, so index 10 reads null and the set below is ignored, even
    // though the count now allows it.
    EXPECT_EQ(sprite.GetFrame(10), nullptr);
    sprite.SetFrame(10, outside);
    EXPECT_EQ(sprite.GetFrame(10), nullptr);
    // The sprite never took outside, so the test releases it itself.
    ReleaseEncodedFrame(outside);
}

// Frames seen by NoteReleased, in order, while it is installed as the release observer.
std::vector<const EncodedFrame*> releasedFrames;

void NoteReleased(const EncodedFrame* frame)
{
    releasedFrames.push_back(frame);
}

// Every setter that takes a frame over: replacing an entry must release the
// frame it held (a leak otherwise), and setting the held frame again must not.
TEST(SpriteFrames, SettersReleaseTheFrameTheyReplace)
{
    FacedSprite faced;
    FacedSpriteWshadow shadowed;
    Sprite plain;
    for (Sprite* sprite : {static_cast<Sprite*>(&faced), static_cast<Sprite*>(&shadowed), &plain})
        sprite->SetNumFrames(2);
    faced.AllocFrameArrays();
    shadowed.AllocFrameArrays();
    plain.AllocFrameArrays();

    using Setter = std::function<void(EncodedFrame*)>;
    const std::vector<std::pair<const char*, Setter>> setters = {
        {"Sprite::SetFrame",
         [&](EncodedFrame* f) {
             plain.SetFrame(1, f);
         }},
        {"Sprite::SetHalfFrame",
         [&](EncodedFrame* f) {
             plain.SetHalfFrame(1, f);
         }},
        {"FacedSprite::SetFacingFrame",
         [&](EncodedFrame* f) {
             faced.SetFacingFrame(3, 1, f);
         }},
        {"FacedSprite::SetFacingHalfFrame",
         [&](EncodedFrame* f) {
             faced.SetFacingHalfFrame(3, 1, f);
         }},
        {"FacedSpriteWshadow::SetFacingFrame",
         [&](EncodedFrame* f) {
             shadowed.SetFacingFrame(4, 0, f);
         }},
        {"FacedSpriteWshadow::SetFacingHalfFrame",
         [&](EncodedFrame* f) {
             shadowed.SetFacingHalfFrame(4, 0, f);
         }},
        {"FacedSpriteWshadow::SetFacingShadow",
         [&](EncodedFrame* f) {
             shadowed.SetFacingShadow(4, 0, f);
         }},
        {"FacedSpriteWshadow::SetFacingHalfShadow",
         [&](EncodedFrame* f) {
             shadowed.SetFacingHalfShadow(4, 0, f);
         }},
    };

    // exchange installs NoteReleased and returns the previous observer, which is put back after
    // the loop. The checks are EXPECTs, so a failure does not skip the restore.
    const EncodedFrameReleaseObserver saved = encodedFrameReleaseObserver.exchange(NoteReleased);
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        releasedFrames.clear();
        EncodedFrame* first = NewFrame(1);
        EncodedFrame* second = NewFrame(2);
        set(first);
        set(first);
        // Setting the frame that an entry already holds must not release it, or the sprite would
        // keep a released frame.
        EXPECT_TRUE(releasedFrames.empty());
        set(second);
        // Replacing first with second releases exactly first, and second stays in the sprite.
        EXPECT_EQ(releasedFrames, std::vector<const EncodedFrame*>{first});
    }
    // Restoring before the sprites leave scope keeps any releases made when they are destroyed out
    // of releasedFrames.
    encodedFrameReleaseObserver.store(saved);
}

void AppendU16(std::string& bytes, uint32_t value)
{
    // Low byte first: 0x1234 appends 0x34, then 0x12.
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void AppendU32(std::string& bytes, uint32_t value)
{
    // Low half first, so 0x10003 appends the bytes 03 00 01 00.
    AppendU16(bytes, value & 0xFFFF);
    AppendU16(bytes, value >> 16);
}

void AppendFrame(std::string& bytes, const EncodedFrame* frame)
{
    // Copies the frame's MemSize bytes as they sit in memory, which the save test expects Save to
    // write unchanged.
    bytes.append(reinterpret_cast<const char*>(frame), MemSize(frame));
}

TEST(SpriteSave, WritesASingleSpriteFileWithEmptyEntriesOfLengthZero)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    names->SetImage(0, 0, WriteFrame(dir, "f0.tif", 2, 2, {kRed, kClear, kClear, kGreen}));
    // Frame 1 names a file that does not exist, yet plain Sprite::Import still returns 1 and
    // leaves that entry empty.
    names->SetImage(0, 1, (dir / "gone.tif").string());
    Sprite sprite;
    sprite.SetFirstFrame(3);
    // The negative x appears in the file as its 32-bit two's complement, 0xFFFFFFFF, and 258 needs
    // the second byte of y.
    sprite.SetHotPoint(-1, 258);
    {
        CapturedMessages quiet;
        // Facing 0's lists serve as the plain sprite's frame and shadow lists.
        ASSERT_EQ(sprite.Import(2, names->images[0], names->shadows[0]), 1);
    }

    const auto path = dir / "one.spr";
    EXPECT_TRUE(sprite.Save(path.c_str()));

    std::string expected = "FRPS";
    AppendU32(expected, 0x10003);
    AppendU32(expected, 0); // a single sprite
    AppendU16(expected, 0); // spriteType
    AppendU16(expected, 2);
    AppendU16(expected, 2);
    AppendU32(expected, 0xFFFFFFFF);
    AppendU32(expected, 258);
    AppendU16(expected, 3);
    AppendU16(expected, 2);
    // The entry lengths list the full frames first, then the half frames, one per frame. The
    // missing frame 1 writes 0 for both and adds no bytes below.
    AppendU32(expected, static_cast<uint32_t>(MemSize(sprite.GetFrame(0))));
    AppendU32(expected, 0);
    AppendU32(expected, static_cast<uint32_t>(MemSize(sprite.GetHalfFrame(0))));
    AppendU32(expected, 0);
    AppendFrame(expected, sprite.GetFrame(0));
    AppendFrame(expected, sprite.GetHalfFrame(0));
    expected.append(8, '\0'); // the empty animation
    EXPECT_EQ(testing_support::ReadBinaryFile(path), expected);
}

} // namespace
