#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/Result.h"

// The frame map a paint or packing program writes beside a packed sheet (the
// JSON of Aseprite's --data, in its "array" and "hash" forms, which
// LibreSprite and TexturePacker share): where each frame lies in the sheet
// image, and, through frame tags, which facing it belongs to.

// One cell as the map places it: the rectangle of the sheet it is copied
// from, and where that rectangle sits in the cell (a trimmed frame sits at its
// offset in an otherwise clear cell).
struct SheetCellPlace {
    bool present = false;
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t cellX = 0, cellY = 0;
};

// What the map must fit: `rows` facings of `columns` frames each, every
// frame's untrimmed size cellWidth x cellHeight, in a sheet image of
// sheetWidth x sheetHeight.
struct SheetMapShape {
    int rows;
    int columns;
    uint32_t cellWidth, cellHeight;
    uint32_t sheetWidth, sheetHeight;
};

// The cells row by row (rows x columns entries; a cell the map leaves out is
// not present). Tags named 1 to 5, or up, up-right, right, down-right, down,
// give each facing's frames in order; without them the frames fill the rows
// in order. The reasons name mapPath, broken JSON with its line and column.
Result<std::vector<SheetCellPlace>> ReadSheetFrameMap(const std::string& mapPath, const std::string& text,
                                                      const SheetMapShape& shape);

// The pairs of cells (indexes into cells) whose rectangles in the sheet share
// a pixel: a map that places two frames on one spot is likely broken. Two
// frames of one and the same rectangle are a frame packed once, not an overlap.
std::vector<std::pair<std::size_t, std::size_t>> OverlappingSheetCells(const std::vector<SheetCellPlace>& cells);
