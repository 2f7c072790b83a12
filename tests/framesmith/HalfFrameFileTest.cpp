// Hand-drawn half-size files (NAME.half.tif beside a frame or shadow file),
// converted by framesmith and read back through the sprite file reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "image/EncodedFrame.h"
#include "image/FrameEncoder.h"
#include "image/HalveImage.h"
#include "sprite/FacedSpriteWshadow.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::PixelBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteTiffRGBA;

constexpr uint32_t kClear = 0;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kSoftBlue = 0x80FF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kMagenta = 0xFFFF00FF;
constexpr uint32_t kGreen = 0xFF00FF00;

const char kGoodScript[] =
    "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1\n"
    "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 5 SPRITE_HEIGHT 4 SPRITE_HOT_POINT 2 3 }\n"
    "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0\n"
    "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } }\n";

// A 5 x 4 frame (odd width: the last column is not halved) and its shadow.
const std::vector<uint32_t> kImage = {
    kClear, kRed,   kRed,   kSoftBlue, kClear, //
    kClear, kRed,   kRed,   kSoftBlue, kGreen, //
    kClear, kClear, kClear, kClear,    kClear, //
    kClear, kClear, kClear, kClear,    kClear,
};
// Shadow for kImage: black pixels in the two bottom rows, white everywhere else.
const std::vector<uint32_t> kShadow = {
    kWhite, kWhite, kWhite, kWhite, kWhite, //
    kWhite, kWhite, kWhite, kWhite, kWhite, //
    kWhite, kWhite, kBlack, kBlack, kWhite, //
    kWhite, kBlack, kBlack, kBlack, kWhite,
};
// Hand-drawn halves, 2 x 2, unlike the reduction of the frames above.
const std::vector<uint32_t> kHalfImage = {kGreen, kSoftBlue, kClear, kRed};
// A 2 x 2 half shadow in row-major order, whose one black pixel sits bottom-left.
const std::vector<uint32_t> kHalfShadow = {kWhite, kWhite, kBlack, kWhite};

// Writes pixels as a width x height RGBA TIFF at name inside dir; the folder must already exist,
// which is why each test creates it first.
void WriteFrame(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height,
                const std::vector<uint32_t>& pixels)
{
    WriteTiffRGBA(dir / name, width, height, PixelBytes(pixels));
}

// Reads an encoded frame as a run of 16-bit words, EncodedFrameByteLength / 2 of them, so two
// frames compare equal only when their encodings match word for word. A missing frame gives an
// empty vector, which fails against any real encoding.
std::vector<uint16_t> Words(const EncodedFrame* frame)
{
    if (frame == nullptr)
        return {};
    return std::vector<uint16_t>(frame, frame + EncodedFrameByteLength(frame) / 2);
}

// Like Words, but for a frame the test encoded itself: the words are copied out before
// ReleaseEncodedFrame frees it.
std::vector<uint16_t> Take(EncodedFrame* frame)
{
    std::vector<uint16_t> words = Words(frame);
    ReleaseEncodedFrame(frame);
    return words;
}

// Produces the reduction framesmith makes when no half file exists. HalveImage returns a new
// buffer of (width / 2) x (height / 2) pixels, which is copied out and then freed with std::free.
// For 5 x 4 that is 2 x 2, and integer division drops the fifth column.
std::vector<uint32_t> Halved(const std::vector<uint32_t>& image, uint16_t width, uint16_t height, bool average)
{
    uint32_t* half = nullptr;
    HalveImage(image.data(), width, height, half, average);
    std::vector<uint32_t> pixels(half, half + (width / 2) * (height / 2));
    std::free(half);
    return pixels;
}

// Runs framesmith in dir with a type option and an id, for example -g 7 for gg07.txt.
RunResult Convert(const TempDir& dir, const char* option, const char* id)
{
    return RunProgram(FRAMESMITH_EXE, {option, id}, dir.Path());
}

TEST(HalfFrameFile, GivenHalvesReplaceTheReductionOfTheirFileAlone)
{
    struct Case {
        const char* name;
        bool shadow, halfImage, halfShadow;
    };
    // Each case decides which of the full-size shadow, half image and half shadow files exist; the
    // full-size image is written in every case.
    const Case cases[] = {
        {"no half files: the reduction, as always", true, false, false},
        {"a half image", false, true, false},
        {"a half image beside a shadow: the shadow reduced and merged at half size", true, true, false},
        {"a half shadow beside the image reduced", true, false, true},
        {"both halves", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.WriteFile("gg07.txt", kGoodScript);
        std::filesystem::create_directory(dir / "7");
        WriteFrame(dir, "7/gg07a.0.tif", 5, 4, kImage);
        if (c.shadow)
            WriteFrame(dir, "7/gg07s.0.tif", 5, 4, kShadow);
        if (c.halfImage)
            WriteFrame(dir, "7/gg07a.0.half.tif", 2, 2, kHalfImage);
        if (c.halfShadow)
            WriteFrame(dir, "7/gg07s.0.half.tif", 2, 2, kHalfShadow);
        const RunResult run = Convert(dir, "-g", "7");
        // ASSERT is used because a failed conversion leaves no gg07.spr to load below.
        ASSERT_EQ(run.out, "Good Processing 'gg07.txt'\n [Idle.]\nConversion completed successfully.\n");
        EXPECT_EQ(run.err, "");

        GoodSpriteGroup group(5);
        ASSERT_TRUE(group.LoadFull((dir / "gg07.spr").c_str()));
        const Sprite* sprite = group.GetSprite(0);
        ASSERT_NE(sprite, nullptr);
        std::vector<uint32_t> image = kImage;
        std::vector<uint32_t> shadow = kShadow;
        // Without a shadow file, the full-size frame is encoded from the image alone.
        const uint32_t* shadowPixels = c.shadow ? shadow.data() : nullptr;
        // Expected halves come from the hand-drawn file where one exists and from the reduction
        // otherwise; the image is reduced with averaging and the shadow without it.
        std::vector<uint32_t> halfImage = c.halfImage ? kHalfImage : Halved(kImage, 5, 4, true);
        std::vector<uint32_t> halfShadow = c.halfShadow ? kHalfShadow : Halved(kShadow, 5, 4, false);
        // A half shadow, given or reduced, goes into the half frame only when the full-size shadow
        // exists. With no shadow file, halfShadow is built but not used, and a lone half image is
        // encoded without a shadow.
        EXPECT_EQ(Words(sprite->GetHalfFrame(0)),
                  Take(EncodeFrame(halfImage.data(), c.shadow ? halfShadow.data() : nullptr, 2, 2)));
        EXPECT_EQ(Words(sprite->GetFrame(0)), Take(EncodeFrame(image.data(), shadowPixels, 5, 4)))
            << "the full-size frame is made as always";
    }
}

// The projectile's move has five facing files, 1 to 5, for frame 3, and each image has its own
// shadow. Only file 2 gets hand-drawn halves, so facing index 1 must show them, while index 0
// (file 1) keeps the reductions.
TEST(HalfFrameFile, ProjectileHalvesAreEncodedByTheWhiteRule)
{
    TempDir dir;
    dir.WriteFile("gp04.txt",
                  "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 1\n"
                  "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 3 SPRITE_WIDTH 5 SPRITE_HEIGHT 4 SPRITE_HOT_POINTS "
                  "0 0 0 0 0 0 0 0 0 0 }\n"
                  "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0\n"
                  "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n"
                  "PROJECTILE_SPRITE_FIREPOINTS 0 PROJECTILE_SPRITE_MOVEOFFSETS 0 }\n");
    std::filesystem::create_directory(dir / "4");
    // Half shadow for file 2; projectile shadows are encoded on their own by the white rule rather
    // than merged into the image, as the comparisons below expect.
    const std::vector<uint32_t> halfShadow = {kWhite, kMagenta, kMagenta, kWhite};
    for (int f = 1; f <= 5; ++f) {
        const std::string stem = "4/gp04m";
        // Names put the facing number after a or s and the frame number 3 before .tif; for
        // example, f = 2 gives 4/gp04ma2.3.tif.
        WriteFrame(dir, stem + "a" + std::to_string(f) + ".3.tif", 5, 4, kImage);
        WriteFrame(dir, stem + "s" + std::to_string(f) + ".3.tif", 5, 4, kShadow);
        if (f == 2) {
            WriteFrame(dir, stem + "a2.3.half.tif", 2, 2, kHalfImage);
            WriteFrame(dir, stem + "s2.3.half.tif", 2, 2, halfShadow);
        }
    }
    // Only success is checked here; the words of each half are compared below.
    ASSERT_NE(Convert(dir, "-p", "4").out.find("Conversion completed successfully."), std::string::npos);
    ProjectileSpriteGroup group(2);
    ASSERT_TRUE(group.LoadFull((dir / "gp04.spr").c_str()));
    // The sprite is read back as a faced sprite with shadows so that halves can be fetched per
    // facing; file 2's halves are expected at GetFacingHalfFrame(1, 0), so that first index counts
    // facings from 0.
    const auto* sprite = static_cast<const FacedSpriteWshadow*>(group.GetSprite(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(Words(sprite->GetFacingHalfFrame(1, 0)), Take(EncodeFrameWhiteTransparent(kHalfImage.data(), 2, 2)));
    EXPECT_EQ(Words(sprite->GetFacingHalfShadow(1, 0)), Take(EncodeFrameWhiteTransparent(halfShadow.data(), 2, 2)));
    // The other facings keep the reductions.
    const std::vector<uint32_t> reduced = Halved(kImage, 5, 4, true);
    const std::vector<uint32_t> reducedShadow = Halved(kShadow, 5, 4, false);
    EXPECT_EQ(Words(sprite->GetFacingHalfFrame(0, 0)), Take(EncodeFrameWhiteTransparent(reduced.data(), 2, 2)));
    EXPECT_EQ(Words(sprite->GetFacingHalfShadow(0, 0)), Take(EncodeFrameWhiteTransparent(reducedShadow.data(), 2, 2)));
}

// Half files that framesmith must refuse: the wrong size for half of the 5 x 4 frame, which is 5 /
// 2 x 4 / 2 = 2 x 2, and a file that is not an image, placed beside either the image or the
// shadow.
TEST(HalfFrameFile, AHalfFileThatDoesNotFitStopsTheConversion)
{
    struct Case {
        const char* name;
        const char* file;
        uint32_t width, height; // 0: a text file
        std::string message;
    };
    const Case cases[] = {
        {"too wide", "7/gg07a.0.half.tif", 3, 2,
         "ERR: Sprite: half-size file ./7/gg07a.0.half.tif is 3 x 2 pixels, half of its 5 x 4 frame is 2 x 2.\n"},
        {"full size, beside the shadow", "7/gg07s.0.half.tif", 5, 4,
         "ERR: Sprite: half-size file ./7/gg07s.0.half.tif is 5 x 4 pixels, half of its 5 x 4 frame is 2 x 2.\n"},
        {"not an image", "7/gg07a.0.half.tif", 0, 0,
         "ERR: Sprite: half-size file ./7/gg07a.0.half.tif cannot be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.WriteFile("gg07.txt", kGoodScript);
        std::filesystem::create_directory(dir / "7");
        WriteFrame(dir, "7/gg07a.0.tif", 5, 4, kImage);
        WriteFrame(dir, "7/gg07s.0.tif", 5, 4, kShadow);
        // A width of 0 marks the text-file case, which is written as plain text instead of a TIFF.
        if (c.width == 0)
            dir.WriteFile(c.file, "hand-drawn, honestly\n");
        else
            WriteFrame(dir, c.file, c.width, c.height, std::vector<uint32_t>(c.width * c.height, kRed));
        const RunResult run = Convert(dir, "-g", "7");
        // The message must follow directly after the idle action opens; in the unreadable case
        // only its start is fixed, and the reader's reason follows it.
        EXPECT_NE(run.out.find(" [Idle\n" + c.message), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Error in conversion process.\n"), std::string::npos) << run.out;
        // A refused half file stops the conversion before any .spr is written.
        EXPECT_FALSE(dir.Exists("gg07.spr"));
    }
}

} // namespace

// A pixel the encoder refuses in a hand-drawn half is told in that file, at its
// own coordinates, beside an image or a projectile's shadow alike.
TEST(HalfFrameFile, ARefusedPixelIsToldInTheHalfFile)
{
    // The expected message reports this pixel as colour (200, 10, 10) with alpha 0: fully
    // transparent yet carrying colour, which the encoder refuses.
    const uint32_t colourWithoutAlpha = 0x000A0AC8;
    const std::string projectile =
        "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 1\n"
        "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 3 SPRITE_WIDTH 5 SPRITE_HEIGHT 4 "
        "SPRITE_HOT_POINTS 0 0 0 0 0 0 0 0 0 0 }\n"
        "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 "
        "ANIM_FRAME_DATA 0\nANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n"
        "PROJECTILE_SPRITE_FIREPOINTS 0 PROJECTILE_SPRITE_MOVEOFFSETS 0 }\n";
    struct Case {
        const char* name;
        const char* option;
        std::string script, scriptName, folder, half;
        std::vector<std::string> frames, shadows;
    };
    // One half sits beside a good's image under id 7, the other beside a projectile's facing-1
    // shadow under id 4; the projectile case writes all five facings' images and shadows.
    const Case cases[] = {
        {"beside a good's image",
         "-g",
         kGoodScript,
         "gg07.txt",
         "7",
         "7/gg07a.0.half.tif",
         {"7/gg07a.0.tif"},
         {"7/gg07s.0.tif"}},
        {"beside a projectile's shadow",
         "-p",
         projectile,
         "gp04.txt",
         "4",
         "4/gp04ms1.3.half.tif",
         {"4/gp04ma1.3.tif", "4/gp04ma2.3.tif", "4/gp04ma3.3.tif", "4/gp04ma4.3.tif", "4/gp04ma5.3.tif"},
         {"4/gp04ms1.3.tif", "4/gp04ms2.3.tif", "4/gp04ms3.3.tif", "4/gp04ms4.3.tif", "4/gp04ms5.3.tif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.WriteFile(c.scriptName, c.script);
        std::filesystem::create_directory(dir / c.folder);
        for (const std::string& frame : c.frames)
            WriteFrame(dir, frame, 5, 4, kImage);
        for (const std::string& shadow : c.shadows)
            WriteFrame(dir, shadow, 5, 4, kShadow);
        // The refused pixel is third in row-major order in the 2 x 2 half: index 2 gives x = 2 % 2
        // = 0 and y = 2 / 2 = 1. The message must give these coordinates in the half file, not in
        // the full-size frame.
        WriteFrame(dir, c.half, 2, 2, {kWhite, kWhite, colourWithoutAlpha, kWhite});
        const RunResult run = Convert(dir, c.option, c.folder.c_str());
        EXPECT_NE(run.out.find("Pixel with no associated alpha.  File ./" + c.half +
                               ", x 0, y 1: colour (200, 10, 10) with alpha 0.  The pixel is fully transparent but "
                               "has a colour: make fully transparent pixels black, or save the frame as PNG.\n"),
                  std::string::npos)
            << run.out;
        // A refused pixel aborts the run with status 255.
        EXPECT_EQ(run.exitCode, 255);
    }
}
