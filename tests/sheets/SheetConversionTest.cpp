// framesmith reading frames from sheets: sheets made by other programs from
// the examples' single frames build the same bytes as the single frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/FrameFileLoader.h"
#include "image/FrameSheets.h"
#include "support/PngFixture.h"
#include "support/RunProgram.h"

namespace {

using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
namespace fs = std::filesystem;

// One example script in EXAMPLES_DIR. kind is the second character of its file name and is passed
// to framesmith as -kind. number is the digits after it and also names the frame folder.
struct Example {
    char kind;
    int number;
    std::string stem; // "gu03"
};

std::vector<Example> Examples()
{
    std::vector<Example> examples;
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".txt")
            examples.push_back({name[1], std::atoi(name.c_str() + 2), entry.path().stem().string()});
    }
    // Sorting by stem makes the examples run in the same order whatever order the directory lists
    // them in.
    std::sort(examples.begin(), examples.end(), [](const Example& a, const Example& b) {
        return a.stem < b.stem;
    });
    return examples;
}

// The example's script and frames in dir.
void CopyExample(const Example& example, const fs::path& dir)
{
    fs::copy_file(fs::path(EXAMPLES_DIR) / (example.stem + ".txt"), dir / (example.stem + ".txt"));
    // The frame folder, named by the example's number, is copied beside its script.
    fs::copy(fs::path(EXAMPLES_DIR) / std::to_string(example.number), dir / std::to_string(example.number));
}

// The sprite file framesmith makes in dir, or the output when it fails.
std::string Build(const Example& example, const fs::path& dir)
{
    // framesmith runs in dir, with -u 3 for gu03 for example, and its sprite is read back from
    // stem.spr in that dir.
    const RunResult run =
        RunProgram(FRAMESMITH_EXE, {std::string("-") + example.kind, std::to_string(example.number)}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Conversion completed successfully."), std::string::npos) << run.out;
    return ReadBinaryFile(dir / (example.stem + ".spr"));
}

std::string ProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin";
    // PATH entries are split at ':'. The loop runs up to start == size, so a trailing empty entry
    // is tried too, and an empty entry yields just the name, looked up in the current directory.
    // When PATH is unset, only /usr/bin is searched, and an empty result means the program was not
    // found.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::string();
}

// The frame files of a folder by the sheet that would hold them: sheet stem ->
// (facing, frame number) -> file.
using SheetCells = std::map<std::string, std::map<std::pair<int, long>, fs::path>>;

// Names that ParseSheetCellName rejects are skipped. Cells are keyed by facing and then frame
// number, so iterating a sheet's cells goes row by row.
SheetCells CellsOf(const fs::path& folder)
{
    SheetCells sheets;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::optional<SheetCellName> cell = ParseSheetCellName(entry.path().c_str());
        if (cell)
            sheets[cell->sheetStem][{cell->facing, cell->frameNumber}] = entry.path();
    }
    return sheets;
}

// Replaces every frame, shadow and half-size file of folder by sheets that
// ImageMagick's montage makes of them, a row per facing and a column per frame.
void MontageSheets(const fs::path& folder)
{
    const std::string montage = ProgramOnPath("montage");
    ASSERT_NE(montage, "") << "ImageMagick's montage is not installed (scripts/install-deps.sh installs it)";
    for (const auto& [stem, cells] : CellsOf(folder)) {
        std::set<int> facings;
        std::set<long> frames;
        std::vector<std::string> args;
        for (const auto& [at, path] : cells) {
            facings.insert(at.first);
            frames.insert(at.second);
            args.push_back(path.string());
        }
        // montage fills the grid in argument order, so a missing cell would shift every later
        // frame; this check ensures each facing has every frame.
        ASSERT_EQ(cells.size(), facings.size() * frames.size()) << stem << ": the examples miss no frame";
        // The tile is columns by rows: 2 frames and 5 facings give "2x5".
        const std::string tile = std::to_string(frames.size()) + "x" + std::to_string(facings.size());
        // +0+0 places the tiles with no gaps, the none background keeps empty pixels transparent,
        // and PNG32: forces RGBA output named after the sheet stem.
        args.insert(args.end(), {"-tile", tile, "-geometry", "+0+0", "-background", "none", "PNG32:" + stem + ".png"});
        // montage runs in folder, so the sheet lands beside the frames it replaces.
        const RunResult run = RunProgram(montage, args, folder);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The single frames are removed only after montage succeeds, which leaves the sheet as the
        // only source of those cells.
        for (const auto& [at, path] : cells)
            fs::remove(path);
    }
}

TEST(SheetConversion, MontagedSheetsOfEveryExampleBuildTheSameBytesAsItsFrames)
{
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.stem);
        TempDir frames, sheets;
        CopyExample(example, frames.Path());
        CopyExample(example, sheets.Path());
        // Only the sheets copy is turned into sheets; both copies are built and their sprite bytes
        // compared.
        MontageSheets(sheets.Path() / std::to_string(example.number));
        const std::string fromFrames = Build(example, frames.Path());
        ASSERT_FALSE(fromFrames.empty());
        EXPECT_EQ(Build(example, sheets.Path()), fromFrames);
    }
}

TEST(SheetConversion, ASingleFileOverridesItsCell)
{
    const Example unit{'u', 3, "gu03"};
    TempDir frames, sheets;
    CopyExample(unit, frames.Path());
    CopyExample(unit, sheets.Path());
    const fs::path framesDir = frames.Path() / "3";
    const fs::path sheetsDir = sheets.Path() / "3";
    MontageSheets(sheetsDir);
    const std::string original = Build(unit, frames.Path());
    // Facing 2's second Move frame, drawn again as its first: one frame file beside the sheet.
    fs::copy_file(framesDir / "gu03ma2.1.tif", framesDir / "gu03ma2.0.tif", fs::copy_options::overwrite_existing);
    // In the sheets copy, the changed file sits beside the sheet that also holds that cell, so the
    // build matches only if the single file wins.
    fs::copy_file(framesDir / "gu03ma2.1.tif", sheetsDir / "gu03ma2.0.tif");
    const std::string overridden = Build(unit, frames.Path());
    // The changed frame has to alter the output; otherwise the comparison below would prove
    // nothing.
    EXPECT_NE(overridden, original);
    EXPECT_EQ(Build(unit, sheets.Path()), overridden);
}

// A frame read as framesmith reads it.
struct Frame {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

Frame ReadFrame(const fs::path& path)
{
    // A failed load, or one that yields no frame, gives an empty Frame once the EXPECT has
    // recorded the failure.
    FrameFileLoad load = LoadFrameFile(path.c_str());
    EXPECT_TRUE(load && load.Value()) << path;
    if (!load || !load.Value())
        return Frame{};
    const FrameFile& file = *load.Value();
    return Frame{file.width, file.height,
                 std::vector<uint32_t>(file.pixels.get(), file.pixels.get() + std::size_t{file.width} * file.height)};
}

// The smallest rectangle holding every pixel that is not 0 (x, y, w, h); the
// whole frame when all are 0.
std::vector<uint32_t> Trim(const Frame& frame)
{
    // left and top start past the frame and right and bottom at 0, so right stays 0 only when
    // every pixel is 0. A single set pixel at (3, 2) gives {3, 2, 1, 1}.
    uint32_t left = frame.width, top = frame.height, right = 0, bottom = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            if (frame.pixels[y * frame.width + x] == 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right == 0)
        return {0, 0, frame.width, frame.height};
    return {left, top, right - left, bottom - top};
}

std::string Rect(const char* key, const std::vector<uint32_t>& r)
{
    return "\"" + std::string(key) + "\": {\"x\": " + std::to_string(r[0]) + ", \"y\": " + std::to_string(r[1]) +
           ", \"w\": " + std::to_string(r[2]) + ", \"h\": " + std::to_string(r[3]) + "}";
}

struct PackedCase {
    const char* what;
    bool hash;
    const char* tagNames[5]; // null: no facing tags, the frames in the grid's order
    bool trimmed;
};

// Packs the example unit's Move images into one strip, in the map's order
// reversed, with the map as Aseprite writes it.
void WritePackedMove(const fs::path& folder, const PackedCase& c)
{
    // Five facings of two Move frames each, read from the files gu03ma<facing>.<frame>.tif of the
    // example unit.
    const int facings = 5, frames = 2;
    // The map's frames: with tags, facing 5 first; without, the grid's order.
    std::vector<std::pair<int, int>> order;
    for (int f = 0; f < facings; ++f) {
        for (int i = 0; i < frames; ++i)
            order.push_back({c.tagNames[0] != nullptr ? facings - f : f + 1, i});
    }
    std::vector<Frame> cells;
    std::vector<std::vector<uint32_t>> trims;
    for (const auto& [facing, i] : order) {
        const fs::path file = folder / ("gu03ma" + std::to_string(facing) + "." + std::to_string(i) + ".tif");
        cells.push_back(ReadFrame(file));
        trims.push_back(c.trimmed ? Trim(cells.back())
                                  : std::vector<uint32_t>{0, 0, cells.back().width, cells.back().height});
        // Each single frame is removed once read, so framesmith can get these cells only from the
        // packed sheet.
        fs::remove(file);
    }
    // Placed right to left: the sheet's order is not the map's.
    uint32_t sheetWidth = 0, sheetHeight = 0;
    for (const auto& trim : trims) {
        sheetWidth += trim[2];
        sheetHeight = std::max(sheetHeight, trim[3]);
    }
    // The sheet starts fully 0. A trimmed cell copies only its trimmed rectangle, and everything
    // else stays 0.
    std::vector<uint32_t> sheet(std::size_t{sheetWidth} * sheetHeight, 0);
    std::string entries;
    // x starts at the right edge and moves left by each cell's width, so the first map entry sits
    // rightmost.
    uint32_t x = sheetWidth;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const auto& trim = trims[k];
        x -= trim[2];
        for (uint32_t row = 0; row < trim[3]; ++row) {
            for (uint32_t column = 0; column < trim[2]; ++column)
                sheet[row * sheetWidth + x + column] =
                    cells[k].pixels[(trim[1] + row) * cells[k].width + trim[0] + column];
        }
        // "move 10" sorts before "move 2": the hash form's order is the file's.
        const std::string name = "move " + std::to_string(k + 2) + ".aseprite";
        entries += std::string(k == 0 ? "" : ",\n") + "  " +
                   (c.hash ? "\"" + name + "\": {" : "{ \"filename\": \"" + name + "\", ") +
                   Rect("frame", {x, 0, trim[2], trim[3]}) +
                   ", \"rotated\": false, \"trimmed\": " + (c.trimmed ? "true" : "false") + ", " +
                   Rect("spriteSourceSize", trim) + ", \"sourceSize\": {\"w\": " + std::to_string(cells[k].width) +
                   ", \"h\": " + std::to_string(cells[k].height) + "}, \"duration\": 100 }";
    }
    std::string tags;
    // Tag f covers map frames 2f and 2f + 1 and takes the name at index 4 - f. The first tag
    // therefore carries tagNames[4].
    for (int f = 0; f < facings && c.tagNames[0] != nullptr; ++f) {
        // Facing 5 - f holds map frames f * 2 and f * 2 + 1.
        tags += std::string(f == 0 ? "" : ", ") + "{ \"name\": \"" + c.tagNames[facings - 1 - f] +
                "\", \"from\": " + std::to_string(f * frames) + ", \"to\": " + std::to_string(f * frames + 1) +
                ", \"direction\": \"forward\", \"color\": \"#000000ff\" }";
    }
    // Only the frames, meta.size and frameTags vary. The other meta fields follow the shape of a
    // real export.
    const std::string map = std::string("{ \"frames\": ") + (c.hash ? "{\n" : "[\n") + entries +
                            (c.hash ? "\n },\n" : "\n ],\n") +
                            " \"meta\": { \"app\": \"https://www.aseprite.org/\", \"version\": \"1.3.7-x64\",\n"
                            "  \"image\": \"gu03ma.sheet.png\", \"format\": \"RGBA8888\", \"size\": { \"w\": " +
                            std::to_string(sheetWidth) + ", \"h\": " + std::to_string(sheetHeight) +
                            " },\n  \"scale\": \"1\", \"frameTags\": [" + tags +
                            "],\n  \"layers\": [ { \"name\": \"Layer 1\", \"opacity\": 255, \"blendMode\": "
                            "\"normal\" } ], \"slices\": [] }\n}\n";
    testing_support::WriteBinaryFile(folder / "gu03ma.sheet.json", map);
    testing_support::WritePng(folder / "gu03ma.sheet.png", sheetWidth, sheetHeight, sheet);
}

TEST(SheetConversion, PackedSheetsWithAFrameMapBuildTheSameBytesAsTheirFrames)
{
    // An empty tagNames leaves tagNames[0] null, which means no tags and grid order. The cases
    // pair both JSON frame forms with and without trimming, and tags by number and by name.
    const PackedCase cases[] = {
        {"array, frames in grid order", false, {}, false},
        {"hash, trimmed", true, {}, true},
        {"array, tags by number, trimmed", false, {"1", "2", "3", "4", "5"}, true},
        {"hash, tags by name", true, {"up", "up-right", "right", "down-right", "down"}, false},
    };
    const Example unit{'u', 3, "gu03"};
    TempDir frames;
    CopyExample(unit, frames.Path());
    // The unchanged example is built once, and every packed variant must match its bytes.
    const std::string original = Build(unit, frames.Path());
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir packed;
        CopyExample(unit, packed.Path());
        WritePackedMove(packed.Path() / "3", c);
        EXPECT_EQ(Build(unit, packed.Path()), original);
    }
}

TEST(SheetConversion, SheetsAndMapsThatDoNotFitTheScriptStopTheSprite)
{
    // The script asks for one idle sequence of two 8 x 8 frames, which the messages below expect
    // read as a 16 x 8 row.
    const std::string script =
        "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8 "
        "SPRITE_HOT_POINT 4 7 } ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 "
        "ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } }";
    // Builds a map whose first frame fits and whose second frame is given by the caller.
    const auto map = [](const std::string& second) {
        return R"({ "frames": [ { "frame": { "x": 0, "y": 0, "w": 8, "h": 8 }, "rotated": false },
  { "frame": )" +
               second + R"( } ] })";
    };
    struct Case {
        uint32_t sheetWidth;
        std::string map; // empty: none
        std::string message;
    };
    // With no map, a 10-pixel sheet is measured against the script's 16 x 8. With a map, three
    // things each stop the sprite with its own message: a rotated frame, a frame at x 9 that ends
    // at 17 past the 16-pixel width, and a missing comma in the JSON.
    const Case cases[] = {
        {10, "",
         "ERR: Sprite: sheet ./5/gg05a.sheet.png is 10 x 8 pixels, the script asks for 16 x 8 (1 row of 2 frames of 8 "
         "x 8).\n"},
        {16, map(R"({ "x": 8, "y": 0, "w": 8, "h": 8 }, "rotated": true)"),
         "ERR: Sprite: frame map ./5/gg05a.sheet.json: frame 1 is rotated, which framesmith does not read: export the "
         "sheet without rotated frames.\n"},
        {16, map(R"({ "x": 9, "y": 0, "w": 8, "h": 8 })"),
         "ERR: Sprite: frame map ./5/gg05a.sheet.json: frame 1 (x 9, y 0, 8 x 8) lies outside the 16 x 8 sheet "
         "image.\n"},
        {16, map(R"({ "x": 8, "y": 0 "w": 8, "h": 8 })"),
         "ERR: Sprite: frame map ./5/gg05a.sheet.json:2:33: broken JSON: syntax error while parsing object - "
         "unexpected "
         "string literal; expected '}'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.WriteFile("gg05.txt", script);
        fs::create_directories(dir / "5");
        testing_support::WritePng(dir / "5/gg05a.sheet.png", c.sheetWidth, 8,
                                  std::vector<uint32_t>(c.sheetWidth * 8, 0xFF2040C0));
        if (!c.map.empty())
            dir.WriteFile("5/gg05a.sheet.json", c.map);
        const RunResult run = RunProgram(FRAMESMITH_EXE, {"-g", "5"}, dir.Path());
        // Each message follows the sprite's Idle heading in the output, and the run ends with a
        // nonzero exit code.
        EXPECT_NE(run.out.find(" [Idle\n" + c.message), std::string::npos) << run.out;
        EXPECT_NE(run.exitCode, 0);
        // A stopped sprite leaves no .spr file behind.
        EXPECT_FALSE(fs::exists(dir / "gg05.spr"));
    }
}

} // namespace
