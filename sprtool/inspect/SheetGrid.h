#pragma once

#include <cstdint>
#include <vector>

// A sheet as framesmith reads one (image/FrameSheets.h): a row per stored
// facing, a column per frame, each cell width x height pixels.

// Whether framesmith reads a sheet of this many cells from one file: within a
// frame file's sizes.
bool SheetWithinReadLimits(int rows, uint32_t columns, uint32_t width, uint32_t height);

// The sheet of rows x columns cells, cells[row * columns + column], each
// width * height source pixels, top row first.
std::vector<uint32_t> AssembleSheet(const std::vector<const std::vector<uint32_t>*>& cells, int rows, uint32_t columns,
                                    uint32_t width, uint32_t height);
