// Every message the guide documents is what framesmith prints: each case
// triggers one message, which must appear in the guide as written there
// (`<...>` for the parts that change) and match the program's output.
#include "guide/GuideDocument.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "support/ChildLimits.h"
#include "support/PngFixture.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// The documented form as a pattern: the parts in <...> match any text.
std::regex PatternOf(const std::string& documented)
{
    // Every ECMAScript special character in the literal text is escaped; "$&" in the replacement
    // puts the matched character back after a backslash.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string pattern;
    std::size_t at = 0;
    while (at < documented.size()) {
        const std::size_t open = documented.find('<', at);
        // A '<' with no later '>' leaves close at npos, so the rest of the text, that '<'
        // included, is copied as literal text.
        const std::size_t close = open == std::string::npos ? open : documented.find('>', open);
        const std::size_t literalEnd = close == std::string::npos ? documented.size() : open;
        // Worked: "invalid option used (<option>)" becomes "invalid option used \(", then ".+?",
        // then "\)", which the run's "invalid option used (-uu)" matches.
        pattern += std::regex_replace(documented.substr(at, literalEnd - at), special, R"(\$&)");
        if (close == std::string::npos)
            break;
        // Each placeholder stands for one character or more, never for nothing.
        pattern += ".+?";
        // at resumes just past the '>', so the text up to the next placeholder is escaped on the
        // next pass.
        at = close + 1;
    }
    // The pattern is not anchored; the test uses regex_search, so the message may sit anywhere in
    // the output.
    return std::regex(pattern);
}

// An 8 x 8 frame: opaque in the middle, clear around it.
std::vector<uint8_t> Frame(int width, int height, uint32_t middle = 0xFF2040C0)
{
    // The opaque part spans a quarter to three quarters of each side: rows and columns 2 to 5 of
    // an 8 x 8 frame, 1 to 3 of a 6 x 6 one; every other pixel stays 0.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = middle;
    return testing_support::PixelBytes(pixels);
}

std::vector<uint8_t> Filled(int width, int height, uint32_t pixel)
{
    // One value in every pixel, width * height of them, counted in size_t so the product is not
    // taken in int.
    return testing_support::PixelBytes(std::vector<uint32_t>(static_cast<std::size_t>(width) * height, pixel));
}

void WriteTiff(const TempDir& dir, const std::string& name, int width, int height, const std::vector<uint8_t>& rgba)
{
    // Names carry a directory such as "5/", which must exist before the TIFF is written into it.
    std::filesystem::create_directories((dir / name).parent_path());
    testing_support::WriteTiffRGBA(dir / name, width, height, rgba);
}

// A whole one-frame ANIM block; the sprite scripts below put it right after a sprite block.
const std::string kAnim =
    " ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0"
    " ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }";

std::string PlainBlock(int frames, int size)
{
    // The frame count and a square side are the only parts that vary; the hot point is always 4 7.
    return " { SPRITE_NUM_FRAMES " + std::to_string(frames) + " SPRITE_FIRST_FRAME 0 SPRITE_WIDTH " +
           std::to_string(size) + " SPRITE_HEIGHT " + std::to_string(size) + " SPRITE_HOT_POINT 4 7 }";
}

std::string Good(int frames, int size = 8)
{
    // Good(101) is how the frame-limit case asks for one frame over the 100 a sprite can hold;
    // size 200 is used by the too-large-to-encode case.
    return "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1" + PlainBlock(frames, size) + kAnim + " }";
}

// The unit actions set to 0 and no closing brace, so a case appends what it tests after them.
const std::string kUnitWithoutActions =
    "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK "
    "0";
// Five SPRITE_HOT_POINTS pairs where PlainBlock has a single SPRITE_HOT_POINT; the unit and
// projectile cases use this form.
const std::string kFacedBlock =
    " { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8"
    " SPRITE_HOT_POINTS 4 7 4 7 4 7 4 7 4 7 }";

// One message to trigger: the files and arguments that make framesmith print it, and what the run
// must show.
struct MessageCase {
    std::string documented; // as the guide writes it
    // Arguments passed to framesmith, run inside the case's temporary directory.
    std::vector<std::string> args;
    // Writes the case's script and images; an empty one leaves the directory empty, as the first
    // cases rely on.
    std::function<void(const TempDir&)> setup;
    // The exit status the run must end with; compared exactly.
    int exitCode;
    // Left empty it always passes, since find of "" returns 0.
    std::string alsoPrinted = ""; // a further exact text of the output
    // Picks result.err over result.out for both the pattern and the alsoPrinted checks; only the
    // out-of-memory case sets it.
    bool onStandardError = false;
    // Passed on to RunProgram; the cases put resource limits and signal settings here.
    std::function<void()> beforeExec = {};
};

// Builds every case. The helper lambdas return closures rather than writing at once, because files
// can only be written once the test has made the case's own TempDir.
std::vector<MessageCase> Cases()
{
    const auto script = [](std::string name, std::string text) {
        // name and text are captured by value because the closure outlives the call that made it.
        return [name, text](const TempDir& dir) {
            dir.WriteFile(name, text);
        };
    };
    const auto goodWith = [](std::function<void(const TempDir&)> frames, int count = 1) {
        // The script is written first, then the frames; count is the frame count put in the
        // script, 2 where a case writes a second frame.
        return [frames, count](const TempDir& dir) {
            dir.WriteFile("gg05.txt", Good(count));
            frames(dir);
        };
    };
    // frame only defers WriteTiff until the case's TempDir exists.
    const auto frame = [](std::string name, int width, int height, std::vector<uint8_t> rgba) {
        return [name, width, height, rgba](const TempDir& dir) {
            WriteTiff(dir, name, width, height, rgba);
        };
    };
    const auto both = [](std::function<void(const TempDir&)> a, std::function<void(const TempDir&)> b) {
        // Runs a then b; both fill the same TempDir.
        return [a, b](const TempDir& dir) {
            a(dir);
            b(dir);
        };
    };
    // The well-formed 8 x 8 frame under 5/, which many good cases pair with one faulty file.
    const auto goodFrame = frame("5/gg05a.0.tif", 8, 8, Frame(8, 8));
    // Messages name the file read: the PNG read in a TIFF's place.
    const auto png = [](std::string name, int side, std::vector<uint8_t> rgba) {
        return [name, side, rgba](const TempDir& dir) {
            // Packs each four bytes into one pixel, first byte in the lowest bits; rgba must hold
            // side * side * 4 bytes for the side x side image.
            std::vector<uint32_t> pixels(rgba.size() / 4);
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint32_t{rgba[4 * i]} | uint32_t{rgba[4 * i + 1]} << 8 | uint32_t{rgba[4 * i + 2]} << 16 |
                            uint32_t{rgba[4 * i + 3]} << 24;
            std::filesystem::create_directories((dir / name).parent_path());
            testing_support::WritePng(dir / name, side, side, pixels);
        };
    };
    // A good's sheet of two 8 x 8 frames, width pixels wide, and its frame map.
    const auto sheet = [](uint32_t width, std::string map) {
        // Two 8-wide frames need a 16-pixel sheet, so sheet(12, "") gives the size error; an empty
        // map writes no frame map at all.
        return [width, map](const TempDir& dir) {
            dir.WriteFile("gg05.txt", Good(2));
            std::filesystem::create_directories(dir / "5");
            testing_support::WritePng(dir / "5/gg05a.sheet.png", width, 8,
                                      std::vector<uint32_t>(width * 8, 0xFF2040C0));
            // A directory in the JSON's place gives the "it is a directory" reading error.
            if (map == "/")
                std::filesystem::create_directories(dir / "5/gg05a.sheet.json");
            else if (!map.empty())
                dir.WriteFile("5/gg05a.sheet.json", map);
        };
    };
    std::vector<uint8_t> greyInBlackShadow = Filled(8, 8, 0xFF000000);
    // Pixel 1, at x 1, y 0, gets its first three bytes set to 90; the expected output reports it
    // as colour (90, 90, 90).
    greyInBlackShadow[4 * 1 + 0] = greyInBlackShadow[4 * 1 + 1] = greyInBlackShadow[4 * 1 + 2] = 90;
    std::vector<MessageCase> cases = {
        // Command line.
        {"framesmith 0.3: turns a bunch o' tifs into an '.SPR'", {"-u"}, {}, 1},
        {"Sprite ID must be between 0 and 99.", {"-q", "100"}, {}, 255},
        {"invalid option used (<option>)",
         {"-uu", "5"},
         {},
         1,
         "invalid option used (-uu)\nError in conversion process.\n"},
        {"Sprite ID must be between 0 and 99.", {"-u", "7x"}, {}, 255},
        // Files.
        {"Could not open '<file>'", {"-u", "5"}, {}, 255, "Could not open 'gu05.txt'\n"},
        {"Could not open '<file>'",
         {"-g", "5"},
         both(script("gg05.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 0 }"),
              [](const TempDir& dir) {
                  // A directory where the output file goes makes opening it fail, giving "Could
                  // not open './gg05.spr'".
                  std::filesystem::create_directory(dir / "gg05.spr");
              }),
         255,
         "Could not open './gg05.spr'\n"},
        {"Could not locate <file>.  Aborting.",
         {"-u", "5"},
         script("gu05.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1" + kFacedBlock + kAnim),
         255,
         " [MoveCould not locate ./5/gu05ma1.0.tif.  Aborting.\n\n"},
        {"Could not find <file>.",
         {"-g", "5"},
         script("gg05.txt", Good(1)),
         0,
         "Could not find ./5/gg05a.0.tif.\n.]\nConversion completed successfully.\n"},
        {"Could not locate <file>.  Aborting.  The file is there but cannot be read: not a TIFF file: it is a PNG "
         "image.",
         {"-u", "5"},
         both(script("gu05.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1" + kFacedBlock + kAnim),
              [](const TempDir& dir) {
                  // The length 16 is given because the literal holds NUL bytes that would end a C
                  // string; the expected output calls these bytes a PNG image.
                  dir.WriteFile("5/gu05ma1.0.tif", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
              }),
         255,
         "Could not locate ./5/gu05ma1.0.tif.  Aborting.  The file is there but cannot be read: not a TIFF file: it is "
         "a PNG image.\n\n"},
        {"Could not find <file>.  The file is there but cannot be read: <width> x <height> pixels, more than the "
         "67108864 (8192 x 8192) a frame may have.",
         {"-g", "5"},
         both(script("gg05.txt", Good(1)),
              [](const TempDir& dir) {
                  // The copied file is 9000 x 9000, over the 8192 x 8192 limit the message states;
                  // the run still exits 0.
                  std::filesystem::create_directories(dir / "5");
                  std::filesystem::copy_file(
                      std::filesystem::path(TEST_DATA_DIR) / "regress" / "tiff-frame" / "ccitt-g4-9000-by-9000.tif",
                      dir / "5" / "gg05a.0.tif");
              }),
         0,
         "Could not find ./5/gg05a.0.tif.  The file is there but cannot be read: 9000 x 9000 pixels"},
        {"ERR: SpriteFileCould not write '<file>'.",
         {"-g", "5"},
         goodWith(goodFrame),
         1,
         "Error in conversion process.\n",
         false,
         [] {
             // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of
             // ending the process by the signal.
             std::signal(SIGXFSZ, SIG_IGN);
             // Soft and hard limits of 16 bytes leave too little room to write the sprite file, so
             // the run ends with exit 1.
             rlimit limit{16, 16};
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
        // Script.
        {"ERR: <script> line <n>:Expected keword <keyword> not found",
         {"-u", "5"},
         script("gu05.txt", "0 UNIT_SPRITE {\n UNIT_SPRITE_ATTACK 0"),
         1,
         "ERR: gu05.txt line 2:Expected keword UNIT_SPRITE_MOVE not found\n"},
        {"ERR: <script> line <n>:Expected number not found",
         {"-g", "5"},
         script("gg05.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1. }"),
         1},
        {"ERR: <script> line <n>:Expected open brace missing",
         {"-g", "5"},
         script("gg05.txt", "0 GOOD_SPRITE GOOD_SPRITE_IDLE 0"),
         1},
        {"ERR: <script> line <n>:Expected close brace missing",
         {"-u", "5"},
         script("gu05.txt", kUnitWithoutActions + " UNIT_SPRITE_FIREPOINTS 1 { 1 2 3 4 5 6 7 8 9 10 11 }"),
         1},
        {"ERR: <script> line <n>:ANIM 0 is out of range: any number but 0 is allowed.",
         {"-g", "5"},
         both(script("gg05.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1" + PlainBlock(1, 8) + "\r\n ANIM 0 }"), goodFrame),
         1,
         "ERR: gg05.txt line 2:ANIM 0"},
        {"ERR: <script> line <n>:<keyword> <count> is out of range: from 0 to 8 sets are allowed.",
         {"-p", "5"},
         script("gp05.txt", "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS 9"),
         1,
         "PROJECTILE_SPRITE_FIREPOINTS 9 is out of range"},
        {"ERR: TokenNested import is not supported.",
         {"-g", "5"},
         both(script("gg05.txt", "0 import \"a.txt\""), script("a.txt", "import \"b.txt\"")),
         255,
         "ERR: TokenNested import is not supported. The import on a.txt line 1 is inside an imported file.\n\n"},
        {"File is not a Good file or is corrupted.",
         {"-g", "5"},
         script("gg05.txt", "GOOD_SPRITE { GOOD_SPRITE_IDLE 0 }"),
         1},
        {"Illegal unit action (<action>) for a city sprite.",
         {"-c", "5"},
         script("gc005.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 1"),
         1,
         "Processing 'gc005.txt'\n\n Illegal unit action (Attack) for a city sprite.\n"},
        {"Must have same number of special frames as effect frames",
         {"-x", "5"},
         script("gx05.txt", "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 1" + PlainBlock(1, 8) + kAnim +
                                " EFFECT_SPRITE_FLASH 1" + PlainBlock(2, 8) + kAnim + " }"),
         1,
         " [Flash\n Must have same number of special frames as effect frames Error in conversion process.\n"},
        // Frames.
        {"ERR: <label>: <count> frames, more than the 100 a sprite can hold.",
         {"-g", "5"},
         script("gg05.txt", Good(101)),
         1,
         " [Idle\nERR: Sprite: 101 frames"},
        {"Could not find <file>.",
         {"-g", "5"},
         goodWith(script("5/gg05a.0.png", "a note, not a frame")),
         0,
         "Could not find ./5/gg05a.0.png.  The file is there but cannot be read: not a PNG file: it is a text "
         "file.\n"},
        {"ERR: <label>: frame image <file> is <w> x <h> pixels, the sprite's other frames <w> x <h>.",
         {"-g", "5"},
         goodWith(both(goodFrame, frame("5/gg05a.1.tif", 6, 6, Frame(6, 6))), 2),
         1,
         "ERR: Sprite: frame image ./5/gg05a.1.tif is 6 x 6 pixels, the sprite's other frames 8 x 8.\n"},
        {"ERR: <label>: frame image <file> is <w> x <h> pixels, the sprite's other frames <w> x <h>.",
         {"-g", "5"},
         goodWith(both(goodFrame, png("5/gg05a.1.png", 6, Frame(6, 6))), 2),
         1,
         "ERR: Sprite: frame image ./5/gg05a.1.png is 6 x 6 pixels, the sprite's other frames 8 x 8.\n"},
        {"ERR: <label>: shadow image <file> is <w> x <h> pixels, its frame image <w> x <h>.",
         {"-g", "5"},
         goodWith(both(goodFrame, frame("5/gg05s.0.tif", 6, 6, Filled(6, 6, 0xFFFFFFFF)))),
         1},
        {"ERR: <label>: half-size file <file> is <w> x <h> pixels, half of its <w> x <h> frame is <w> x <h>.",
         {"-g", "5"},
         goodWith(both(goodFrame, frame("5/gg05a.0.half.tif", 8, 8, Frame(8, 8)))),
         1,
         " [Idle\nERR: Sprite: half-size file ./5/gg05a.0.half.tif is 8 x 8 pixels, half of its 8 x 8 frame is 4 x "
         "4.\n"},
        {"ERR: <label>: half-size file <file> is <w> x <h> pixels, half of its <w> x <h> frame is <w> x <h>.",
         {"-g", "5"},
         goodWith(both(png("5/gg05a.0.png", 8, Frame(8, 8)), png("5/gg05a.0.half.png", 8, Frame(8, 8)))),
         1,
         " [Idle\nERR: Sprite: half-size file ./5/gg05a.0.half.png is 8 x 8 pixels, half of its 8 x 8 frame is 4 x "
         "4.\n"},
        {"ERR: <label>: half-size file <file> cannot be read: <reason>.",
         {"-g", "5"},
         goodWith(both(goodFrame, script("5/gg05a.0.half.tif", "a note, not a frame"))),
         1,
         "ERR: Sprite: half-size file ./5/gg05a.0.half.tif cannot be read: "},
        {"ERR: <label>: sheet <file> is <w> x <h> pixels, the script asks for <w> x <h> (<rows> of <n> frames of <w> "
         "x <h>).",
         {"-g", "5"},
         sheet(12, ""),
         1,
         " [Idle\nERR: Sprite: sheet ./5/gg05a.sheet.png is 12 x 8 pixels, the script asks for 16 x 8 (1 row of 2 "
         "frames of 8 x 8).\n"},
        {"ERR: <label>: frame map <file>:<line>:<column>: broken JSON: <what>.",
         {"-g", "5"},
         sheet(16, "{ \"frames\": [\n  ]]"),
         1,
         "ERR: Sprite: frame map ./5/gg05a.sheet.json:2:4: broken JSON: "},
        {"ERR: <label>: frame map <file>: <problem>.",
         {"-g", "5"},
         sheet(16, R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "rotated": true}]})"),
         1,
         "ERR: Sprite: frame map ./5/gg05a.sheet.json: frame 0 is rotated, which framesmith does not read: export the "
         "sheet without rotated frames.\n"},
        {"ERR: <label>: frame map <file> cannot be read: <reason>.",
         {"-g", "5"},
         sheet(16, "/"),
         1,
         "ERR: Sprite: frame map ./5/gg05a.sheet.json cannot be read: it is a directory.\n"},
        {"ERR: <label>: shadow image <file> cannot be read: <reason>. The frame goes on without its shadow.",
         {"-g", "5"},
         goodWith(both(goodFrame, script("5/gg05s.0.tif", "shadow to be drawn"))),
         0,
         "ERR: Sprite: shadow image ./5/gg05s.0.tif cannot be read: not a TIFF file: it is a text file. The frame goes "
         "on without its shadow.\n"},
        {"ERR: FacedSpriteWshadow: frame image <file> cannot be read: <reason>. Its frame stays empty.",
         {"-p", "5"},
         both(script("gp05.txt", "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 1" + kFacedBlock + kAnim +
                                     " PROJECTILE_SPRITE_FIREPOINTS 0 PROJECTILE_SPRITE_MOVEOFFSETS 0 }"),
              script("5/gp05ma1.0.tif", "")),
         0,
         "cannot be read: not a TIFF file: the file is empty. Its frame stays empty.\n"},
        {"Error in bitmap data.  Pixel with no associated alpha.",
         {"-g", "5"},
         goodWith(frame("5/gg05a.0.tif", 8, 8, Filled(8, 8, 0x000A0AC8))),
         255,
         "Pixel with no associated alpha.  File ./5/gg05a.0.tif, x 0, y 0: colour (200, 10, 10) with alpha 0.  The "
         "pixel is fully transparent but has a colour: make fully transparent pixels black, or save the frame as "
         "PNG.\n"},
        {"Error in bitmap data.  Pixel with no associated alpha.",
         {"-g", "5"},
         goodWith(both(png("5/gg05a.0.png", 8, Frame(8, 8)), frame("5/gg05s.0.tif", 8, 8, greyInBlackShadow))),
         255,
         "Pixel with no associated alpha.  File ./5/gg05a.0.png, x 1, y 0: colour (90, 90, 90) with alpha 0.  The "
         "shadow file's colour there is neither black nor magenta: on a black background, draw shadows in magenta "
         "only.\n"},
        {"Error in bitmap data.  Frame too large to encode.",
         {"-g", "5"},
         both(script("gg05.txt", Good(1, 200)), frame("5/gg05a.0.tif", 200, 170, Filled(200, 170, 0x80646464))),
         255},
        {"Shadow file is in invalid format.",
         {"-g", "5"},
         goodWith(both(goodFrame, frame("5/gg05s.0.tif", 8, 8, Filled(8, 8, 0xFF808080)))),
         255},
        // Troubleshooting.
        {"Expected keword ANIM_TYPE not found",
         {"-u", "5"},
         script("gu05.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1" + kFacedBlock + "\n ANIM 1 { ANIM_NUM_FRAMES 1"),
         1,
         "ERR: gu05.txt line 2:Expected keword ANIM_TYPE not found\nError in conversion process.\n"},
        // A good's broken ANIM block fails the conversion before its frames are read.
        {"Error in conversion process.",
         {"-g", "5"},
         both(script("gg05.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1" + PlainBlock(1, 8) + " ANIM 1 { ANIM_TYPE 0 }"),
              goodFrame),
         1,
         "Good Processing 'gg05.txt'\nERR: gg05.txt line 1:Expected keword ANIM_NUM_FRAMES not found\nError in "
         "conversion process.\n"},
    };
    // Under a 32 MiB limit framesmith's allocations fail before the first
    // frame. AddressSanitizer reserves the address space itself, so the limit
    // cannot be set there.
    if (!testing_support::UnderAddressSanitizer())
        cases.push_back({"Out of memory! framesmith: <script>: out of memory",
                         {"-g", "5"},
                         script("gg05.txt", Good(1)),
                         1,
                         "Out of memory! framesmith: gg05.txt: out of memory\n",
                         true,
                         [] {
                             // 32 << 20 is 33554432 bytes, the 32 MiB the comment above speaks of.
                             testing_support::LimitMemory(32 << 20);
                         }});
    return cases;
}

TEST(GuideMessages, EachDocumentedMessageIsWhatFramesmithPrints)
{
    // The guide is read once and searched for every case's text.
    const std::string markdown = guide::ReadGuide();
    // An unread guide stops the test here rather than failing every case's search.
    ASSERT_FALSE(markdown.empty());
    for (const MessageCase& c : Cases()) {
        // Each failure below is labelled with the documented text of its case.
        SCOPED_TRACE(c.documented);
        // The backticks require the text to stand as a whole code span in the guide, not merely
        // inside longer text.
        EXPECT_NE(markdown.find("`" + c.documented + "`"), std::string::npos) << "not in the guide as written";
        // Created inside the loop, so each case gets its own TempDir.
        TempDir dir;
        if (c.setup)
            c.setup(dir);
        // The run's directory is the TempDir the setup filled; beforeExec, possibly empty, goes
        // along with it.
        const RunResult result = RunProgram(FRAMESMITH_EXE, c.args, dir.Path(), c.beforeExec);
        // alsoPrinted is searched in this same stream.
        const std::string& output = c.onStandardError ? result.err : result.out;
        // The documented form, its placeholders widened to ".+?", must match somewhere in the
        // output.
        EXPECT_TRUE(std::regex_search(output, PatternOf(c.documented))) << output;
        EXPECT_NE(output.find(c.alsoPrinted), std::string::npos) << output;
        // On a wrong exit code the standard output is printed, even for cases checked on standard
        // error.
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
    }
}

} // namespace
