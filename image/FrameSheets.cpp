/*
 * Serves absent frame files from sprite sheets while a ScopedFrameSheets scope is active on the
 * thread. LoadSheetCell parses a frame name into sheet stem, facing and frame number, turns these
 * into a row and column of the scope's SheetLayout, and asks Sheets::Find for the sheet. Find
 * reads it through the frame loader once per stem, checks it against the layout or its JSON frame
 * map, and caches the outcome, failures included. The cell is copied from the cached pixels into a
 * new block. Scopes nest through a thread-local pointer, so they must end in reverse order on the
 * thread that made them.
 */
#include "image/FrameSheets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/FolderListings.h"
#include "common/SafeFiles.h"
#include "image/FrameFileLoader.h"
#include "image/SheetFrameMap.h"

namespace {

// A frame map is a few hundred bytes a frame; anything near this is no map.
constexpr std::size_t kMaxFrameMapBytes = std::size_t{16} << 20;

bool EndsWith(const std::string& text, const char* ending)
{
    const std::size_t length = std::strlen(ending);
    return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The map's text, nothing when there is none; a map that is there but cannot
// be read is a reason.
struct MapText {
    bool present = false;
    std::string text;
    std::string problem;
};

// Tells three outcomes apart: no map (present false), a map read whole (present, no problem), and
// a map that exists but cannot be opened or read, or passes the size limit (present, with a
// problem and possibly partial text).
MapText ReadMapText(const std::string& path)
{
    MapText map;
    if (KnownAbsent(path.c_str()))
        return map;
    const char* refusal = nullptr;
    const int fd = OpenRegularInput(AT_FDCWD, path.c_str(), &refusal);
    if (fd < 0) {
        // A missing file or a missing directory on the way means no map; any other failure, or a
        // refusal from OpenRegularInput, is a map that cannot be read.
        if (refusal == nullptr && (errno == ENOENT || errno == ENOTDIR))
            return map;
        map.present = true;
        map.problem = refusal != nullptr ? refusal : std::strerror(errno);
        return map;
    }
    map.present = true;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            map.problem = std::strerror(errno);
            break;
        }
        if (got == 0)
            break;
        map.text.append(chunk, static_cast<std::size_t>(got));
        if (map.text.size() > kMaxFrameMapBytes) {
            map.problem = "it is larger than " + std::to_string(kMaxFrameMapBytes) + " bytes";
            break;
        }
    }
    close(fd);
    return map;
}

} // namespace

// Works from the end of the name: "./5/gu05ma3.6.tif" loses ".tif", the digits after the last dot
// give frame number 6, the trailing digit 3 gives the facing, and the stem is "./5/gu05ma.sheet";
// with ".half" before ".tif" the stem ends ".half.sheet".
std::optional<SheetCellName> ParseSheetCellName(const char* framePath)
{
    std::string name = framePath != nullptr ? framePath : "";
    if (!EndsWith(name, ".tif"))
        return std::nullopt;
    name.erase(name.size() - 4);
    SheetCellName cell;
    if (EndsWith(name, ".half")) {
        cell.half = true;
        name.erase(name.size() - 5);
    }
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // Refused: no dot, a last dot only in a directory part, nothing after the dot, or more than
    // six characters after it.
    if (dot == std::string::npos || dot < base || dot + 1 == name.size() || name.size() - dot > 7)
        return std::nullopt;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        if (!IsDigit(name[i]))
            return std::nullopt;
    }
    cell.frameNumber = std::strtol(name.c_str() + dot + 1, nullptr, 10);
    name.erase(dot);
    // The facing number follows the action's letters; a name of one set of frames has none or a fixed one.
    if (name.size() > base + 1 && IsDigit(name.back())) {
        cell.facing = name.back() - '0';
        name.pop_back();
    }
    if (name.size() == base)
        return std::nullopt;
    cell.sheetStem = name + (cell.half ? ".half.sheet" : ".sheet");
    return cell;
}

struct FreeSheetPixels {
    void operator()(uint32_t* pixels) const { std::free(pixels); }
};

// One sheet as read for the scope: its pixels (the loader's block, held as
// it is) or why it gives none.
struct LoadedSheet {
    SheetCellLoad::Status status = SheetCellLoad::Status::NotInSheet;
    std::unique_ptr<uint32_t, FreeSheetPixels> pixels;
    uint32_t width = 0, height = 0;
    uint32_t cellWidth = 0, cellHeight = 0;
    std::string path; // the image read
    std::string mapPath;
    std::string reason;
    std::string problemFile, problem; // Refused: the reason told apart as SheetRead tells it
    int problemLine = 0, problemColumn = 0;
    std::vector<SheetCellPlace> places; // from a map; empty for a grid
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;
};

struct ScopedFrameSheets::Sheets {
    SheetLayout layout;
    std::map<std::string, LoadedSheet> sheets;

    const LoadedSheet& Find(const std::string& stem, bool half);
};

namespace {

// The innermost live scope of this thread, or nullptr; each constructor saves the one it replaces
// and each destructor puts it back.
thread_local ScopedFrameSheets::Sheets* activeSheets = nullptr;

std::string SizeText(uint64_t width, uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

// A stem already looked up returns its cached entry, so a failed sheet is not read again and each
// later cell of it gets the same status and reason. References into std::map stay valid as entries
// are added, so callers may hold the returned one.
const LoadedSheet& ScopedFrameSheets::Sheets::Find(const std::string& stem, bool half)
{
    auto found = sheets.find(stem);
    if (found != sheets.end())
        return found->second;
    LoadedSheet& sheet = sheets[stem];
    // A half-size sheet's cells are half the declared size, rounded down: 45 x 31 becomes 22 x 15.
    sheet.cellWidth = half ? layout.cellWidth / 2u : layout.cellWidth;
    sheet.cellHeight = half ? layout.cellHeight / 2u : layout.cellHeight;
    // With no cell size or no frames nothing is read: the entry stays NotInSheet with an empty
    // path, which SheetsRead skips.
    if (sheet.cellWidth == 0 || sheet.cellHeight == 0 || layout.frames == 0)
        return sheet;
    // Through the frame loader, so a sheet is read as a frame file is: .tif
    // before .png, every layout and format, the same size limit.
    const std::string tiffPath = stem + ".tif";
    FrameFileLoad image = LoadFrameFile(tiffPath.c_str());
    sheet.path = FrameFileRead(image);
    if (!image) {
        sheet.status = SheetCellLoad::Status::Unreadable;
        sheet.reason = image.Reason();
        return sheet;
    }
    if (!image.Value())
        return sheet;
    sheet.width = image.Value()->width;
    sheet.height = image.Value()->height;
    // The loader's block passes to the entry without copying; it is freed if the sheet is refused
    // or when the scope ends.
    sheet.pixels.reset(image.Value()->pixels.release());

    // The reason names the file at fault first ("sheet PATH ...", "frame map
    // PATH[:LINE:COLUMN]: ..."); a checker is given the rest by itself.
    const auto refuse = [&](std::string reason, const std::string& file,
                            const std::string& lead) -> const LoadedSheet& {
        sheet.status = SheetCellLoad::Status::Refused;
        sheet.problemFile = file;
        std::string rest = reason.substr(std::min(reason.size(), lead.size() + file.size()));
        int line = 0, column = 0, used = 0;
        // %n is only reached when the ": " after the column matched, so used above 0 proves a full
        // ":LINE:COLUMN: " prefix.
        if (std::sscanf(rest.c_str(), ":%d:%d: %n", &line, &column, &used) == 2 && used > 0) {
            sheet.problemLine = line;
            sheet.problemColumn = column;
            rest.erase(0, static_cast<std::size_t>(used));
        } else if (rest.compare(0, 2, ": ") == 0 || rest.compare(0, 1, " ") == 0) {
            rest.erase(0, rest[0] == ':' ? 2 : 1);
        }
        sheet.problem = rest;
        sheet.reason = std::move(reason);
        sheet.pixels.reset();
        return sheet;
    };
    const std::string mapPath = stem + ".json";
    const MapText map = ReadMapText(mapPath);
    if (map.present) {
        sheet.mapPath = mapPath;
        // A map that exists but cannot be read refuses the sheet; the sheet is not used as a plain
        // grid instead.
        if (!map.problem.empty())
            return refuse("frame map " + mapPath + " cannot be read: " + map.problem, mapPath, "frame map ");
        const SheetMapShape shape{layout.rows,      layout.frames, sheet.cellWidth,
                                  sheet.cellHeight, sheet.width,   sheet.height};
        Result<std::vector<SheetCellPlace>> places = ReadSheetFrameMap(mapPath, map.text, shape);
        if (!places)
            return refuse(places.Reason(), mapPath, "frame map ");
        sheet.places = std::move(places).Value();
        sheet.overlaps = OverlappingSheetCells(sheet.places);
    } else {
        // Without a map the sheet must be the exact grid, sizes taken in 64 bits: cells of 64 x
        // 80, 8 frames and 5 rows need 512 x 400 pixels.
        const uint64_t wantWidth = uint64_t{sheet.cellWidth} * layout.frames;
        const uint64_t wantHeight = uint64_t{sheet.cellHeight} * static_cast<uint64_t>(layout.rows);
        if (sheet.width != wantWidth || sheet.height != wantHeight)
            return refuse("sheet " + sheet.path + " is " + SizeText(sheet.width, sheet.height) +
                              " pixels, the script asks for " + SizeText(wantWidth, wantHeight) + " (" +
                              std::to_string(layout.rows) + (layout.rows == 1 ? " row" : " rows") + " of " +
                              std::to_string(layout.frames) + " frames of " +
                              SizeText(sheet.cellWidth, sheet.cellHeight) + ")",
                          sheet.path, "sheet ");
    }
    sheet.status = SheetCellLoad::Status::Loaded;
    return sheet;
}

ScopedFrameSheets::ScopedFrameSheets(const SheetLayout& layout) : own_(new Sheets{layout, {}}), outer_(activeSheets)
{
    activeSheets = own_.get();
}

ScopedFrameSheets::~ScopedFrameSheets()
{
    activeSheets = outer_;
}

namespace {

// "./5/gu05ma.sheet.png (row 3, column 2)": rows and columns counted from 1, as an artist counts them.
std::string CellLabel(const std::string& sheetPath, std::size_t row, std::size_t column)
{
    return sheetPath + " (row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ")";
}

} // namespace

std::vector<ScopedFrameSheets::SheetRead> ScopedFrameSheets::SheetsRead() const
{
    std::vector<SheetRead> read;
    const std::size_t columns = own_->layout.frames;
    for (const auto& [stem, sheet] : own_->sheets) {
        if (sheet.path.empty())
            continue;
        SheetRead entry;
        entry.path = sheet.path;
        entry.mapPath = sheet.mapPath;
        entry.usable = sheet.status == SheetCellLoad::Status::Loaded;
        entry.refused = sheet.status == SheetCellLoad::Status::Refused;
        entry.reason = sheet.reason;
        entry.problemFile = sheet.problemFile;
        entry.problemLine = sheet.problemLine;
        entry.problemColumn = sheet.problemColumn;
        entry.problem = sheet.problem;
        // Overlap pairs hold cell indexes row * frames + column: with 8 frames, index 11 is row 1,
        // column 3, labelled "(row 2, column 4)".
        for (const auto& [a, b] : sheet.overlaps)
            entry.overlaps.emplace_back(CellLabel(sheet.path, a / columns, a % columns),
                                        CellLabel(sheet.path, b / columns, b % columns));
        read.push_back(std::move(entry));
    }
    return read;
}

SheetCellLoad LoadSheetCell(const char* framePath)
{
    SheetCellLoad cell;
    if (activeSheets == nullptr)
        return cell;
    const std::optional<SheetCellName> name = ParseSheetCellName(framePath);
    if (!name)
        return cell;
    const SheetLayout& layout = activeSheets->layout;
    // A one-row layout ignores the facing; otherwise facing N is row N - 1, so a name without a
    // facing (0) gets row -1 and falls outside the layout before any sheet is read.
    const int row = layout.rows == 1 ? 0 : name->facing - 1;
    // With firstFrame 1, frame file number 6 is column 5.
    const long column = name->frameNumber - layout.firstFrame;
    if (row < 0 || row >= layout.rows || column < 0 || column >= layout.frames)
        return cell;
    const LoadedSheet& sheet = activeSheets->Find(name->sheetStem, name->half);
    cell.status = sheet.status;
    // The label names the cell even when the sheet is not loaded, so messages about an unreadable
    // or refused sheet still point at the cell.
    cell.path = CellLabel(sheet.path, static_cast<std::size_t>(row), static_cast<std::size_t>(column));
    cell.reason = sheet.reason;
    if (sheet.status != SheetCellLoad::Status::Loaded)
        return cell;

    const auto index = static_cast<std::size_t>(row) * layout.frames + static_cast<std::size_t>(column);
    SheetCellPlace place;
    // A grid cell is the whole cell at column * cellWidth, row * cellHeight, placed at the cell's
    // own origin.
    if (sheet.places.empty()) {
        place = SheetCellPlace{true,
                               static_cast<uint32_t>(column) * sheet.cellWidth,
                               static_cast<uint32_t>(row) * sheet.cellHeight,
                               sheet.cellWidth,
                               sheet.cellHeight,
                               0,
                               0};
    } else {
        place = sheet.places[index];
    }
    if (!place.present) {
        cell.status = SheetCellLoad::Status::NotInSheet;
        return cell;
    }
    // Clear where a trimmed frame has no pixels: black at alpha 0, as a frame file's clear pixels are.
    const std::size_t cellPixels = std::size_t{sheet.cellWidth} * sheet.cellHeight;
    auto* pixels = static_cast<uint32_t*>(std::calloc(cellPixels, sizeof(uint32_t)));
    if (pixels == nullptr) {
        cell.status = SheetCellLoad::Status::Unreadable;
        cell.reason = "there is not enough memory for its cell";
        return cell;
    }
    // Copies place.height rows of place.width pixels from (place.x, place.y + y) in the sheet to
    // (place.cellX, place.cellY + y) in the cell; the rest of the cell stays clear.
    for (uint32_t y = 0; y < place.height; ++y) {
        const uint32_t* from = sheet.pixels.get() + std::size_t{place.y + y} * sheet.width + place.x;
        std::memcpy(pixels + std::size_t{place.cellY + y} * sheet.cellWidth + place.cellX, from,
                    std::size_t{place.width} * sizeof(uint32_t));
    }
    cell.pixels = pixels;
    cell.width = static_cast<uint16_t>(sheet.cellWidth);
    cell.height = static_cast<uint16_t>(sheet.cellHeight);
    return cell;
}
