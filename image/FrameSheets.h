#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Sprite sheets: one image per action and kind of file instead of one file per
// frame. A frame, shadow or half-size file that is absent is read from the
// sheet of its action, the frame file's name without facing and frame number
// plus ".sheet" (gu05ma3.6.tif -> gu05ma.sheet.tif, or .png; gu05ma3.6.half.tif
// -> gu05ma.half.sheet.tif). The script's sprite block gives the layout: a row
// per stored facing (one row for one set of frames), a column per frame, each
// cell the frame size it declares (half of it, rounded down, in half-size
// sheets). A frame map NAME.sheet.json beside the sheet places the cells instead.

// Where a frame file's cell is found.
struct SheetCellName {
    std::string sheetStem; // "./5/gu05ma.sheet", "./5/gu05ma.half.sheet"
    int facing = 0;        // the facing number in the name, 1 to 5, or 0 for none
    long frameNumber = 0;  // the file number of the frame
    bool half = false;
};

// The cell a frame file name stands for; nothing for a name that is no frame
// file's (not ending in ".tif" or without a frame number).
std::optional<SheetCellName> ParseSheetCellName(const char* framePath);

// What one sprite block says of its frames.
struct SheetLayout {
    uint16_t cellWidth = 0, cellHeight = 0; // the frame size the script declares
    uint16_t firstFrame = 0;
    uint16_t frames = 0; // the columns
    int rows = 1;        // the stored facings, or 1
};

// While it lives, this thread's frame loads fall back on the sheets of a
// sprite block of this layout. Each sheet is read once and held until the
// scope ends: one sprite's sheets at a time.
class ScopedFrameSheets {
public:
    explicit ScopedFrameSheets(const SheetLayout& layout);
    ~ScopedFrameSheets();
    ScopedFrameSheets(const ScopedFrameSheets&) = delete;
    ScopedFrameSheets& operator=(const ScopedFrameSheets&) = delete;

    // A sheet the scope read or tried to, for a checker to report on once.
    struct SheetRead {
        std::string path;     // the sheet image read
        std::string mapPath;  // its frame map; empty without one
        bool usable = false;  // false: refused or unreadable, for the reason
        bool refused = false; // the sheet or its map does not fit the script
        std::string reason;
        // Refused: the file at fault (the sheet or its map), the spot in it
        // when there is one (a map's broken JSON), and the reason without them.
        std::string problemFile;
        int problemLine = 0, problemColumn = 0;
        std::string problem;
        std::vector<std::pair<std::string, std::string>> overlaps; // cells of the map sharing pixels
    };
    std::vector<SheetRead> SheetsRead() const;

    struct Sheets;

private:
    std::unique_ptr<Sheets> own_;
    Sheets* outer_;
};

struct SheetCellLoad {
    enum class Status {
        NotInSheet, // no scope, no sheet, or a name outside the layout: the frame is missing
        Loaded,     // pixels hold the cell
        Unreadable, // the sheet is there but gives no image; reason says why
        Refused,    // the sheet or its map does not fit the script; reason names it and says why
    };
    Status status = Status::NotInSheet;
    uint32_t* pixels = nullptr; // malloc block owned by the caller when Loaded
    uint16_t width = 0, height = 0;
    std::string path;   // "./5/gu05ma.sheet.png (row 3, column 2)", as messages name the cell
    std::string reason; // Unreadable: as for a frame file; Refused: a phrase naming the sheet or map
};

// The cell of the absent frame file framePath, from the sheets of the active scope.
SheetCellLoad LoadSheetCell(const char* framePath);
