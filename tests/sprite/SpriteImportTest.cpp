#include "sprite/Sprite.h"

#include <string>

#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "support/CapturedMessages.h"

using namespace sprite_test;
using testing_support::CapturedMessages;

namespace {

TEST(SpriteImport, MissingFrameKeepsEmptyEntriesAndTheRunGoesOn)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    names->SetImage(0, 0, WriteSolidFrame(dir, "f0.tif", 60, 4, kRed));
    names->SetImage(0, 1, (dir / "f1.tif").string());
    names->SetImage(0, 2, WriteSolidFrame(dir, "f2.tif", 60, 4, kGreen));
    for (int i = 0; i < 3; ++i)
        names->SetShadow(0, i, (dir / ("s" + std::to_string(i) + ".tif")).string());

    Sprite sprite;
    sprite.SetWidth(64); // the script's size gives way to the images'
    sprite.SetHeight(8);
    CapturedMessages messages;
    const int result = sprite.Import(3, names->images[0], names->shadows[0]);
    const std::string out = messages.TakeOut();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, ".Could not find " + (dir / "f1.tif").string() + ".\n..");
    EXPECT_EQ(sprite.GetNumFrames(), 3);
    EXPECT_EQ(sprite.GetWidth(), 60);
    EXPECT_EQ(sprite.GetHeight(), 4);
    EXPECT_NE(sprite.GetFrame(0), nullptr);
    EXPECT_EQ(sprite.GetFrame(1), nullptr);
    EXPECT_EQ(sprite.GetHalfFrame(1), nullptr);
    EXPECT_NE(sprite.GetHalfFrame(2), nullptr);
}

// An image whose strips cannot be read counts as missing, with the reason;
// its unknown size must not become the size of the frames already encoded.
TEST(SpriteImport, UnreadableImageIsMissingAndKeepsTheSize)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    names->SetImage(0, 0, WriteSolidFrame(dir, "f0.tif", 4, 2, kRed));
    names->SetImage(0, 1, WriteSolidFrame(dir, "f1.tif", 4, 2, kRed));
    testing_support::DamageTiffStrip(dir / "f1.tif", 0);
    Sprite sprite;
    CapturedMessages messages;
    EXPECT_EQ(sprite.Import(2, names->images[0], names->shadows[0]), 1);
    EXPECT_EQ(messages.TakeOut(), ".Could not find " + (dir / "f1.tif").string() +
                                      ".  The file is there but cannot be read: damaged TIFF data: Read error at "
                                      "scanline 4294967295; got 0 bytes, expected 32.\n.");
    EXPECT_EQ(sprite.GetWidth(), 4);
    EXPECT_EQ(sprite.GetHeight(), 2);
    EXPECT_EQ(sprite.GetFrame(1), nullptr);
}

TEST(SpriteImport, NoImageAtAllKeepsTheScriptSize)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    names->SetImage(0, 0, (dir / "none.tif").string());
    Sprite sprite;
    sprite.SetWidth(64);
    sprite.SetHeight(48);
    {
        CapturedMessages quiet;
        EXPECT_EQ(sprite.Import(1, names->images[0], names->shadows[0]), 1);
    }
    EXPECT_EQ(sprite.GetWidth(), 64);
    EXPECT_EQ(sprite.GetHeight(), 48);
    EXPECT_EQ(sprite.GetFrame(0), nullptr);
}

TEST(SpriteImport, ZeroFramesMakesEmptyArraysAndPrintsNothing)
{
    auto names = NewNameLists();
    Sprite sprite;
    CapturedMessages messages;
    EXPECT_EQ(sprite.Import(0, names->images[0], names->shadows[0]), 1);
    EXPECT_EQ(messages.TakeOut(), "");
    ASSERT_NE(sprite.frames, nullptr);
    ASSERT_NE(sprite.halfFrames, nullptr);
    EXPECT_EQ(FrameArrayLength(sprite.frames), 0u);
}

// The half-size frame is made from the image before the shadow is merged, with
// a point-sampled shadow merged at half size.
TEST(SpriteImport, ShadowAndAlphaEdgesAtBothSizes)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    const uint32_t halfBlue = Rgba(0, 0, 255, 128);
    names->SetImage(0, 0,
                    WriteFrame(dir, "f.tif", 4, 2,
                               {kRed, halfBlue, kClear, kClear, //
                                kClear, kClear, kClear, kGreen}));
    names->SetShadow(0, 0,
                     WriteFrame(dir, "s.tif", 4, 2,
                                {kWhite, kWhite, kBlack, kWhite, //
                                 kWhite, kWhite, kWhite, kWhite}));
    Sprite sprite;
    CapturedMessages messages;
    ASSERT_EQ(sprite.Import(1, names->images[0], names->shadows[0]), 1);
    EXPECT_EQ(messages.TakeOut(), ".");

    // Row 0: red, blue at alpha 128, the shadow under the clear pixel, one clear pixel.
    EXPECT_EQ(FrameWords(sprite.GetFrame(0)),
              (Words{2, 0, 6, 0x0C01, 0xF800, 0x0F80, 0x001F, 0x0E01, 0xFA01, 0x0A03, 0xFC01, 0x07E0}));
    // (64, 0, 64) at alpha 96 averaged from the left block; the right block is under the shadow.
    EXPECT_EQ(FrameWords(sprite.GetHalfFrame(0)), (Words{1, 0, 0x0F60, 0x4008, 0xFE01}));
}

TEST(SpriteImport, OddSizeHalvesDown)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    names->SetImage(0, 0, WriteSolidFrame(dir, "f.tif", 61, 45, kWhite));
    Sprite sprite;
    {
        CapturedMessages quiet;
        ASSERT_EQ(sprite.Import(1, names->images[0], names->shadows[0]), 1);
    }
    const Words half = FrameWords(sprite.GetHalfFrame(0));
    ASSERT_EQ(half.size(), 1u + 22u + 22u * 31u);
    EXPECT_EQ(half[0], 22);
    EXPECT_EQ(half[23], 0xFC1E); // one opaque run of 30 pixels ends row 0
    EXPECT_EQ(FrameWords(sprite.GetFrame(0))[0], 45);
}

struct RefusedCase {
    const char* name;
    uint32_t secondWidth, secondHeight; // size of frame 1's image
    uint32_t shadowWidth, shadowHeight; // size of frame 1's shadow (0: none)
    const char* message;                // after the file name
};

// Every frame of a sprite is one record of one size, and a shadow is read with
// its image's size: anything else fails the import.
TEST(SpriteImport, RefusesFramesAndShadowsOfAnotherSize)
{
    const RefusedCase cases[] = {
        {"wider frame", 5, 2, 0, 0, " is 5 x 2 pixels, the sprite's other frames 4 x 2."},
        {"taller frame", 4, 3, 0, 0, " is 4 x 3 pixels, the sprite's other frames 4 x 2."},
        {"smaller shadow", 4, 2, 2, 2, " is 2 x 2 pixels, its frame image 4 x 2."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        auto names = NewNameLists();
        names->SetImage(0, 0, WriteSolidFrame(dir, "f0.tif", 4, 2, kRed));
        names->SetImage(0, 1, WriteSolidFrame(dir, "f1.tif", c.secondWidth, c.secondHeight, kRed));
        std::string offender = (dir / "f1.tif").string();
        std::string what = "frame image ";
        if (c.shadowWidth != 0) {
            offender = WriteSolidFrame(dir, "s1.tif", c.shadowWidth, c.shadowHeight, kWhite);
            names->SetShadow(0, 1, offender);
            what = "shadow image ";
        }
        Sprite sprite;
        CapturedMessages messages;
        EXPECT_EQ(sprite.Import(2, names->images[0], names->shadows[0]), 0);
        EXPECT_EQ(messages.TakeOut(), ".\nERR: Sprite: " + what + offender + c.message + "\n");
        EXPECT_EQ(sprite.GetWidth(), 4);
        EXPECT_EQ(sprite.GetFrame(1), nullptr);
    }
}

TEST(SpriteImport, RefusesMoreFramesThanTheNameListsHold)
{
    auto names = NewNameLists();
    Sprite sprite;
    CapturedMessages messages;
    EXPECT_EQ(sprite.Import(101, names->images[0], names->shadows[0]), 0);
    EXPECT_EQ(messages.TakeOut(), "\nERR: Sprite: 101 frames, more than the 100 a sprite can hold.\n");
    EXPECT_EQ(sprite.frames, nullptr);
}

} // namespace
