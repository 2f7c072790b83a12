/*
 * Checks and builds the sheet that framesmith reads: cells in a grid, each cell's rows copied into
 * place. SheetWithinReadLimits widens to 64 bits before multiplying, so large counts cannot wrap.
 * It caps each side at 65535 and then applies the frame budget.
 */
#include "sprtool/inspect/SheetGrid.h"

#include <algorithm>
#include <cstddef>

#include "common/InputBudget.h"

bool SheetWithinReadLimits(int rows, uint32_t columns, uint32_t width, uint32_t height)
{
    const uint64_t sheetWidth = uint64_t{width} * columns;
    const uint64_t sheetHeight = uint64_t{height} * static_cast<uint64_t>(rows);
    return sheetWidth <= 65535 && sheetHeight <= 65535 && FrameWithinBudget(sheetWidth, sheetHeight);
}

std::vector<uint32_t> AssembleSheet(const std::vector<const std::vector<uint32_t>*>& cells, int rows, uint32_t columns,
                                    uint32_t width, uint32_t height)
{
    const std::size_t sheetWidth = std::size_t{width} * columns;
    // Every pixel is overwritten by some cell, so the zero start never shows.
    std::vector<uint32_t> pixels(sheetWidth * height * static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            // Precondition: cells has rows × columns non-null entries, each holding at least width
            // × height pixels.
            const std::vector<uint32_t>& cell = *cells[static_cast<std::size_t>(row) * columns + column];
            for (uint32_t y = 0; y < height; ++y)
                std::copy_n(cell.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width), width,
                            pixels.begin() +
                                static_cast<std::ptrdiff_t>((static_cast<std::size_t>(row) * height + y) * sheetWidth +
                                                            std::size_t{column} * width));
        }
    }
    return pixels;
}
