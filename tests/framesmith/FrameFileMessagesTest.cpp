// What framesmith says about frame and shadow files: nothing for an optional
// file that is absent, and for one that is there but cannot be used, which
// file and why.
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// One-step play-once animation block that every script here shares, with empty move-delta and
// transparency lists.
const std::string kAnim =
    " ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0"
    " ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }";
// Sprite block for a single 4 x 4 frame with one hot point, the same size that WriteFrame draws.
const std::string kPlainBlock =
    " { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 SPRITE_HOT_POINT 2 2 }";
// A good with only an idle action, built from the two blocks above; the -g runs below pair it with
// 5/gg05a.0.tif and, where written, the shadow 5/gg05s.0.tif.
const std::string kGood = "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1" + kPlainBlock + kAnim + " }";

// Writes a valid 4 x 4 RGBA TIFF of one opaque colour at name inside dir, creating any subfolder
// in the name first, because the frames live under 5/.
void WriteFrame(const TempDir& dir, const std::string& name)
{
    std::filesystem::create_directories((dir / name).parent_path());
    testing_support::WriteTiffRGBA(dir / name, 4, 4,
                                   testing_support::PixelBytes(std::vector<uint32_t>(16, 0xFF2040C0)));
}

// In each case the first move file is a real TIFF and the second is replaced by bytes of another
// kind, so the run gets past one file and stops at gu05ma2.0.tif; the message must name that file
// and give the kind the reader recognised.
TEST(FrameFileMessages, FilesOfAnotherKindAreToldApart)
{
    const struct {
        std::string bytes;
        std::string kind;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "it is a PNG image"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "it is a JPEG image"},
        {"frame 3 to be drawn\n", "it is a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        dir.WriteFile("gu05.txt",
                      "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 "
                      "SPRITE_WIDTH 4 SPRITE_HEIGHT 4 SPRITE_HOT_POINTS 1 1 1 1 1 1 1 1 1 1 }" +
                          kAnim + " UNIT_SPRITE_ATTACK 0 }");
        WriteFrame(dir, "5/gu05ma1.0.tif");
        dir.WriteFile("5/gu05ma2.0.tif", c.bytes);
        // -u with id 5 makes framesmith read gu05.txt from dir, as the Processing line expected
        // below shows.
        const RunResult result = RunProgram(FRAMESMITH_EXE, {"-u", "5"}, dir.Path());
        EXPECT_EQ(result.out,
                  "Processing 'gu05.txt'\n [Move.Could not locate ./5/gu05ma2.0.tif.  Aborting.  The file "
                  "is there but cannot be read: not a TIFF file: " +
                      c.kind + ".\n\n");
        EXPECT_EQ(result.err, "");
        // A frame file that is present but unusable aborts the run with status 255 and writes
        // nothing to stderr.
        EXPECT_EQ(result.exitCode, 255);
    }
}

// Shadow files are optional: an absent one is no news on either stream, also
// for the effect flash, whose shadow names are empty.
TEST(FrameFileMessages, AbsentShadowsAreQuiet)
{
    TempDir dir;
    // Both effect actions have frame files but no shadow files are written, so each action prints
    // its name with a closing dot and the run succeeds.
    dir.WriteFile("gx05.txt", "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 1" + kPlainBlock + kAnim +
                                  " EFFECT_SPRITE_FLASH 1" + kPlainBlock + kAnim + " }");
    WriteFrame(dir, "5/gx05ea.0.tif");
    WriteFrame(dir, "5/gx05fa.0.tif");
    const RunResult result = RunProgram(FRAMESMITH_EXE, {"-x", "5"}, dir.Path());
    EXPECT_EQ(result.out, "Processing 'gx05.txt'\n [Effect.]\n [Flash.]\nConversion completed successfully.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(FrameFileMessages, AShadowThatCannotBeReadIsReported)
{
    TempDir dir;
    dir.WriteFile("gg05.txt", kGood);
    WriteFrame(dir, "5/gg05a.0.tif");
    WriteFrame(dir, "5/gg05s.0.tif");
    // Corrupts strip 0 of the shadow, so the file still passes as a TIFF and fails only when its
    // data is read, as the expected "damaged TIFF data" wording shows.
    testing_support::DamageTiffStrip(dir / "5/gg05s.0.tif", 0);
    const RunResult result = RunProgram(FRAMESMITH_EXE, {"-g", "5"}, dir.Path());
    // rfind with start 0 can only match at position 0, so this checks that the output begins with
    // the text; whatever follows "Read error" is left unchecked.
    EXPECT_EQ(result.out.rfind("Good Processing 'gg05.txt'\n [Idle\nERR: Sprite: shadow image ./5/gg05s.0.tif cannot "
                               "be read: damaged TIFF data: Read error",
                               0),
              0u)
        << result.out;
    // A shadow that cannot be read is only a warning: the frame is still written without it, the
    // idle action closes, and the run exits 0, as checked below.
    EXPECT_NE(result.out.find(". The frame goes on without its shadow.\n.]\nConversion completed successfully.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.exitCode, 0);
}

// Edge pixels of alpha 60 in 65535 are clear, not colour without alpha.
TEST(FrameFileMessages, SixteenBitFrameWithFaintEdgesConverts)
{
    TempDir dir;
    dir.WriteFile("gg05.txt", kGood);
    std::vector<uint16_t> samples;
    for (int i = 0; i < 16; ++i) {
        // Marks the border of the 4 x 4 frame in row-major order: top row i < 4, bottom row i >=
        // 12, left column i % 4 == 0, right column i % 4 == 3. That leaves pixels 5, 6, 9 and 10
        // fully opaque.
        const bool edge = i < 4 || i >= 12 || i % 4 == 0 || i % 4 == 3;
        samples.insert(samples.end(), {40000, 20000, 9000, static_cast<uint16_t>(edge ? 60 : 65535)});
    }
    std::filesystem::create_directories(dir / "5");
    // Writes the 16-bit samples built above as the idle frame; no shadow file is written for it.
    testing_support::WriteTiffSamples(dir / "5/gg05a.0.tif", 4, 4, 16, false, samples);
    const RunResult result = RunProgram(FRAMESMITH_EXE, {"-g", "5"}, dir.Path());
    EXPECT_EQ(result.out, "Good Processing 'gg05.txt'\n [Idle.]\nConversion completed successfully.\n");
    EXPECT_EQ(result.exitCode, 0);
    // Success is judged by the sprite file that was written, not only by the messages.
    EXPECT_TRUE(dir.Exists("gg05.spr"));
}

} // namespace
