/*
 * Tests frame sheets: ParseSheetCellName turns a frame file name into a sheet stem, facing, frame
 * number and half flag, and while a ScopedFrameSheets holds a SheetLayout, LoadSheetCell cuts that
 * frame's cell out of the sheet. A plain grid sheet, PNG or TIFF, is cut by position, while a
 * sheet with a .sheet.json map beside it is cut where the map places each frame. Names outside the
 * layout, without a sheet or outside any scope give NotInSheet. SheetsRead reports each sheet once
 * to a checker with its problems and overlaps, and ReadSheetFrameMap and OverlappingSheetCells are
 * also tested on their own.
 */
#include "image/FrameSheets.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/SheetFrameMap.h"
#include "support/PngFixture.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::LoadedImage;
using testing_support::TempDir;
using Status = SheetCellLoad::Status;

// As the cases show, a trailing digit on the stem is the facing and the number after the dot is
// the frame; names that are already sheets, PNG frames, an empty stem and an empty string give no
// cell.
TEST(FrameSheets, FrameNamesNameTheirSheetAndCell)
{
    struct Case {
        const char* frame;
        const char* stem; // empty: no cell
        int facing;
        long frame_number;
        bool half;
    };
    const Case cases[] = {
        {"./5/gu05ma3.6.tif", "./5/gu05ma.sheet", 3, 6, false},
        {"./5/gu05ms1.10.half.tif", "./5/gu05ms.half.sheet", 1, 10, true},
        {"./5/gu05ia4.0.tif", "./5/gu05ia.sheet", 4, 0, false},
        {"./5/gc005a.2.tif", "./5/gc005a.sheet", 0, 2, false},
        {"dir.x/gx05fa.131069.tif", "dir.x/gx05fa.sheet", 0, 131069, false},
        {"./5/gu05ma.sheet.tif", "", 0, 0, false},
        {"./5/gu05ma.half.sheet.tif", "", 0, 0, false},
        {"./5/gg05a.0.png", "", 0, 0, false},
        {"./5/.3.tif", "", 0, 0, false},
        {"", "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::optional<SheetCellName> name = ParseSheetCellName(c.frame);
        // An empty stem in the table stands for "no cell expected".
        ASSERT_EQ(name.has_value(), c.stem[0] != '\0');
        if (!name)
            continue;
        EXPECT_EQ(name->sheetStem, c.stem);
        EXPECT_EQ(name->facing, c.facing);
        EXPECT_EQ(name->frameNumber, c.frame_number);
        EXPECT_EQ(name->half, c.half);
    }
}

// A pixel no other cell of the test has: row, column and place in the cell.
uint32_t CellPixel(int row, int column, uint32_t x, uint32_t y)
{
    // The alpha byte is set, row and column fill bits 16 to 23 and 8 to 15, and the low byte is y
    // * 16 + x, unique while x and y stay below 16; for example, row 1, column 2, x 1, y 3 gives
    // 0xFF010231.
    return 0xFF000000u | static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column) << 8 | (y * 16 + x);
}

// Lays out rows x columns cells in one buffer; GridSheet(5, 2, 3, 5), for example, is 6 pixels
// wide and 25 high.
std::vector<uint32_t> GridSheet(int rows, int columns, uint32_t cellWidth, uint32_t cellHeight)
{
    const uint32_t width = cellWidth * static_cast<uint32_t>(columns);
    std::vector<uint32_t> pixels(width * cellHeight * static_cast<uint32_t>(rows));
    for (uint32_t y = 0; y < cellHeight * static_cast<uint32_t>(rows); ++y) {
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * width + x] = CellPixel(static_cast<int>(y / cellHeight), static_cast<int>(x / cellWidth),
                                              x % cellWidth, y % cellHeight);
    }
    return pixels;
}

// Every pixel is checked against CellPixel, so a cell cut from the wrong place or with an offset
// fails at its first wrong pixel.
void ExpectCell(const SheetCellLoad& cell, int row, int column, uint32_t width, uint32_t height)
{
    ASSERT_EQ(cell.status, Status::Loaded) << cell.reason;
    ASSERT_EQ(cell.width, width);
    ASSERT_EQ(cell.height, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(cell.pixels[y * width + x], CellPixel(row, column, x, y)) << "x " << x << ", y " << y;
    }
}

TEST(FrameSheets, GridCellsFollowTheScriptsLayoutInEitherFormat)
{
    TempDir dir;
    // Facings down, frames across from the first frame number on; the half sheet's cells are half the size.
    testing_support::WritePng(dir / "gu05ma.sheet.png", 3 * 2, 5 * 5, GridSheet(5, 2, 3, 5));
    // The half sheet's cells are 1 x 2, the full 3 x 5 halved and rounded down.
    testing_support::WriteTiffRGBA(dir / "gu05ma.half.sheet.tif", 1 * 2, 2 * 5,
                                   testing_support::PixelBytes(GridSheet(5, 2, 1, 2)));
    // Cells of 3 x 5, frames from 7, two frames, five facings: facing 6, frame 6 or frame 9, and a
    // stem with no sheet, fall outside below.
    const ScopedFrameSheets sheets(SheetLayout{3, 5, 7, 2, 5});
    // Facing f reads sheet row f - 1 and frame n reads column n - 7.
    for (int facing = 1; facing <= 5; ++facing) {
        for (int frame = 7; frame <= 8; ++frame) {
            const std::string name = (dir / ("gu05ma" + std::to_string(facing) + "." + std::to_string(frame))).string();
            SCOPED_TRACE(name);
            SheetCellLoad full = LoadSheetCell((name + ".tif").c_str());
            const LoadedImage ownFull(full.pixels);
            ExpectCell(full, facing - 1, frame - 7, 3, 5);
            SheetCellLoad half = LoadSheetCell((name + ".half.tif").c_str());
            const LoadedImage ownHalf(half.pixels);
            ExpectCell(half, facing - 1, frame - 7, 1, 2);
        }
    }
    const SheetCellLoad named = LoadSheetCell((dir / "gu05ma3.8.tif").c_str());
    const LoadedImage owned(named.pixels);
    // The path names the sheet and a 1-based row and column: facing 3 is row 3, and frame 8, the
    // second frame, is column 2.
    EXPECT_EQ(named.path, (dir / "gu05ma.sheet.png").string() + " (row 3, column 2)");
    // Outside the layout, or without a sheet: as a missing file.
    for (const char* absent : {"gu05ma6.7.tif", "gu05ma1.9.tif", "gu05ma1.6.tif", "gu05aa1.7.tif"})
        EXPECT_EQ(LoadSheetCell((dir / absent).c_str()).status, Status::NotInSheet) << absent;
}

// Before a scope exists the sheet is ignored; with a single-facing layout, facing 4's frame 1 is
// cut from row 0, column 1.
TEST(FrameSheets, OneRowForOneSetOfFramesAndNothingWithoutAScope)
{
    TempDir dir;
    testing_support::WritePng(dir / "gu05ia.sheet.png", 4 * 3, 2, GridSheet(1, 3, 4, 2));
    const std::string frame = (dir / "gu05ia4.1.tif").string();
    EXPECT_EQ(LoadSheetCell(frame.c_str()).status, Status::NotInSheet);
    const ScopedFrameSheets sheets(SheetLayout{4, 2, 0, 3, 1});
    SheetCellLoad cell = LoadSheetCell(frame.c_str());
    const LoadedImage owned(cell.pixels);
    ExpectCell(cell, 0, 1, 4, 2);
}

// The layout asks for 2 x 3 by 1 x 5 = 6 x 5 pixels, so a 7 x 5 sheet is Refused, while a sheet
// that is not an image is Unreadable.
TEST(FrameSheets, ASheetOfAnotherSizeIsRefusedWithBothSizes)
{
    TempDir dir;
    testing_support::WritePng(dir / "gg05a.sheet.png", 7, 5, std::vector<uint32_t>(35, 0xFF0000FFu));
    dir.WriteFile("gg05s.sheet.png", "not an image");
    const ScopedFrameSheets sheets(SheetLayout{3, 5, 0, 2, 1});
    const SheetCellLoad cell = LoadSheetCell((dir / "gg05a.1.tif").c_str());
    EXPECT_EQ(cell.status, Status::Refused);
    EXPECT_EQ(cell.reason, "sheet " + (dir / "gg05a.sheet.png").string() +
                               " is 7 x 5 pixels, the script asks for 6 x 5 (1 row of 2 frames of 3 x 5)");
    const SheetCellLoad unreadable = LoadSheetCell((dir / "gg05s.0.tif").c_str());
    EXPECT_EQ(unreadable.status, Status::Unreadable);
    EXPECT_NE(unreadable.reason, "");
    // Told once a sheet, to a checker, however many cells asked.
    const std::vector<ScopedFrameSheets::SheetRead> read = sheets.SheetsRead();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, (dir / "gg05a.sheet.png").string());
    EXPECT_EQ(read[0].reason, cell.reason);
    EXPECT_EQ(read[1].path, (dir / "gg05s.sheet.png").string());
    EXPECT_FALSE(read[0].usable || read[1].usable);
    EXPECT_TRUE(read[0].refused);
    EXPECT_FALSE(read[1].refused);
    // For a size refusal, the problem names the sheet itself and drops the "sheet <path>" opening
    // of the reason.
    EXPECT_EQ(read[0].problemFile, read[0].path);
    EXPECT_EQ(read[0].problem, "is 7 x 5 pixels, the script asks for 6 x 5 (1 row of 2 frames of 3 x 5)");
}

// A packed sheet: the frames of a 2-facing, 2-frame grid of 3 x 5 cells put
// side by side in another order, the first trimmed to its middle row.
struct PackedSheet {
    std::vector<uint32_t> pixels;
    // Four 3 x 5 cells side by side.
    uint32_t width = 12, height = 5;
};

PackedSheet Packed()
{
    PackedSheet sheet;
    sheet.pixels.assign(sheet.width * sheet.height, 0);
    // Sheet column k holds cell (row, column) of kOrder[k].
    const int order[4][2] = {{1, 1}, {0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        for (uint32_t y = 0; y < 5; ++y) {
            for (uint32_t x = 0; x < 3; ++x)
                sheet.pixels[y * sheet.width + static_cast<uint32_t>(k) * 3 + x] =
                    CellPixel(order[k][0], order[k][1], x, y);
        }
    }
    return sheet;
}

// A trimmed entry keeps only row y 2, 3 x 1, and spriteSourceSize puts it back at y 2 of a 3 x 5
// source; an empty name gives an array element with no key.
std::string FrameEntry(const std::string& name, int x, bool trimmed)
{
    const std::string rect = trimmed ? R"({"x":)" + std::to_string(x) + R"(,"y":2,"w":3,"h":1})"
                                     : R"({"x":)" + std::to_string(x) + R"(,"y":0,"w":3,"h":5})";
    return (name.empty() ? "" : "\"" + name + "\": ") + R"({"frame": )" + rect + R"(, "rotated": false, "trimmed": )" +
           (trimmed ? "true" : "false") + R"(, "spriteSourceSize": )" +
           (trimmed ? R"({"x":0,"y":2,"w":3,"h":1})" : R"({"x":0,"y":0,"w":3,"h":5})") +
           R"(, "sourceSize": {"w":3,"h":5}, "duration": 100})";
}

// As Aseprite writes it: frames in the order given by `at` (sheet columns),
// the frame at sheet column 1 trimmed, with or without facing tags.
std::string Map(bool hash, const char* up, const char* upRight)
{
    // Aseprite numbers frames 0, 1, ...; in the hash form "unit 10" would sort before "unit 2".
    const std::vector<std::pair<std::string, int>> frames = {
        {"unit 2.aseprite", 3}, {"unit 10.aseprite", 0}, {"unit 11.aseprite", 6}, {"unit 12.aseprite", 9}};
    // Order in the map: (0,0) (0,1) (1,0) (1,1) -> sheet columns 1, 3, 2, 0.
    const int sheetColumn[4] = {1, 3, 2, 0};
    // The hash form is an object keyed by frame names; the array form is a list whose entries
    // carry the name as "filename".
    std::string text = hash ? "{ \"frames\": {\n" : "{ \"frames\": [\n";
    for (int i = 0; i < 4; ++i) {
        // Entry i is cell (i / 2, i % 2), at x = sheetColumn[i] * 3; column 1, which holds cell
        // (0, 0) in Packed, is the trimmed one.
        std::string entry =
            FrameEntry(hash ? frames[static_cast<std::size_t>(i)].first : "", sheetColumn[i] * 3, sheetColumn[i] == 1);
        // Position 1 is just after the entry's opening brace.
        if (!hash)
            entry.insert(1, "\"filename\": \"" + frames[static_cast<std::size_t>(i)].first + "\", ");
        text += "  " + entry + (i < 3 ? ",\n" : "\n");
    }
    text += hash ? "},\n" : "],\n";
    text += R"( "meta": { "app": "http://www.aseprite.org/", "version": "1.3.2", "image": "gp05ma.sheet.png",
  "format": "RGBA8888", "size": {"w":12,"h":5}, "scale": "1", "frameTags": [)";
    // The up-right tag covers frames 2 and 3 and is listed before up, so facings cannot be taken
    // from tag order.
    if (up != nullptr)
        text += std::string(R"({"name": ")") + upRight + R"(", "from": 2, "to": 3, "direction": "forward"},
            {"name": ")" +
                up + R"(", "from": 0, "to": 1, "direction": "forward", "color": "#000000ff"})";
    text += R"(], "layers": [{"name": "Layer 1", "opacity": 255, "blendMode": "normal"}], "slices": [] } })";
    return text;
}

TEST(FrameSheets, PackedSheetsPlaceTheirFramesByTheMap)
{
    struct Case {
        const char* what;
        bool hash;
        const char* up;
        const char* up_right;
    };
    const Case cases[] = {
        {"array, untagged", false, nullptr, nullptr},
        {"hash, untagged", true, nullptr, nullptr},
        {"array, tags by number", false, "1", "2"},
        {"hash, tags by name", true, "up", "up-right"},
    };
    const PackedSheet sheet = Packed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testing_support::WritePng(dir / "gp05ma.sheet.png", sheet.width, sheet.height, sheet.pixels);
        dir.WriteFile("gp05ma.sheet.json", Map(c.hash, c.up, c.up_right));
        // Two facings stand for five: the map is read for rows 1 and 2 and leaves 3 to 5 out.
        const ScopedFrameSheets sheets(SheetLayout{3, 5, 0, 2, 5});
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
                const std::string name =
                    (dir / ("gp05ma" + std::to_string(row + 1) + "." + std::to_string(column) + ".tif")).string();
                SheetCellLoad cell = LoadSheetCell(name.c_str());
                const LoadedImage owned(cell.pixels);
                ASSERT_EQ(cell.status, Status::Loaded) << cell.reason;
                for (uint32_t y = 0; y < 5; ++y) {
                    for (uint32_t x = 0; x < 3; ++x) {
                        // The trimmed frame (row 0, column 0) keeps only its middle row; the rest is clear.
                        const bool kept = !(row == 0 && column == 0) || y == 2;
                        EXPECT_EQ(cell.pixels[y * 3 + x], kept ? CellPixel(row, column, x, y) : 0u);
                    }
                }
            }
        }
        // Facing 3 is in the layout but the map places only two facings.
        EXPECT_EQ(LoadSheetCell((dir / "gp05ma3.0.tif").c_str()).status, Status::NotInSheet);
    }
}

TEST(FrameSheets, MapsThatCannotPlaceTheFramesAreRefused)
{
    // Five facings, two frames, cells of 3 x 5, and a sheet of 12 x 5, matching the layout and the
    // sheet image used with Map.
    const SheetMapShape shape{5, 2, 3, 5, 12, 5};
    const std::string good = Map(false, nullptr, nullptr);
    // The EXPECT names a pattern missing from the good map before the replace is attempted.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {replaced("\"rotated\": false", "\"rotated\": true"),
         "frame map m.json: frame 0 (unit 2.aseprite) is rotated, which framesmith does not read: export the sheet "
         "without rotated frames"},
        {replaced(R"({"x":9,"y":0,"w":3,"h":5})", R"({"x":10,"y":0,"w":3,"h":5})"),
         "frame map m.json: frame 1 (unit 10.aseprite) (x 10, y 0, 3 x 5) lies outside the 12 x 5 sheet image"},
        {replaced(R"("sourceSize": {"w":3,"h":5})", R"("sourceSize": {"w":4,"h":5})"),
         "frame map m.json: frame 0 (unit 2.aseprite) is 4 x 5 pixels, the script asks for 3 x 5"},
        {replaced("\"frames\": [\n  {", "\"frames\": [\n  {,"),
         "frame map m.json:2:4: broken JSON: syntax error while parsing object key - unexpected ','; expected "
         "string literal"},
        {"{}", "frame map m.json: it has no \"frames\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const Result<std::vector<SheetCellPlace>> read = ReadSheetFrameMap("m.json", c.text, shape);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Reason(), c.reason);
    }
    // The unchanged map reads, so each failure comes from its one change alone.
    EXPECT_TRUE(ReadSheetFrameMap("m.json", good, shape));
}

TEST(FrameSheets, OverlapsAreFramesSharingPixelsButNotOneRectangle)
{
    // A placed cell at x, y of size w x h; SheetCellPlace{} is a cell left out.
    const auto place = [](uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        return SheetCellPlace{true, x, y, w, h, 0, 0};
    };
    const std::vector<SheetCellPlace> cells = {
        place(0, 0, 4, 4), place(4, 0, 4, 4), // side by side
        place(3, 3, 2, 2),                    // over both
        place(8, 0, 4, 4), place(8, 0, 4, 4), // one frame packed once
        SheetCellPlace{},                     // left out
    };
    // Cells 0 and 1 touch at x 4 but share no pixel; cell 2, over x and y 3 to 4, meets both. The
    // two identical rectangles and the left-out cell are not reported.
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{0, 2}, {1, 2}};
    EXPECT_EQ(OverlappingSheetCells(cells), expected);

    // A checker is told them by cell.
    TempDir dir;
    // The two 3-wide frames at x 0 and x 2 share column 2, yet the sheet stays usable, with the
    // overlap named by 1-based cell.
    testing_support::WritePng(dir / "gg05a.sheet.png", 8, 5, std::vector<uint32_t>(40, 0xFF0000FFu));
    dir.WriteFile("gg05a.sheet.json", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 3, "h": 5}},
        {"frame": {"x": 2, "y": 0, "w": 3, "h": 5}}]})");
    const ScopedFrameSheets sheets(SheetLayout{3, 5, 0, 2, 1});
    const SheetCellLoad cell = LoadSheetCell((dir / "gg05a.0.tif").c_str());
    const LoadedImage owned(cell.pixels);
    const std::vector<ScopedFrameSheets::SheetRead> read = sheets.SheetsRead();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].usable);
    EXPECT_EQ(read[0].mapPath, (dir / "gg05a.sheet.json").string());
    const std::string sheet = (dir / "gg05a.sheet.png").string();
    const std::vector<std::pair<std::string, std::string>> overlaps = {
        {sheet + " (row 1, column 1)", sheet + " (row 1, column 2)"}};
    EXPECT_EQ(read[0].overlaps, overlaps);
}

} // namespace
