// sprtool check: one small good sprite that checks clean, and one mistake
// made in it per case.
#include "sprtool_build/SpriteFolderFixture.h"
#include "support/PngFixture.h"
#include "support/TiffFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::PngColour;
using testing_support::PngForm;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TiffAlpha;
using testing_support::TiffOptions;
using testing_support::WriteTiffRGBA;

using Pixel = std::function<std::vector<uint8_t>(int x, int y)>;

// A clear one-pixel border around an opaque block.
Pixel FramedOf(int width, int height)
{
    // The lambda captures width and height by value, so each returned Pixel keeps its own size.
    // The outermost ring is clear black (all four channels 0) and every inner pixel is opaque. For
    // 8 x 8 that gives 28 clear border pixels and 36 opaque ones, a 6 x 6 block.
    return [=](int x, int y) {
        if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
            return std::vector<uint8_t>{0, 0, 0, 0};
        // Green grows by 30 per column, so neighbouring pixels differ. On an 8 x 8 frame the inner
        // columns 1 to 6 give green 30 to 180. The pixel at x 1, y 1 is (200, 30, 40), the colour
        // that several expected messages name.
        return std::vector<uint8_t>{200, static_cast<uint8_t>(x * 30), 40, 255};
    };
}
// The shared 8 x 8 art matches the SPRITE_WIDTH 8 SPRITE_HEIGHT 8 that GoodScript writes. Its
// clear border is why the clean sprite raises no edge warning.
const Pixel Framed = FramedOf(8, 8);

// Writes a TIFF whose pixels come from the Pixel function. The default TiffOptions are used unless
// a case asks for another alpha form.
void WriteImage(const fs::path& path, int width, int height, const Pixel& pixel, const TiffOptions& options = {})
{
    // Frame paths such as 9/gg09a.0.tif sit in a folder that may not exist yet, for example in a
    // fresh TempDir or after a case removed it.
    fs::create_directories(path.parent_path());
    std::vector<uint8_t> rgba;
    // y is the outer loop, so the buffer is row-major: 4 bytes per pixel, width * height * 4 bytes
    // in all, with the top row first.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::vector<uint8_t> p = pixel(x, y);
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    }
    WriteTiffRGBA(path, width, height, rgba, options);
}

// Like WriteImage, but packs each pixel into one 32-bit word for WritePng. The PngForm chooses the
// colour type and bit depth, for example Rgb for no alpha or Rgba at 16 bits.
void WritePngImage(const fs::path& path, int width, int height, const Pixel& pixel, const PngForm& form = {})
{
    fs::create_directories(path.parent_path());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::vector<uint8_t> p = pixel(x, y);
            // Red goes in the low byte and alpha in the high byte. The uint8_t values are promoted
            // to int, and 255 << 24 does not fit in a 32-bit int. Only the alpha is cast to
            // uint32_t for that reason; the smaller shifts fit.
            pixels.push_back(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        }
    }
    testing_support::WritePng(path, width, height, pixels, form);
}

// The block's colours with every alpha 0, as an export that lost the channel writes them.
const Pixel LostAlpha = [](int x, int y) {
    // Starts from Framed, so the 36 inner pixels keep their colour and the 28 border pixels stay
    // all zero. Zeroing alpha then leaves 36 of 64 pixels with colour under alpha 0, the count the
    // lost-alpha warning prints.
    std::vector<uint8_t> pixel = Framed(x, y);
    pixel[3] = 0;
    return pixel;
};

// Opaque white, used where a plain filler image is needed, such as shadows and halves whose
// content no case inspects.
const Pixel White = [](int, int) {
    return std::vector<uint8_t>(4, 255);
};

// A pixel of the block replaced.
Pixel With(int atX, int atY, std::vector<uint8_t> value)
{
    // value is captured by copy, so the returned Pixel owns its replacement colour after the call
    // returns. Every other pixel comes from the 8 x 8 Framed. For example, With(7, 3, {9, 9, 9,
    // 255}) makes one right-border pixel opaque, which gives the edge warning that names "right".
    return [=](int x, int y) {
        return x == atX && y == atY ? value : Framed(x, y);
    };
}

std::string GoodScript(const std::string& hotPoint = "4 4", const std::string& frameData = "0 1")
{
    return "# a good of two frames\n"
           "0 GOOD_SPRITE {\n"
           "  GOOD_SPRITE_IDLE 1\n"
           "  { SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8\n"
           "    SPRITE_HOT_POINT " +
           hotPoint +
           " }\n"
           "  ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0\n"
           "    ANIM_FRAME_DATA " +
           frameData +
           "\n"
           "    ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n"
           "}\n";
}

// gg09.txt with frames 9/gg09a.0.tif and .1.tif and the shadow of frame 0.
void WriteCleanGood(const TempDir& dir)
{
    // Writes the clean sprite that the first test expects to report nothing. Most cases then
    // change one file of it.
    dir.WriteFile("gg09.txt", GoodScript());
    // Both frames use the same 8 x 8 art, so there is no size mismatch between them or with the
    // script.
    WriteImage(dir / "9/gg09a.0.tif", 8, 8, Framed);
    WriteImage(dir / "9/gg09a.1.tif", 8, 8, Framed);
    // White background, shadow where the block is clear below it.
    WriteImage(dir / "9/gg09s.0.tif", 8, 8, [](int x, int y) {
        // Opaque everywhere. Only the bottom row from x 3 to 7 is black. The shadow is 8 x 8, the
        // size of frame 0, which one case breaks on purpose.
        const uint8_t level = y == 7 && x > 2 ? 0 : 255;
        return std::vector<uint8_t>{level, level, level, 255};
    });
}

RunResult RunCheck(const fs::path& dir, const std::vector<std::string>& args)
{
    // The subcommand comes first, then the case's arguments. The program runs with dir as its
    // working folder, so relative paths in reports are relative to dir.
    std::vector<std::string> all{"check"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(SPRTOOL_EXE, all, dir);
}

// Checks three things: the clean folder prints nothing on either stream and exits 0, framesmith
// converts the same folder, and the bundled examples also check clean.
TEST(Check, CleanSpritesAndTheBundledExamplesReportNothing)
{
    TempDir dir;
    WriteCleanGood(dir);
    RunResult clean = RunCheck(dir.Path(), {});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");
    // framesmith agrees that it is fine.
    RunResult converted = RunProgram(FRAMESMITH_EXE, {"-g", "9"}, dir.Path());
    // The exact text pins down that framesmith accepted the script and the frames without a word
    // of complaint.
    EXPECT_EQ(converted.out, "Good Processing 'gg09.txt'\n [Idle..]\nConversion completed successfully.\n");

    // EXAMPLES_DIR is passed as an argument while the working folder stays at dir, so check reads
    // a folder given by path.
    RunResult examples = RunCheck(dir.Path(), {EXAMPLES_DIR});
    EXPECT_EQ(examples.exitCode, 0) << examples.out;
    EXPECT_EQ(examples.out, "");
}

TEST(Check, EachMistakeIsReportedWhereItIs)
{
    // what labels failures. make changes the clean folder in one way. lines is the whole expected
    // stdout without its final newline, and is empty when nothing may be printed.
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        std::string lines; // everything reported
    };
    const Case cases[] = {
        {"a misspelt keyword",
         [](const TempDir& d) {
             std::string script = GoodScript();
             script.replace(script.find("SPRITE_WIDTH"), 12, "sprite_width");
             d.WriteFile("gg09.txt", script);
         },
         "gg09.txt:4:46: error: Expected keword SPRITE_WIDTH not found (expected SPRITE_WIDTH, found sprite_width)\n"
         "gg09.txt:4:46: warning: the script is not read past this error: frames of later blocks are checked by "
         "their file names alone"},
        {"a script cut off inside the sprite block",
         [](const TempDir& d) {
             // The text is 36 characters long, so "end of file" is reported at column 37, one past
             // its last character.
             d.WriteFile("gg09.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 {");
         },
         "gg09.txt:1:37: error: Expected keword SPRITE_NUM_FRAMES not found (expected SPRITE_NUM_FRAMES, found end "
         "of file)"},
        {"a missing frames folder",
         [](const TempDir& d) {
             // Without the folder, the report carries no line or column; it names only the script
             // and its folder.
             fs::remove_all(d / "9");
         },
         "gg09.txt: error: its frames folder 9/ is missing"},
        {"a missing frame",
         [](const TempDir& d) {
             // A missing frame is placed at the sprite block (4:5) rather than at the file.
             fs::remove(d / "9/gg09a.1.tif");
         },
         "gg09.txt:4:5: error: frame file 9/gg09a.1.tif is missing (its frame stays empty)"},
        {"a PNG under a .tif name",
         [](const TempDir& d) {
             // The eight-byte PNG signature with "rest" after it under a .tif name: check must
             // tell the kind of file by its content, not by its extension.
             d.WriteFile("9/gg09a.1.tif", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
         },
         "gg09.txt:4:5: error: 9/gg09a.1.tif cannot be read: not a TIFF file: it is a PNG image"},
        {"a frame of another size than the script says",
         [](const TempDir& d) {
             // Both frames and the shadow are widened to 10 x 8, so only the size against the
             // script is wrong. The expected report names frame 0 alone.
             for (const char* frame : {"9/gg09a.0.tif", "9/gg09a.1.tif"})
                 WriteImage(d / frame, 10, 8, FramedOf(10, 8));
             WriteImage(d / "9/gg09s.0.tif", 10, 8, [](int, int) {
                 return std::vector<uint8_t>(4, 255);
             });
         },
         "gg09.txt:4:5: error: 9/gg09a.0.tif is 10 x 8 pixels, the script says 8 x 8"},
        {"frames of two sizes",
         [](const TempDir& d) {
             // The frames now disagree with each other, not only with the script. The report
             // compares frame 1 with the first frame.
             WriteImage(d / "9/gg09a.1.tif", 8, 6, Framed);
         },
         "gg09.txt:4:5: error: 9/gg09a.1.tif is 8 x 6 pixels, the sprite's first frame 8 x 8 (framesmith refuses "
         "the sprite)"},
        {"a shadow of another size",
         [](const TempDir& d) {
             // The frames stay 8 x 8 and only the shadow changes size, so the report compares it
             // with its own frame.
             WriteImage(d / "9/gg09s.0.tif", 4, 4, [](int, int) {
                 return std::vector<uint8_t>(4, 255);
             });
         },
         "gg09.txt:4:5: error: 9/gg09s.0.tif is 4 x 4 pixels, its frame 8 x 8"},
        {"a shadow that is a text file",
         [](const TempDir& d) {
             // A full-size shadow that cannot be read is only a warning, so this case exits 0. A
             // half-size shadow in the same state is an error further down.
             d.WriteFile("9/gg09s.0.tif", "shadow\n");
         },
         "gg09.txt:4:5: warning: 9/gg09s.0.tif cannot be read: not a TIFF file: it is a text file (the frame goes "
         "on without its shadow)"},
        {"a frame without alpha",
         [](const TempDir& d) {
             // Without alpha, the clear border counts as art, so the expected output also warns
             // that all four edges are touched.
             TiffOptions noAlpha;
             noAlpha.alpha = TiffAlpha::None;
             WriteImage(d / "9/gg09a.1.tif", 8, 8, Framed, noAlpha);
         },
         "gg09.txt:4:5: warning: 9/gg09a.1.tif has no alpha channel: it becomes an opaque box\n"
         "gg09.txt:4:5: warning: 9/gg09a.1.tif: art touches the frame's edge (top, bottom, left, right): it may be "
         "cut off"},
        {"colour with no alpha",
         [](const TempDir& d) {
             // Colour under alpha 0 is an error in a TIFF. The PNG cases further down show that
             // PNG frames are not held to this.
             WriteImage(d / "9/gg09a.1.tif", 8, 8, With(0, 5, {90, 0, 0, 0}));
         },
         "gg09.txt:4:5: error: 9/gg09a.1.tif: Pixel with no associated alpha at x 0, y 5: colour (90, 0, 0) with "
         "alpha 0"},
        {"a hot point outside the frame",
         [](const TempDir& d) {
             // "4 8" puts y at 8, one past the last row of an 8-row frame. This is only a warning,
             // so the case exits 0.
             d.WriteFile("gg09.txt", GoodScript("4 8"));
         },
         "gg09.txt:4:5: warning: hot point (4, 8) lies outside the frame of 8 x 8"},
        {"an ANIM frame beyond the sprite's frames",
         [](const TempDir& d) {
             d.WriteFile("gg09.txt", GoodScript("4 4", "0 2"));
         },
         "gg09.txt:7:5: error: ANIM step 2 shows frame 2, but the sprite has 2 frames: the game shows frame 0 there"},
        {"art on the edge",
         [](const TempDir& d) {
             // One opaque pixel in the right border column (x 7) is enough for the edge warning.
             WriteImage(d / "9/gg09a.0.tif", 8, 8, With(7, 3, {9, 9, 9, 255}));
         },
         "gg09.txt:4:5: warning: 9/gg09a.0.tif: art touches the frame's edge (right): it may be cut off"},
        {"the shadow colour in the art",
         [](const TempDir& d) {
             // The colour is the one the expected message names as drawn by the encoder as shadow.
             // It is opaque, so only that finding is reported.
             WriteImage(d / "9/gg09a.1.tif", 8, 8, With(3, 2, {250, 1, 251, 255}));
         },
         "gg09.txt:4:5: warning: 9/gg09a.1.tif: 1 pixel has the exact colour the encoder draws as shadow, first at "
         "x 3, y 2: colour (250, 1, 251) with alpha 255"},
        {"a frame file no script reads",
         [](const TempDir& d) {
             // "gg9a" lacks the padding of the id, so no script claims the file. The report names
             // the file without a script position.
             WriteImage(d / "9/gg9a.0.tif", 8, 8, Framed);
         },
         "9/gg9a.0.tif: warning: no script reads this frame file"},
        {"hand-drawn halves, TIFF and PNG, are read",
         [](const TempDir& d) {
             // Halves are 4 x 4, half of 8 x 8, in either format. The empty expected text shows
             // that a correct TIFF half and a correct PNG shadow half are accepted.
             WriteImage(d / "9/gg09a.0.half.tif", 4, 4, FramedOf(4, 4));
             WritePngImage(d / "9/gg09s.0.half.png", 4, 4, White);
         },
         ""},
        {"a half of the wrong size",
         [](const TempDir& d) {
             // A 3 x 4 half must be 4 x 4. Unlike the full-size mismatch messages, this one says
             // framesmith refuses the sprite.
             WriteImage(d / "9/gg09a.1.half.tif", 3, 4, FramedOf(3, 4));
         },
         "gg09.txt:4:5: error: 9/gg09a.1.half.tif is 3 x 4 pixels, half of its 8 x 8 frame is 4 x 4 (framesmith "
         "refuses the sprite)"},
        {"a half shadow that is a text file",
         [](const TempDir& d) {
             // Compare the full-size shadow text file above. A half shadow that cannot be read is
             // an error, not a warning.
             d.WriteFile("9/gg09s.0.half.tif", "half\n");
         },
         "gg09.txt:4:5: error: 9/gg09s.0.half.tif cannot be read: not a TIFF file: it is a text file (framesmith "
         "refuses the sprite)"},
        {"a PNG frame is checked like a TIFF one",
         [](const TempDir& d) {
             // The TIFF is removed first so that the PNG is the frame actually read. The opaque
             // pixel at y 0 triggers the top-edge warning.
             fs::remove(d / "9/gg09a.1.tif");
             WritePngImage(d / "9/gg09a.1.png", 8, 8, With(5, 0, {9, 9, 9, 255}));
         },
         "gg09.txt:4:5: warning: 9/gg09a.1.png: art touches the frame's edge (top): it may be cut off"},
        {"a PNG frame without alpha",
         [](const TempDir& d) {
             fs::remove(d / "9/gg09a.1.tif");
             // PngColour::Rgb writes no alpha channel. With White, every pixel is then opaque art,
             // hence both warnings, the same as for the TIFF without alpha.
             WritePngImage(d / "9/gg09a.1.png", 8, 8, White, PngForm{PngColour::Rgb});
         },
         "gg09.txt:4:5: warning: 9/gg09a.1.png has no alpha channel: it becomes an opaque box\n"
         "gg09.txt:4:5: warning: 9/gg09a.1.png: art touches the frame's edge (top, bottom, left, right): it may be "
         "cut off"},
        {"a PNG half of the wrong size beside a PNG shadow",
         [](const TempDir& d) {
             // The PNG shadow replaces the TIFF one. The PNG half beside it is 8 x 8 where 4 x 4
             // is required.
             fs::remove(d / "9/gg09s.0.tif");
             WritePngImage(d / "9/gg09s.0.png", 8, 8, White);
             WritePngImage(d / "9/gg09s.0.half.png", 8, 8, White);
         },
         "gg09.txt:4:5: error: 9/gg09s.0.half.png is 8 x 8 pixels, half of its 8 x 8 frame is 4 x 4 (framesmith "
         "refuses the sprite)"},
        {"a damaged PNG frame: its shadow and half are still the sprite's",
         [](const TempDir& d) {
             // The signature followed by "broken" yields the early-end error. The correct 4 x 4
             // TIFF half is still matched to frame 0, so no "no script reads" warning appears for
             // it.
             fs::remove(d / "9/gg09a.0.tif");
             d.WriteFile("9/gg09a.0.png", std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
             WriteImage(d / "9/gg09a.0.half.tif", 4, 4, FramedOf(4, 4));
         },
         "gg09.txt:4:5: error: 9/gg09a.0.png cannot be read: damaged PNG data: the file ends early"},
        {"a PNG beside the TIFF that is read",
         [](const TempDir& d) {
             // With both files present, the TIFF is read. The PNG gets a warning naming the file
             // that wins.
             WritePngImage(d / "9/gg09a.0.png", 8, 8, Framed);
         },
         "9/gg09a.0.png: warning: not read: framesmith reads 9/gg09a.0.tif beside it (the TIFF wins when both exist)"},
        {"a PNG no script reads",
         [](const TempDir& d) {
             // A half-size PNG for a name the script does not read is reported like any unread
             // frame file.
             WritePngImage(d / "9/gg09b.0.half.png", 4, 4, White);
         },
         "9/gg09b.0.half.png: warning: no script reads this frame file"},
        {"a half-size file older than its frame",
         [](const TempDir& d) {
             // Moves the half's time into the past relative to the frame just written, so the
             // frame is newer than its half.
             WriteImage(d / "9/gg09a.0.half.tif", 4, 4, FramedOf(4, 4));
             sprtool_build_test::SetTimeFromNow(d / "9/gg09a.0.half.tif", -100);
         },
         "gg09.txt:4:5: warning: 9/gg09a.0.half.tif is older than 9/gg09a.0.tif: the half-size frame may show old "
         "art (delete 9/gg09a.0.half.tif to have it computed, or redraw it)"},
        {"a TIFF frame whose alpha was lost",
         [](const TempDir& d) {
             // The TIFF gets both findings: the lost-alpha warning counting 36 of 64, and the
             // no-associated-alpha error at the first coloured clear pixel. In row-major order
             // that is x 1, y 1 with colour (200, 30, 40).
             WriteImage(d / "9/gg09a.1.tif", 8, 8, LostAlpha);
         },
         "gg09.txt:4:5: warning: 9/gg09a.1.tif shows no pixel, yet 36 of its 64 pixels hold a colour under alpha 0: "
         "its alpha channel was likely lost on export (save it again with its alpha)\n"
         "gg09.txt:4:5: error: 9/gg09a.1.tif: Pixel with no associated alpha at x 1, y 1: colour (200, 30, 40) with "
         "alpha 0"},
        {"8-bit and 16-bit PNG frames whose alpha was lost",
         [](const TempDir& d) {
             // Both TIFFs are removed so the PNGs are read. For PNG only the lost-alpha warning
             // appears, with no error, so this case exits 0 at both 8 and 16 bits.
             fs::remove(d / "9/gg09a.0.tif");
             fs::remove(d / "9/gg09a.1.tif");
             WritePngImage(d / "9/gg09a.0.png", 8, 8, LostAlpha);
             WritePngImage(d / "9/gg09a.1.png", 8, 8, LostAlpha, PngForm{PngColour::Rgba, 16});
         },
         "gg09.txt:4:5: warning: 9/gg09a.0.png shows no pixel, yet 36 of its 64 pixels hold a colour under alpha 0: "
         "its alpha channel was likely lost on export (save it again with its alpha)\n"
         "gg09.txt:4:5: warning: 9/gg09a.1.png shows no pixel, yet 36 of its 64 pixels hold a colour under alpha 0: "
         "its alpha channel was likely lost on export (save it again with its alpha)"},
        {"PNG frames whose clear pixels keep a colour, and an empty one of white",
         [](const TempDir& d) {
             // Frame 0 has white under alpha 0 on its border and Framed art inside. Frame 1 is
             // clear white throughout. The empty expected output shows that neither counts as lost
             // alpha and that an empty PNG frame is accepted.
             fs::remove(d / "9/gg09a.0.tif");
             fs::remove(d / "9/gg09a.1.tif");
             WritePngImage(d / "9/gg09a.0.png", 8, 8, [](int x, int y) {
                 return x == 0 || y == 0 || x == 7 || y == 7 ? std::vector<uint8_t>{255, 255, 255, 0} : Framed(x, y);
             });
             WritePngImage(d / "9/gg09a.1.png", 8, 8, [](int, int) {
                 return std::vector<uint8_t>{255, 255, 255, 0};
             });
         },
         ""},
        {"an empty TIFF frame of white is still refused, without a lost alpha",
         [](const TempDir& d) {
             // The same clear white in a TIFF still raises the alpha error, at the first pixel x
             // 0, y 0. White under alpha 0 does not raise the lost-alpha warning.
             WriteImage(d / "9/gg09a.1.tif", 8, 8, [](int, int) {
                 return std::vector<uint8_t>{255, 255, 255, 0};
             });
         },
         "gg09.txt:4:5: error: 9/gg09a.1.tif: Pixel with no associated alpha at x 0, y 0: colour (255, 255, 255) "
         "with alpha 0"},
        {"a sheet of another size than the script's cells",
         [](const TempDir& d) {
             // With the frame files gone, the sheet is read. Two 8 x 8 frames in one row need 16 x
             // 8, not 10 x 8.
             fs::remove(d / "9/gg09a.0.tif");
             fs::remove(d / "9/gg09a.1.tif");
             WritePngImage(d / "9/gg09a.sheet.png", 10, 8, FramedOf(10, 8));
         },
         "gg09.txt:4:5: error: 9/gg09a.sheet.png is 10 x 8 pixels, the script asks for 16 x 8 (1 row of 2 frames of "
         "8 x 8) (framesmith refuses the sprite)"},
        {"a frame map of broken JSON, at its line and column",
         [](const TempDir& d) {
             // The sheet has the right size, so only the JSON map is wrong.
             fs::remove(d / "9/gg09a.0.tif");
             fs::remove(d / "9/gg09a.1.tif");
             WritePngImage(d / "9/gg09a.sheet.png", 16, 8, FramedOf(16, 8));
             d.WriteFile("9/gg09a.sheet.json", "{ \"frames\": [\n  ]]");
         },
         "9/gg09a.sheet.json:2:4: error: broken JSON: syntax error while parsing object - unexpected ']'; expected '}' "
         "(framesmith refuses the sprite)"},
        {"a frame map whose frames share pixels",
         [](const TempDir& d) {
             fs::remove(d / "9/gg09a.0.tif");
             fs::remove(d / "9/gg09a.1.tif");
             // A fully clear 12 x 8 sheet.
             WritePngImage(d / "9/gg09a.sheet.png", 12, 8, [](int, int) {
                 return std::vector<uint8_t>(4, 0);
             });
             // The two 8 x 8 rectangles start at x 0 and x 4, so columns 4 to 7 belong to both.
             // This overlap is a warning, and the case exits 0.
             d.WriteFile("9/gg09a.sheet.json", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 8, "h": 8}},
                 {"frame": {"x": 4, "y": 0, "w": 8, "h": 8}}]})");
         },
         "gg09.txt:4:5: warning: 9/gg09a.sheet.json: places 9/gg09a.sheet.png (row 1, column 1) and "
         "9/gg09a.sheet.png (row 1, column 2) on pixels they share"},
        {"a frame file beside its sheet",
         [](const TempDir& d) {
             // Only frame 1 loses its file. The 16 x 8 sheet repeats Framed in each 8-wide cell
             // through x % 8, so the sheet itself is valid, and frame 0's file takes the place of
             // its cell.
             fs::remove(d / "9/gg09a.1.tif");
             WritePngImage(d / "9/gg09a.sheet.png", 16, 8, [](int x, int y) {
                 return Framed(x % 8, y);
             });
         },
         "gg09.txt:4:5: note: 9/gg09a.0.tif is read in place of its cell of 9/gg09a.sheet.png"},
        {"an empty cell of a faced action",
         [](const TempDir& d) {
             // SPRITE_HOT_POINTS gives five pairs, one per facing. The sheet of one 8-wide column
             // and 40 rows holds five 8 x 8 cells, one row per facing.
             d.WriteFile(
                 "gp09.txt",
                 "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 1\n"
                 "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8\n"
                 "  SPRITE_HOT_POINTS 4 4 4 4 4 4 4 4 4 4 }\n"
                 "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0\n"
                 "  ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n"
                 "PROJECTILE_SPRITE_FIREPOINTS 0 PROJECTILE_SPRITE_MOVEOFFSETS 0 }\n");
             // Facing 3 left clear.
             WritePngImage(d / "9/gp09ma.sheet.png", 8, 40, [](int x, int y) {
                 return y / 8 == 2 ? std::vector<uint8_t>{0, 0, 0, 0} : Framed(x, y % 8);
             });
         },
         "gp09.txt:2:3: warning: 9/gp09ma.sheet.png (row 3, column 1) is empty: the frame shows nothing in this "
         "facing (draw it, or check the sheet's layout)"},
        {"a script name framesmith ignores",
         [](const TempDir& d) {
             // Uppercase letters make the name one framesmith does not read. The report suggests
             // the lowercase name.
             d.WriteFile("GU43.txt", "");
         },
         "GU43.txt: warning: framesmith reads no script of this name: did you mean gu43.txt?"},
        {"an id without its padding",
         [](const TempDir& d) {
             // An id of one digit is suggested in its two-digit padded form.
             d.WriteFile("gu5.txt", "");
         },
         "gu5.txt: warning: framesmith reads no script of this name: did you mean gu05.txt?"},
        {"an id out of range",
         [](const TempDir& d) {
             // An id of three digits above 99 gets the id range instead of a suggestion.
             d.WriteFile("gc100.txt", "");
         },
         "gc100.txt: warning: framesmith reads no script of this name: sprite ids run from 0 to 99"},
    };
    // Each case starts from a fresh clean folder, so the cases do not affect one another.
    for (const Case& c : cases) {
        TempDir dir;
        WriteCleanGood(dir);
        c.make(dir);
        RunResult result = RunCheck(dir.Path(), {});
        EXPECT_EQ(result.out, c.lines.empty() ? "" : c.lines + "\n") << c.what;
        // The exit code is 1 exactly when the expected text holds an error line. Warnings and
        // notes alone must still exit 0.
        EXPECT_EQ(result.exitCode, c.lines.find(": error: ") != std::string::npos ? 1 : 0) << c.what;
    }
}

// Round trip: framesmith builds each example into an .spr, sprtool unpacks it, and the unpacked
// folder must check clean.
TEST(Check, UnpackedExamplesCheckClean)
{
    // unpack writes every frame's stored half beside it, as TIFF or PNG, or
    // on sheets: a unit's merged shadows split out, a projectile's shadow frames.
    TempDir dir;
    // The examples are copied so that framesmith's output lands in the temporary folder, where
    // unpack reads it as examples/<stem>.spr.
    fs::copy(EXAMPLES_DIR, dir / "examples", fs::copy_options::recursive);
    // Each tuple gives framesmith's option letter, the id, and the script stem.
    for (const auto& [option, id, stem] : {std::tuple{"-u", "3", "gu03"}, std::tuple{"-p", "5", "gp05"}}) {
        const RunResult built = RunProgram(FRAMESMITH_EXE, {option, id}, dir / "examples");
        ASSERT_EQ(built.exitCode, 0) << built.out;
        for (const auto& [format, layout] :
             {std::pair{"tiff", "files"}, std::pair{"png", "files"}, std::pair{"png", "sheets"}}) {
            // Each format and layout pair unpacks into its own folder, for example
            // gp05-png-sheets, so the three results do not mix.
            const std::string out = std::string(stem) + "-" + format + "-" + layout;
            const RunResult unpacked = RunProgram(
                SPRTOOL_EXE,
                {"unpack", "examples/" + std::string(stem) + ".spr", out, "--format", format, "--layout", layout},
                dir.Path());
            ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
            // The unpacked folder is checked as the working folder, with no arguments.
            const RunResult checked = RunCheck(dir / out, {});
            EXPECT_EQ(checked.exitCode, 0) << out << "\n" << checked.out;
            EXPECT_EQ(checked.out, "") << out;
        }
    }
}

TEST(Check, RefusesWhatFramesmithRefusesAndPassesTheRest)
{
    // check reads scripts through framesmith's own import: each refusal is an
    // error at the spot framesmith names, and the folder of every kind passes.
    struct Case {
        const char* what;
        const char* script;
        std::string text;
        // Only the first printed line is compared, so findings that follow the refusal do not
        // matter to the case.
        std::string report; // the first line check prints
    };
    // A 4 x 4 single-frame block with no hot point. Each case adds its own hot point text.
    const std::string faced = "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4\n";
    const std::string kAnim =
        "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0\n"
        " ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
    const Case cases[] = {
        {"nine hot point numbers", "gu07.txt",
         "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1\n" + faced + " SPRITE_HOT_POINTS 2 3 2 3 2 3 2 3 2 }\n",
         "gu07.txt:3:38: error: Expected number not found (expected number, found })"},
        {"one hot point number", "gg09.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1\n" + faced + " SPRITE_HOT_POINT 2 }",
         "gg09.txt:3:21: error: Expected number not found (expected number, found })"},
        {"an action a city cannot have", "gc008.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 " + faced,
         "gc008.txt: error: Illegal unit action (Move) for a city sprite."},
        {"flash frames unlike the effect's", "gx06.txt",
         "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 1\n" + faced + " SPRITE_HOT_POINT 2 2 }\n" + kAnim +
             " EFFECT_SPRITE_FLASH 1\n{ SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4\n"
             " SPRITE_HOT_POINT 2 2 }\n" +
             kAnim + "}",
         "gx06.txt: error: Must have same number of special frames as effect frames"},
        {"a missing import", "gp07.txt", "0 PROJECTILE_SPRITE { import \"absent.txt\" }",
         "gp07.txt: error: Could not open 'absent.txt'"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        sprtool_build_test::WriteSpriteFolder(dir.Path());
        // The untouched folder written by WriteSpriteFolder must check clean. It is the same for
        // every case, so it is checked only on the first pass.
        if (&c == &cases[0]) {
            RunResult all = RunCheck(dir.Path(), {});
            EXPECT_EQ(all.exitCode, 0) << all.out;
            EXPECT_EQ(all.out, "");
        }
        dir.WriteFile(c.script, c.text);
        RunResult checked = RunCheck(dir.Path(), {});
        EXPECT_EQ(checked.out.substr(0, checked.out.find('\n')), c.report) << c.what << "\n" << checked.out;
        EXPECT_EQ(checked.exitCode, 1) << c.what;

        const std::string name = c.script;
        // The id is read from the script name without its leading letters and ".txt", and stoi
        // drops the padding. For "gc008.txt" (9 characters) that is substr(2, 3) = "008", giving
        // 8.
        const std::string id = std::to_string(std::stoi(name.substr(2, name.size() - 6)));
        // The second letter of the name, such as 'u' or 'c', becomes framesmith's option, so the
        // same script is also given to framesmith.
        RunResult converted = RunProgram(FRAMESMITH_EXE, {"-" + name.substr(1, 1), id}, dir.Path());
        // Every case's script must also fail in framesmith, as well as in check.
        EXPECT_NE(converted.exitCode, 0) << c.what << "\n" << converted.out;
    }
}

TEST(Check, TheEncodersHaveTheLastWord)
{
    // Rows of 256 opaque pixels: the last row's offset no longer fits in 16 bits.
    TempDir dir;
    std::string script = GoodScript();
    // Replaces exactly the 30 characters of "SPRITE_WIDTH 8 SPRITE_HEIGHT 8". The 258 x 258 frame
    // then has 256 opaque pixels per inner row inside its clear border.
    script.replace(script.find("SPRITE_WIDTH 8 SPRITE_HEIGHT 8"), 30, "SPRITE_WIDTH 258 SPRITE_HEIGHT 258");
    // The sprite is cut to one frame, with matching ANIM counts and data, so only gg09a.0.tif has
    // to exist. With no frame 1, the run reports nothing besides the encoder's error.
    script.replace(script.find("SPRITE_NUM_FRAMES 2"), 19, "SPRITE_NUM_FRAMES 1");
    script.replace(script.find("ANIM_NUM_FRAMES 2"), 17, "ANIM_NUM_FRAMES 1");
    script.replace(script.find("ANIM_FRAME_DATA 0 1"), 19, "ANIM_FRAME_DATA 0");
    dir.WriteFile("gg09.txt", script);
    WriteImage(dir / "9/gg09a.0.tif", 258, 258, FramedOf(258, 258));
    RunResult result = RunCheck(dir.Path(), {});
    // This message is the encoder's own wording, placed at the sprite block.
    EXPECT_EQ(result.out, "gg09.txt:4:5: error: 9/gg09a.0.tif: Error in bitmap data.  Frame too large to encode.\n")
        << result.out;
    EXPECT_EQ(result.exitCode, 1);
    // framesmith refuses the same frame, so check and the encoder agree.
    EXPECT_NE(RunProgram(FRAMESMITH_EXE, {"-g", "9"}, dir.Path()).exitCode, 0);
}

TEST(Check, ReportsEveryProblemAsTextOrJson)
{
    TempDir dir;
    WriteCleanGood(dir);
    // Three problems in one script: hot point x of -1, ANIM frame 2 of 2, and a missing frame 1.
    // There is also one script with a bad name.
    dir.WriteFile("gg09.txt", GoodScript("-1 4", "0 2"));
    fs::remove(dir / "9/gg09a.1.tif");
    dir.WriteFile("gu5.txt", "");

    RunResult text = RunCheck(dir.Path(), {});
    EXPECT_EQ(text.exitCode, 1);
    // The name warning comes first. It is followed by the script's findings at 4:5 in the order
    // shown and then the one at 7:5.
    EXPECT_EQ(text.out,
              "gu5.txt: warning: framesmith reads no script of this name: did you mean gu05.txt?\n"
              "gg09.txt:4:5: error: frame file 9/gg09a.1.tif is missing (its frame stays empty)\n"
              "gg09.txt:4:5: warning: hot point (-1, 4) lies outside the frame of 8 x 8\n"
              "gg09.txt:7:5: error: ANIM step 2 shows frame 2, but the sprite has 2 frames: the game "
              "shows frame 0 there\n");

    RunResult json = RunCheck(dir.Path(), {"--json"});
    EXPECT_EQ(json.exitCode, 1);
    // The JSON output is one array with an entry per printed line, in the same order: four entries
    // here.
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0],
              nlohmann::json({{"file", "gu5.txt"},
                              {"line", nullptr},
                              {"column", nullptr},
                              {"severity", "warning"},
                              {"code", "script-name"},
                              {"message", "framesmith reads no script of this name: did you mean gu05.txt?"}}));
    EXPECT_EQ(parsed[3]["file"], "gg09.txt");
    EXPECT_EQ(parsed[3]["line"], 7);
    EXPECT_EQ(parsed[3]["column"], 5);
    EXPECT_EQ(parsed[3]["severity"], "error");
    // Each entry carries a stable code besides its message, such as anim-frame-range for ANIM
    // steps.
    EXPECT_EQ(parsed[3]["code"], "anim-frame-range");
}

// The text line check prints for one of its JSON entries.
std::string TextOf(const nlohmann::json& entry)
{
    std::string text = entry["file"].get<std::string>();
    // Only line is tested for null; column is read whenever line is present, matching the
    // file:line:col form.
    if (!entry["line"].is_null())
        text += ":" + std::to_string(entry["line"].get<int>()) + ":" + std::to_string(entry["column"].get<int>());
    return text + ": " + entry["severity"].get<std::string>() + ": " + entry["message"].get<std::string>() + "\n";
}

TEST(Check, EveryPlantedMistakeIsFoundInOneRun)
{
    const std::string anim =
        "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0\n"
        " ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
    const std::string block = "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8\n";
    // Starts with a space, so the file name is joined straight onto it; where the file name ends
    // with a colon, it follows "warning:".
    const std::string lostAlphaText =
        " shows no pixel, yet 36 of its 64 pixels hold a colour under alpha 0: its alpha channel was likely lost on "
        "export (save it again with its alpha)\n";
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        std::string report;
    };
    const Case cases[] = {
        {"syntax errors in two of the unit's actions: each reported, the others' frames at their blocks",
         [&](const TempDir& d) {
             d.WriteFile("gu07.txt",
                         "0 UNIT_SPRITE {\n UNIT_SPRITE_MOVE 1\n" + block + " SPRITE_HOT_POINTS 4 4 4 4 4 4 4 4 4 }\n" +
                             anim + " UNIT_SPRITE_ATTACK 0\n UNIT_SPRITE_IDLE 1\n" + block +
                             " SPRITE_HOT_POINT 4 4 }\n" + anim +
                             " UNIT_SPRITE_VICTORY 1 UNIT_SPRITE_IS_DEATH 0\n"
                             "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT x }\n" +
                             anim +
                             " UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0\n"
                             " UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
                             " UNIT_SPRITE_SHIELDPOINTS 0\n}\n");
             // Move gets five facings, ma1 to ma5. The findings for them carry no script position,
             // because Move's block is not read whole.
             for (int facing = 1; facing <= 5; ++facing)
                 WriteImage(d / ("7/gu07ma" + std::to_string(facing) + ".0.tif"), 8, 8, Framed);
             WriteImage(d / "7/gu07ma2.0.half.tif", 4, 4, FramedOf(4, 4));
             sprtool_build_test::SetTimeFromNow(d / "7/gu07ma2.0.half.tif", -100);
             WriteImage(d / "7/gu07ia4.0.tif", 8, 8, LostAlpha);
             WriteImage(d / "7/gu07ma3.0.tif", 8, 8, With(7, 2, {9, 9, 9, 255}));
             WriteImage(d / "7/gu07va4.0.tif", 8, 8, With(0, 2, {9, 9, 9, 255}));
             // "gu7ma1" lacks the padding of the id, so no script reads it.
             WriteImage(d / "7/gu7ma1.0.tif", 8, 8, Framed);
         },
         // Read on from Attack, then from Work; Move's and Victory's frames by their names.
         "gu07.txt:4:38: error: Expected number not found (expected number, found })\n"
         "gu07.txt:14:73: error: Expected number not found (expected number, found x)\n"
         "gu07.txt:9:3: warning: 7/gu07ia4.0.tif" +
             lostAlphaText +
             "gu07.txt:9:3: error: 7/gu07ia4.0.tif: Pixel with no associated alpha at x 1, y 1: colour (200, 30, 40) "
             "with alpha 0\n"
             "7/gu07ma2.0.half.tif: warning: is older than 7/gu07ma2.0.tif: the half-size frame may show old art "
             "(delete 7/gu07ma2.0.half.tif to have it computed, or redraw it)\n"
             "7/gu07ma3.0.tif: warning: art touches the frame's edge (right): it may be cut off\n"
             "7/gu07va4.0.tif: warning: art touches the frame's edge (left): it may be cut off\n"
             "7/gu7ma1.0.tif: warning: no script reads this frame file\n"},
        {"a good read whole: every frame finding at its block",
         [&](const TempDir& d) {
             // Three frames, and ANIM step 2 asks for frame 3, one past the last index 2.
             std::string script = GoodScript("4 4", "0 3");
             script.replace(script.find("SPRITE_NUM_FRAMES 2"), 19, "SPRITE_NUM_FRAMES 3");
             d.WriteFile("gg09.txt", script);
             WriteImage(d / "9/gg09a.0.tif", 8, 8, Framed);
             WriteImage(d / "9/gg09a.0.half.tif", 4, 4, FramedOf(4, 4));
             sprtool_build_test::SetTimeFromNow(d / "9/gg09a.0.half.tif", -100);
             // 8 x 6 against the 8 x 8 first frame. This one is reported against the first frame,
             // not the script size.
             WriteImage(d / "9/gg09a.1.tif", 8, 6, Framed);
             // A PNG under alpha 0 gets only the warning, with no error line.
             WritePngImage(d / "9/gg09a.2.png", 8, 8, LostAlpha);
             // No script reads the "b" file, so it is the last line, with no position.
             WriteImage(d / "9/gg09b.0.tif", 8, 8, Framed);
         },
         "gg09.txt:4:5: warning: 9/gg09a.0.half.tif is older than 9/gg09a.0.tif: the half-size frame may show old "
         "art (delete 9/gg09a.0.half.tif to have it computed, or redraw it)\n"
         "gg09.txt:4:5: error: 9/gg09a.1.tif is 8 x 6 pixels, the sprite's first frame 8 x 8 (framesmith refuses "
         "the sprite)\n"
         "gg09.txt:4:5: warning: 9/gg09a.2.png" +
             lostAlphaText +
             "gg09.txt:7:5: error: ANIM step 2 shows frame 3, but the sprite has 3 frames: the game shows frame 0 "
             "there\n"
             "9/gg09b.0.tif: warning: no script reads this frame file\n"},
        {"an effect whose flash block is broken: the play block's frames keep their spot",
         [&](const TempDir& d) {
             d.WriteFile("gx06.txt", "0 EFFECT_SPRITE {\n EFFECT_SPRITE_PLAY 1\n" + block +
                                         " SPRITE_HOT_POINT 4 4 }\n" + anim +
                                         " EFFECT_SPRITE_FLASH 1\n{ SPRITE_NUM_FRAMES x }\n" + anim + "}\n");
             WriteImage(d / "6/gx06ea.0.tif", 10, 8, FramedOf(10, 8));
             // A 16-bit PNG under alpha 0. It belongs to the broken flash block, so it is reported
             // by file name alone.
             WritePngImage(d / "6/gx06fa.0.png", 8, 8, LostAlpha, PngForm{PngColour::Rgba, 16});
             // A PNG whose name matches no frame pattern is still reported as unread.
             WritePngImage(d / "6/notes.png", 8, 8, Framed);
         },
         // No section follows the flash's to read on from.
         "gx06.txt:8:21: error: Expected number not found (expected number, found x)\n"
         "gx06.txt:3:3: error: 6/gx06ea.0.tif is 10 x 8 pixels, the script says 8 x 8\n"
         "gx06.txt:8:21: warning: the script is not read past this error: frames of later blocks are checked by their "
         "file names alone\n"
         "6/gx06fa.0.png: warning:" +
             lostAlphaText + "6/notes.png: warning: no script reads this frame file\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.make(dir);
        const RunResult text = RunCheck(dir.Path(), {});
        EXPECT_EQ(text.out, c.report) << c.what;
        EXPECT_EQ(text.exitCode, 1) << c.what;

        // The same folder is checked again with JSON output.
        const RunResult json = RunCheck(dir.Path(), {"--json"});
        EXPECT_EQ(json.exitCode, 1) << c.what;
        std::string fromJson;
        // Each JSON entry is turned back into its text line. Only if the JSON holds the same
        // findings, in the same order and wording, does the rebuilt text match.
        for (const nlohmann::json& entry : nlohmann::json::parse(json.out))
            fromJson += TextOf(entry);
        EXPECT_EQ(fromJson, c.report) << c.what;
    }
}

TEST(Check, ScriptsGivenByPathAndUsageErrors)
{
    TempDir dir;
    WriteCleanGood(dir);
    // The x stands where IDLE's count belongs, at column 34 after 33 characters of text.
    dir.WriteFile("gg10.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE x }");
    fs::create_directory(dir / "elsewhere");

    // Only the scripts named are read, each in its own folder, shown as given.
    RunResult one = RunCheck(dir / "elsewhere", {"../gg09.txt"});
    EXPECT_EQ(one.exitCode, 0) << one.out;
    EXPECT_EQ(one.out, "");
    RunResult both = RunCheck(dir / "elsewhere", {"../gg09.txt", "../gg10.txt"});
    EXPECT_EQ(both.exitCode, 1);
    // rfind with start 0 tests whether the output begins with the gg10 error.
    EXPECT_EQ(both.out.rfind("../gg10.txt:1:34: error: ", 0), 0u) << both.out;

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"no-such-file"}, {".", "gg09.txt"}}) {
        RunResult usage = RunCheck(dir.Path(), args);
        EXPECT_EQ(usage.exitCode, 2) << args[0];
        EXPECT_NE(usage.err.find("usage: sprtool check"), std::string::npos) << args[0];
    }
}

} // namespace

// A folder given by path is read through its path, the current folder left
// as it is, and reported as from inside it with the folder before the files
// check names; framesmith's own messages name files as framesmith run in the
// folder names them.
TEST(Check, AFolderGivenByPathReportsAsFromInside)
{
    // The sprite folder is written under art, so check runs once from the parent and once from
    // inside.
    TempDir dir;
    const fs::path sub = dir / "art";
    sprtool_build_test::WriteSpriteFolder(sub);
    fs::remove(sub / "7/gu07ma3.0.tif");
    // Cutting the TIFF to 40 bytes leaves data its reader cannot finish. That gives the
    // damaged-TIFF error for the flash frame.
    fs::resize_file(sub / "6/gx06fa.0.tif", 40);
    sprtool_build_test::WriteFrame(sub / "9/gg09a.0.half.tif", 1); // not half the frame's size
    dir.WriteFile("art/gp07.txt", "0 PROJECTILE_SPRITE {\n PROJECTILE_SPRITE_MOVE x\n}\n");
    dir.WriteFile("art/gc008.txt", "0 UNIT_SPRITE {\n import \"gone.txt\"\n}\n");
    const std::string report =
        "art/gc008.txt: error: Could not open 'gone.txt'\n"
        "art/gg09.txt:2:3: error: art/9/gg09a.0.half.tif is 4 x 4 pixels, half of its 4 x 4 frame is 2 x 2 "
        "(framesmith refuses the sprite)\n"
        "art/gp07.txt:2:25: error: Expected number not found (expected number, found x)\n"
        "art/gp07.txt:2:25: warning: the script is not read past this error: frames of later blocks are checked by "
        "their file names alone\n"
        "art/gu07.txt:4:3: error: frame file art/7/gu07ma3.0.tif is missing (framesmith stops there)\n"
        "art/gx06.txt:8:3: error: art/6/gx06fa.0.tif cannot be read: damaged TIFF data: Can not read TIFF directory "
        "count\n";

    // Run from the parent with "art" as the argument. Every file check names carries the "art/"
    // prefix, while the quoted import name in framesmith's message does not.
    const RunResult outside = RunCheck(dir.Path(), {"art"});
    EXPECT_EQ(outside.out, report);
    EXPECT_EQ(outside.exitCode, 1);
    std::string inside = report;
    // Erasing leaves at pointing at the text that followed the match, so the search resumes there.
    // All "art/" occurrences are removed, and the run from inside must print exactly that.
    for (std::size_t at = inside.find("art/"); at != std::string::npos; at = inside.find("art/", at))
        inside.erase(at, 4);
    EXPECT_EQ(RunCheck(sub, {}).out, inside);
}
