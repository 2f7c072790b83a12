/*
 * Checks how facing sprites are built from per-facing TIFF frame files: FacingFromDelta's choice
 * of facing, FacedSprite::Import with its size and count checks and its stop on a missing image,
 * and FacedSpriteWshadow's import, which keeps shadows as frames of their own. Each test writes
 * small solid or pixel-listed frames into a temporary directory and fills name lists by facing and
 * frame. It then imports them while capturing printed messages, and compares the encoded frame
 * words or the null entries. The progress text holds one dot per image entry attempted, so its
 * length shows how far an import got before it stopped.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "support/CapturedMessages.h"
#include "support/StoppedConversions.h"

using namespace sprite_test;
using testing_support::CapturedMessages;

namespace {

// Facing 0 is straight up (negative dy), and the numbers rise clockwise through right (2), down
// (4) and left (6). The diagonals take the odd values whatever the sizes of dx and dy, and a zero
// delta gives 4.
TEST(FacingFromDelta, SignsOfTheMovementGiveTheFacing)
{
    struct Case {
        int32_t dx, dy, facing;
    };
    const Case cases[] = {
        {0, -1, 0}, {2, -5, 1}, {3, 0, 2}, {1, 9, 3}, {0, 4, 4}, {-1, 1, 5}, {-3, 0, 6}, {-8, -2, 7}, {0, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FacingFromDelta(c.dx, c.dy), c.facing) << c.dx << ", " << c.dy;
}

// Facing f, frame i is a 2 x 2 block of its own red.
uint16_t FacingColor(int facing, int frame)
{
    // Red here is 8 * (2f + i + 1), a multiple of 8, so shifting it left by 8 puts red / 8 in the
    // top five bits, the red field of an encoded word (kRed shows as 0xF800). Facing 1, frame 0
    // gives red 24 and 0x1800.
    return static_cast<uint16_t>((8 * (2 * facing + frame + 1)) << 8);
}

// Builds name lists for all stored facings with count frames each. Each frame is a solid 2 x 2
// block whose red matches FacingColor for the same facing and frame.
std::unique_ptr<NameLists> WriteFacingFrames(const testing_support::TempDir& dir, int count)
{
    auto names = NewNameLists();
    for (int f = 0; f < kStoredFacings; ++f) {
        for (int i = 0; i < count; ++i) {
            const std::string stem = std::to_string(f) + "_" + std::to_string(i);
            const uint32_t red = static_cast<uint32_t>(8 * (2 * f + i + 1));
            names->SetImage(f, i, WriteSolidFrame(dir, "a" + stem + ".tif", 2, 2, Rgba(red, 0, 0, 255)));
            // The shadow path is named, but no file is written there, so every shadow in these
            // lists is missing. The FacedSprite imports below still succeed with them.
            names->SetShadow(f, i, (dir / ("s" + stem + ".tif")).string());
        }
    }
    return names;
}

TEST(FacedSpriteImport, EachFacingKeepsItsOwnFrames)
{
    testing_support::TempDir dir;
    auto names = WriteFacingFrames(dir, 2);
    FacedSprite sprite;
    CapturedMessages messages;
    ASSERT_EQ(sprite.Import(2, names->images, names->shadows), 1);
    // One dot per image read, and none for the absent shadows.
    EXPECT_EQ(messages.TakeOut(), "..........");
    EXPECT_EQ(sprite.GetWidth(), 2);
    EXPECT_EQ(sprite.GetHeight(), 2);
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        for (uint16_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("facing " + std::to_string(f) + " frame " + std::to_string(i));
            const uint16_t c = FacingColor(f, i);
            // Each facing and frame has its own red, so a mix-up between facings or frames would
            // show as the wrong c. The half frame holds that same colour once.
            EXPECT_EQ(FrameWords(sprite.GetFacingFrame(f, i)), (Words{2, 0, 3, 0xFC02, c, c, 0xFC02, c, c}));
            EXPECT_EQ(FrameWords(sprite.GetFacingHalfFrame(f, i)), (Words{1, 0, 0xFC01, c}));
        }
    }
    // Import fills only the per-facing arrays, and the frames pointer that the class has as a
    // Sprite stays null.
    EXPECT_EQ(sprite.frames, nullptr);
}

TEST(FacedSpriteImport, ShadowIsMergedIntoTheFacingFrame)
{
    testing_support::TempDir dir;
    auto names = WriteFacingFrames(dir, 1);
    // Facing 3 gets a red pixel and three clear ones, with a shadow whose single magenta pixel
    // sits where the image is clear, on white.
    names->SetImage(3, 0, WriteFrame(dir, "b.tif", 2, 2, {kRed, kClear, kClear, kClear}));
    names->SetShadow(3, 0, WriteFrame(dir, "bs.tif", 2, 2, {kWhite, kMagenta, kWhite, kWhite}));
    FacedSprite sprite;
    {
        CapturedMessages quiet;
        ASSERT_EQ(sprite.Import(1, names->images, names->shadows), 1);
    }
    // The expected words come from the image and its shadow together, because FacedSprite keeps no
    // separate shadow frames, unlike FacedSpriteWshadow below.
    EXPECT_EQ(FrameWords(sprite.GetFacingFrame(3, 0)), (Words{2, 0, 0xFFFF, 0x0C01, 0xF800, 0xFE01}));
}

TEST(FacedSpriteImport, MissingImageStopsTheImport)
{
    testing_support::TempDir dir;
    auto names = WriteFacingFrames(dir, 2);
    const std::string missing = (dir / "gone.tif").string();
    names->SetImage(1, 0, missing);
    FacedSprite sprite;
    // Import reports a missing image by a stop, which CatchStop catches, recording whether it was
    // thrown, its cause and the text printed before it.
    const testing_support::Stop stop = testing_support::CatchStop([&] {
        sprite.Import(2, names->images, names->shadows);
    });
    EXPECT_TRUE(stop.thrown);
    EXPECT_EQ(stop.cause, ConversionError::Cause::MissingFacedFrame);
    // Two dots for facing 0's frames, then the message for facing 1, frame 0, the first file that
    // could not be read.
    EXPECT_EQ(stop.printed, "..Could not locate " + missing + ".  Aborting.\n\n");
    // Facing 0 was complete; the sprite releases it with itself.
    EXPECT_NE(sprite.GetFacingFrame(0, 1), nullptr);
    EXPECT_EQ(sprite.GetFacingFrame(1, 0), nullptr);
}

TEST(FacedSpriteImport, RefusesAFacingOfAnotherSizeAndTooManyFrames)
{
    testing_support::TempDir dir;
    auto names = WriteFacingFrames(dir, 1);
    names->SetImage(4, 0, WriteSolidFrame(dir, "big.tif", 3, 2, kRed));
    FacedSprite sprite;
    CapturedMessages messages;
    // A size mismatch is not a stop: Import prints an error and returns 0. The four dots show that
    // facings 0 to 3 were read before facing 4's 3 x 2 image was compared with the 2 x 2 size of
    // the earlier ones.
    EXPECT_EQ(sprite.Import(1, names->images, names->shadows), 0);
    EXPECT_EQ(messages.TakeOut(), "....\nERR: FacedSprite: frame image " + (dir / "big.tif").string() +
                                      " is 3 x 2 pixels, the sprite's other frames 2 x 2.\n");

    FacedSprite tooLong;
    // The frame count is checked before any file is read, so no dots are printed and facing 0
    // stays null.
    EXPECT_EQ(tooLong.Import(150, names->images, names->shadows), 0);
    EXPECT_EQ(messages.TakeOut(), "\nERR: FacedSprite: 150 frames, more than the 100 a sprite can hold.\n");
    EXPECT_EQ(tooLong.facingFrames[0], nullptr);
}

TEST(FacedSpriteWshadowImport, ShadowsAreFramesOfTheirOwnWithWhiteTransparent)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    // Every facing gets three solid green 4 x 2 frames. Entry 0,0 is then replaced with a
    // patterned image and a shadow, and entry 2,1 with a missing image that has a shadow.
    for (int f = 0; f < kStoredFacings; ++f)
        for (int i = 0; i < 3; ++i)
            names->SetImage(f, i, WriteSolidFrame(dir, "a" + std::to_string(f * 3 + i) + ".tif", 4, 2, kGreen));
    // A white pixel opens a transparent run; one after a colour stays white.
    names->SetImage(0, 0,
                    WriteFrame(dir, "w.tif", 4, 2,
                               {kWhite, kRed, kWhite, kClear, //
                                kWhite, kWhite, kWhite, kWhite}));
    // A magenta blob on white.
    const std::string shadow = WriteFrame(dir, "s.tif", 4, 2,
                                          {kWhite, kMagenta, kMagenta, kWhite, //
                                           kWhite, kWhite, kWhite, kWhite});
    names->SetShadow(0, 0, shadow);
    // FacedSprite stops on a missing image, but this import goes on and still returns 1.
    names->SetImage(2, 1, (dir / "missing.tif").string());
    names->SetShadow(2, 1, shadow);

    FacedSpriteWshadow sprite;
    CapturedMessages messages;
    ASSERT_EQ(sprite.Import(3, names->images, names->shadows), 1);
    // Fifteen dots, one per image entry, including the missing one at facing 2, frame 1.
    EXPECT_EQ(messages.TakeOut(), "...............");
    EXPECT_EQ(sprite.GetHasShadows(), 1);

    EXPECT_EQ(FrameWords(sprite.GetFacingFrame(0, 0)), (Words{2, 0, 0xFFFF, 0x0A01, 0x0C02, 0xF800, 0xFFFF, 0xFA01}));
    // The shadow is a frame of its own, with white read as transparent and the magenta pixels
    // drawn.
    EXPECT_EQ(FrameWords(sprite.GetFacingShadow(0, 0)), (Words{2, 0, 0xFFFF, 0x0A01, 0x0E02, 0xFA01}));
    // Point sampling keeps the half-size shadow's magenta and white exact.
    EXPECT_EQ(FrameWords(sprite.GetFacingHalfShadow(0, 0)), (Words{1, 0, 0x0A01, 0xFE01}));
    EXPECT_NE(sprite.GetFacingHalfFrame(0, 0), nullptr);

    // A missing image empties all four entries, even with a shadow file there.
    EXPECT_EQ(sprite.GetFacingFrame(2, 1), nullptr);
    EXPECT_EQ(sprite.GetFacingHalfFrame(2, 1), nullptr);
    EXPECT_EQ(sprite.GetFacingShadow(2, 1), nullptr);
    EXPECT_EQ(sprite.GetFacingHalfShadow(2, 1), nullptr);
    // A missing shadow empties only the shadow entries.
    EXPECT_NE(sprite.GetFacingFrame(1, 0), nullptr);
    EXPECT_EQ(sprite.GetFacingShadow(1, 0), nullptr);
    EXPECT_EQ(sprite.GetFacingHalfShadow(1, 0), nullptr);
}

TEST(FacedSpriteWshadowImport, WithoutShadowsMakesNoShadowArraysAndSaysSo)
{
    testing_support::TempDir dir;
    auto names = NewNameLists();
    for (int f = 0; f < kStoredFacings; ++f)
        names->SetImage(f, 0, WriteSolidFrame(dir, "a" + std::to_string(f) + ".tif", 2, 2, kRed));
    FacedSpriteWshadow sprite;
    CapturedMessages messages;
    // ImportWithoutShadows takes no shadow list at all.
    ASSERT_EQ(sprite.ImportWithoutShadows(1, names->images), 1);
    EXPECT_EQ(messages.TakeOut(), ".....");
    EXPECT_EQ(sprite.GetHasShadows(), 0);
    for (int f = 0; f < kStoredFacings; ++f) {
        EXPECT_NE(sprite.facingFrames[f], nullptr);
        EXPECT_EQ(sprite.facingShadows[f], nullptr);
        EXPECT_EQ(sprite.facingHalfShadows[f], nullptr);
    }
}

} // namespace
