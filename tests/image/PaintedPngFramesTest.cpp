// Frames as paint programs save them: PNG frames, shadows and half-size files
// whose clear pixels keep a colour (white, or what was erased there) convert
// as the same frames with clear black, while an 8-bit TIFF beside them is still
// read first and still refused for such pixels.
#include "image/TiffFrameLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/PngFixture.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// The size LoadTiffFrame reports and a copy of its pixels; pixels stays empty when the file cannot
// be read.
struct Picture {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> pixels;
};

Picture LoadTiff(const fs::path& path)
{
    Picture picture;
    // LoadTiffFrame fills width and height through its reference arguments, so they describe the
    // copy below only when it returns a buffer.
    testing_support::LoadedImage image(LoadTiffFrame(path.c_str(), picture.width, picture.height));
    EXPECT_NE(image, nullptr) << path;
    // The count is widened to std::size_t before multiplying, since two uint16_t values would
    // otherwise multiply as int, and 65535 x 65535 does not fit.
    if (image != nullptr)
        picture.pixels.assign(image.get(), image.get() + std::size_t{picture.width} * picture.height);
    return picture;
}

// A colour left under an erased pixel: anything, varying from pixel to pixel.
uint32_t ErasedColour(std::size_t at)
{
    // The product is taken in std::size_t and only 24 bits after the shift are kept, so alpha
    // stays 0; index 0 gives colour 0, so the first pixel of an image stays clear black.
    return static_cast<uint32_t>(at * 2654435761u >> 8) & 0xFFFFFF;
}

// One way of filling clear pixels, with the bit depth the PNG is written at.
struct Painting {
    const char* name;
    bool white; // else the erased colour
    // Either 8 or 16; the 16-bit forms are also written with rounding noise.
    int bitDepth;
};

// Returns a copy in which each clear black pixel (exactly 0) gets a colour with alpha still 0;
// pixels with any alpha are kept as they are.
std::vector<uint32_t> Painted(const std::vector<uint32_t>& pixels, bool white)
{
    std::vector<uint32_t> painted = pixels;
    for (std::size_t at = 0; at < painted.size(); ++at) {
        // A source pixel of alpha 0 that already had a colour could not be told from a painted
        // one, so the reference frames must hold none.
        EXPECT_TRUE(painted[at] >> 24 != 0 || painted[at] == 0) << "the clear frames hold clear black";
        if (painted[at] == 0)
            painted[at] = white ? 0x00FFFFFF : ErasedColour(at);
    }
    return painted;
}

// A unit as a paint program leaves it: a soft-edged figure in every facing,
// shadows drawn in magenta on a clear layer, a hand-drawn half-size frame
// and shadow for the idle frame; written as 8-bit TIFF with clear black.
constexpr int kSide = 24;

// A soft ellipse: coverage is 1 where d <= 5, 0 where d >= 7 and linear between, so d = 6 gives
// coverage 0.5 and alpha lround(127.5) = 128; variant moves it right by variant % 3 and changes
// the low colour byte.
std::vector<uint32_t> Figure(int variant)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - 9.5 - variant % 3, (y - 10.5) * 0.8);
            const double coverage = std::clamp((7.0 - d) / 2.0, 0.0, 1.0);
            const auto alpha = static_cast<uint32_t>(std::lround(coverage * 255));
            // Each channel stays within a byte for the sides and variants used here (y = 23 gives
            // 62, x = 23 gives 201, variant 9 gives 240), so no channel spills into alpha.
            const uint32_t colour = (60 + 20 * variant) | (200 - 6 * y) << 8 | (40 + 7 * x) << 16;
            // Uncovered pixels are written as 0, keeping clear pixels clear black as the 8-bit
            // TIFF check requires.
            pixels.push_back(alpha == 0 ? 0 : colour | alpha << 24);
        }
    return pixels;
}

// An opaque magenta ellipse on a clear background, centred at (0.6 side, 0.8 side) with half-axes
// 0.3 side and 0.12 side; for side 24 that is centre (14.4, 19.2) with half-axes 7.2 and 2.88.
std::vector<uint32_t> CastShadow(int side)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = (x - side * 0.6) / (side * 0.3), dy = (y - side * 0.8) / (side * 0.12);
            pixels.push_back(dx * dx + dy * dy <= 1 ? 0xFFFF00FF : 0);
        }
    return pixels;
}

// Point-samples a kSide square at even rows and columns, so 24 x 24 gives 12 x 12 = 144 pixels;
// input of any other size is not handled.
std::vector<uint32_t> Halved(const std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> half;
    for (int y = 0; y < kSide; y += 2)
        for (int x = 0; x < kSide; x += 2)
            half.push_back(pixels[static_cast<std::size_t>(y) * kSide + x]);
    return half;
}

// Writes a unit script with move and idle sprites of two 24 x 24 frames each, the move frames and
// shadows for facings 1 to 5, the idle frames for facing 4 only, and half-size files for the first
// idle frame and its shadow.
void WriteGeneratedUnit(const fs::path& dir)
{
    // Five hot-point pairs, one for each facing written below; the trailing brace closes the move
    // block.
    const std::string hotPoints = " SPRITE_HOT_POINTS 12 20 12 20 12 20 12 20 12 20 }";
    const std::string anim =
        " ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 400 ANIM_DELAY 0 "
        "ANIM_FRAME_DATA 0 1 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }";
    testing_support::WriteBinaryFile(
        dir / "gu06.txt",
        "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 { SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 24 "
        "SPRITE_HEIGHT 24" +
            hotPoints + anim +
            " UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 24 "
            "SPRITE_HEIGHT 24 SPRITE_HOT_POINT 12 20 }" +
            anim +
            " UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 "
            "UNIT_SPRITE_MOVEOFFSETS 0 UNIT_SPRITE_SHIELDPOINTS 0 }");
    // The frame folder is named by the id given on the command line.
    fs::create_directories(dir / "6");
    const auto write = [&](const std::string& name, int side, const std::vector<uint32_t>& pixels) {
        testing_support::WriteTiffRGBA(dir / "6" / name, side, side, testing_support::PixelBytes(pixels));
    };
    for (int facing = 1; facing <= 5; ++facing)
        for (int i = 0; i < 2; ++i) {
            const std::string frame = std::to_string(facing) + "." + std::to_string(i) + ".tif";
            write("gu06ma" + frame, kSide, Figure(facing + i));
            // Every move frame has the same shadow drawing.
            write("gu06ms" + frame, kSide, CastShadow(kSide));
        }
    for (int i = 0; i < 2; ++i) {
        write("gu06ia4." + std::to_string(i) + ".tif", kSide, Figure(7 + i));
        write("gu06is4." + std::to_string(i) + ".tif", kSide, CastShadow(kSide));
    }
    // The half-size frame is point-sampled from a full-size figure, while the half-size shadow is
    // drawn directly at side 12.
    write("gu06ia4.0.half.tif", kSide / 2, Halved(Figure(9)));
    write("gu06is4.0.half.tif", kSide / 2, CastShadow(kSide / 2));
}

void CopyExample(const fs::path& dir, const std::string& script, const std::string& folder)
{
    fs::copy_file(fs::path(EXAMPLES_DIR) / script, dir / script);
    fs::copy(fs::path(EXAMPLES_DIR) / folder, dir / folder);
}

// option and id are the command-line arguments, and id also names the frame folder; write fills a
// directory with the script and its frames.
struct SpriteCase {
    std::string option, id, script;
    std::string firstFrame; // the first image file framesmith encodes, without its suffix
    std::function<void(const fs::path&)> write;
};

TEST(PaintedPngFrames, ConvertAsTheSameFramesWithClearBlack)
{
    const auto example = [](const std::string& script, const std::string& folder) {
        return [=](const fs::path& dir) {
            CopyExample(dir, script, folder);
        };
    };
    const SpriteCase sprites[] = {
        {"-g", "1", "gg01.txt", "1/gg01a.0", example("gg01.txt", "1")},
        {"-x", "2", "gx02.txt", "2/gx02ea.0", example("gx02.txt", "2")},
        {"-u", "3", "gu03.txt", "3/gu03ma1.0", example("gu03.txt", "3")},
        {"-c", "4", "gc004.txt", "4/gc004a.0", example("gc004.txt", "4")},
        {"-p", "5", "gp05.txt", "5/gp05ma1.0", example("gp05.txt", "5")},
        {"-u", "6", "gu06.txt", "6/gu06ma1.0", WriteGeneratedUnit},
    };
    const Painting paintings[] = {
        {"white, 8-bit", true, 8},
        {"white, 16-bit", true, 16},
        {"erased colours, 8-bit", false, 8},
        {"erased colours, 16-bit", false, 16},
    };
    // The reference run converts the 8-bit TIFF frames with clear black, and its output and sprite
    // file are what every painted PNG copy must reproduce.
    for (const SpriteCase& sprite : sprites) {
        TempDir reference;
        sprite.write(reference.Path());
        const RunResult expected = RunProgram(FRAMESMITH_EXE, {sprite.option, sprite.id}, reference.Path());
        ASSERT_EQ(expected.exitCode, 0) << sprite.script << ": " << expected.out;
        // Swaps the four characters of ".txt" for ".spr", so gg01.txt gives gg01.spr.
        const std::string spr = sprite.script.substr(0, sprite.script.size() - 4) + ".spr";
        const std::string expectedSprite = reference.ReadFile(spr);

        for (const Painting& painting : paintings) {
            SCOPED_TRACE(sprite.script + ", clear pixels " + painting.name);
            TempDir dir;
            // Only the script is copied, and the frame folder starts empty and receives PNGs
            // alone, so the run has no TIFF to read.
            fs::copy_file(reference / sprite.script, dir / sprite.script);
            fs::create_directory(dir / sprite.id);
            testing_support::PngForm form;
            form.bitDepth = painting.bitDepth;
            form.roundingNoise = painting.bitDepth == 16;
            int files = 0;
            // Every file in the reference frame folder is read as a TIFF and written as a PNG with
            // the same stem and its clear pixels painted.
            for (const fs::directory_entry& entry : fs::directory_iterator(reference / sprite.id)) {
                const Picture picture = LoadTiff(entry.path());
                fs::path png = dir / sprite.id / entry.path().filename();
                png.replace_extension(".png");
                testing_support::WritePng(png, picture.width, picture.height, Painted(picture.pixels, painting.white),
                                          form);
                ++files;
            }
            // Makes sure a reference folder without frames cannot leave the PNG run untested.
            ASSERT_GT(files, 0);
            const RunResult run = RunProgram(FRAMESMITH_EXE, {sprite.option, sprite.id}, dir.Path());
            EXPECT_EQ(run.out, expected.out);
            EXPECT_EQ(run.exitCode, 0);
            // Compared through EXPECT_TRUE so a mismatch does not print the binary sprite
            // contents.
            EXPECT_TRUE(dir.ReadFile(spr) == expectedSprite) << "the sprite file differs";

            // The 8-bit TIFF beside the PNG is read instead, and keeps its check.
            const Picture first = LoadTiff(reference / (sprite.firstFrame + ".tif"));
            // Painted with erased colours, this TIFF has clear pixels that carry a colour, which
            // the 8-bit reader refuses; the refusal shows it is read in place of the PNG with the
            // same name.
            testing_support::WriteTiffRGBA(dir / (sprite.firstFrame + ".tif"), first.width, first.height,
                                           testing_support::PixelBytes(Painted(first.pixels, false)));
            // Removed so the last check shows that the refused run writes no sprite file.
            fs::remove(dir / spr);
            const RunResult refused = RunProgram(FRAMESMITH_EXE, {sprite.option, sprite.id}, dir.Path());
            EXPECT_EQ(refused.exitCode, 255);
            // The message names the TIFF by the ./ path it was opened through; the coordinates
            // after "x " are not checked.
            EXPECT_NE(refused.out.find("Error in bitmap data.  Pixel with no associated alpha.  File ./" +
                                       sprite.firstFrame + ".tif, x "),
                      std::string::npos)
                << refused.out;
            EXPECT_NE(refused.out.find(" with alpha 0.  The pixel is fully transparent but has a colour: make fully "
                                       "transparent pixels black, or save the frame as PNG.\n"),
                      std::string::npos)
                << refused.out;
            EXPECT_FALSE(dir.Exists(spr));
        }
    }
}

} // namespace
