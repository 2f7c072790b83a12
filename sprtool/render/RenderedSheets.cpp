/*
 * Joins the per-frame PNG files a render wrote into one sheet per action, with a row for each
 * facing and a column for each frame. GatherRenderedSheets groups the folder's files by the sheet
 * stem that ParseSheetCellName finds in each name. WriteSheet then checks that the grid is
 * complete, reads every cell through ReadCell, which makes all of them one size, and writes the
 * joined PNG. The single cell files are removed only after every sheet has been written.
 */
#include "sprtool/render/RenderedSheets.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "image/FrameFileLoader.h"
#include "image/FrameSheets.h"
#include "sprtool/CommandLine.h"
#include "sprtool/inspect/FrameFileWriter.h"
#include "sprtool/inspect/SheetGrid.h"

namespace {

namespace fs = std::filesystem;

struct RenderedCell {
    int facing = 0;
    long frame = 0;
    fs::path file;
};

// The cell's pixels as framesmith reads the file.
std::vector<uint32_t> ReadCell(const fs::path& file, uint32_t& width, uint32_t& height)
{
    // The loader is given the same stem with a .tif extension. A load that succeeds but holds no
    // frame means Blender did not write the file. A width or height of 0 takes the first cell's
    // size, and every later cell must match it.
    fs::path asTiff = file;
    asTiff.replace_extension(".tif");
    const FrameFileLoad load = LoadFrameFile(asTiff.c_str());
    if (!load || !load.Value())
        throw CommandFailure(file.string(), load ? "Blender did not write it" : "cannot read it: " + load.Reason());
    const FrameFile& frame = *load.Value();
    if ((width != 0 && frame.width != width) || (height != 0 && frame.height != height))
        throw CommandFailure(file.string(), "its size differs from the action's other frames");
    width = frame.width;
    height = frame.height;
    return {frame.pixels.get(), frame.pixels.get() + std::size_t{frame.width} * frame.height};
}

void WriteSheet(const fs::path& framesDir, const std::string& sheetStem, const std::vector<RenderedCell>& cells)
{
    std::set<int> facings;
    long columns = 0;
    for (const RenderedCell& cell : cells) {
        facings.insert(cell.facing);
        columns = std::max(columns, cell.frame + 1);
    }
    // An action of one set of frames is one row, whatever its facing digit.
    const int rows = facings.size() == 1 ? 1 : *facings.rbegin();
    // A complete grid has exactly rows × columns cells, e.g. 5 facings × 8 frames = 40. A missing
    // or extra frame stops the build before any file is read.
    if (cells.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
        throw CommandFailure((framesDir / sheetStem).string(), "Blender did not render every frame of its action");
    std::vector<std::vector<uint32_t>> pixels(cells.size());
    uint32_t width = 0, height = 0;
    for (const RenderedCell& cell : cells) {
        // A cell's place in the sheet is row-major: (facing − 1) × columns + frame. For a single
        // row, the facing digit is ignored.
        const std::size_t row = rows == 1 ? 0 : static_cast<std::size_t>(cell.facing - 1);
        pixels.at(row * static_cast<std::size_t>(columns) + static_cast<std::size_t>(cell.frame)) =
            ReadCell(cell.file, width, height);
    }
    const fs::path sheet = framesDir / (sheetStem + ".png");
    // The sheet size is checked against framesmith's limit only here, once the cell size is known
    // from the files.
    if (!SheetWithinReadLimits(rows, static_cast<uint32_t>(columns), width, height))
        throw CommandFailure(sheet.string(), "it would be larger than framesmith reads from one file");
    std::vector<const std::vector<uint32_t>*> parts;
    for (const std::vector<uint32_t>& cell : pixels)
        parts.push_back(&cell);
    std::string reason;
    if (!WriteFrameFile(sheet.string(), FrameFileFormat::Png, width * static_cast<uint32_t>(columns),
                        height * static_cast<uint32_t>(rows),
                        AssembleSheet(parts, rows, static_cast<uint32_t>(columns), width, height), reason))
        throw CommandFailure(sheet.string(), "cannot write it: " + reason);
}

} // namespace

// Every .png name must parse as a sheet cell, or the whole gather stops. All sheets are written
// before any cell file is removed, so if one fails the single frames are still there. Errors from
// the removals are not checked.
void GatherRenderedSheets(const fs::path& framesDir)
{
    std::map<std::string, std::vector<RenderedCell>> sheets;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(framesDir, error)) {
        if (entry.path().extension() != ".png")
            continue;
        fs::path asTiff = entry.path();
        asTiff.replace_extension(".tif");
        const std::optional<SheetCellName> cell = ParseSheetCellName(asTiff.c_str());
        if (!cell)
            throw CommandFailure(entry.path().string(), "not a frame file's name");
        sheets[fs::path(cell->sheetStem).filename().string()].push_back(
            {cell->facing, cell->frameNumber, entry.path()});
    }
    if (error)
        throw CommandFailure(framesDir.string(), "cannot list it: " + error.message());
    for (const auto& [sheetStem, cells] : sheets)
        WriteSheet(framesDir, sheetStem, cells);
    for (const auto& [sheetStem, cells] : sheets)
        for (const RenderedCell& cell : cells)
            fs::remove(cell.file, error);
}
