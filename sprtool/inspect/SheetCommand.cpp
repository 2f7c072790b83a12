// sprtool sheet: a contact sheet of every frame of every action and direction.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "render/Surface.h"
#include "sprite/Sprite.h"
#include "sprtool/AtomicOutput.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/inspect/DrawEffect.h"
#include "sprtool/inspect/FramePlacement.h"
#include "sprtool/inspect/PngWriter.h"
#include "sprtool/inspect/PreviewBudget.h"
#include "sprtool/inspect/SpriteCanvas.h"
#include "sprtool/inspect/SpriteFileActions.h"

namespace {

// Two positionals (sprite file, PNG), two plain flags, and two options that take a value.
const CommandSyntax kSyntax{
    "usage: sprtool sheet FILE.spr OUT.png [--half] [--ground checker|RRGGBB|none]\n"
    "                     [--zoom N] [--border]\n"
    "\n"
    "Draws every frame of the sprite file into one PNG through the sprite\n"
    "library's own drawing: one row per action and drawn direction (all eight\n"
    "for faced sprites, 5-7 mirrored as the game draws them), one column per\n"
    "frame, each frame placed around its hot point. Prints which row is which.\n"
    "A frame the file lacks is drawn as red diagonal hatching over its place.\n"
    "\n"
    "  --half     draw the half-size frames\n"
    "  --ground   checker (default: 8-pixel squares #CECFCE and #9C9A9C), a\n"
    "             colour RRGGBB, drawn in 5:6:5 like the frames, or none (a\n"
    "             transparent PNG)\n"
    "  --zoom N   every pixel N x N (1 to 8; the layout is printed zoomed)\n"
    "  --border   a 1-pixel cyan outline around each frame's rectangle\n",
    2,
    {"--half", "--border"},
    {"--ground", "--zoom"}};

// Draws as the game draws a unit on the map: alpha edges blended, fully opaque.
constexpr uint16_t kSheetFlags = DRAW_ALPHA_EDGES;
// Passed as the level argument to both DrawActionFrame and ProbeActionFrame, so both drawing paths
// use the same level.
constexpr uint16_t kOpaqueLevel = 32;
// ParseZoom reads a single digit, so this cap must stay at 9 or below.
constexpr int kMaxZoom = 8;
// Bytes are red, green, blue, as SheetImage::Paint copies them.
constexpr uint8_t kMissingMark[3] = {255, 0, 0};
constexpr uint8_t kBorder[3] = {0, 255, 255};

// One sheet row, for one action and one drawn direction. All directions of an action share its
// cell, and y is the row's top on the unzoomed sheet.
struct SheetRow {
    const GroupAction* action;
    int32_t direction;
    CellGeometry cell;
    int32_t y;
};

// Example: direction 6 of a faced sprite reads "6 (left, stored facing 2 mirrored)".
std::string DirectionText(const Sprite& sprite, int32_t direction)
{
    if (!IsFaced(sprite))
        return "0 (no facings)";
    std::string text = std::to_string(direction) + " (" + DirectionName(direction);
    if (direction > 4)
        text += ", stored facing " + std::to_string(8 - direction) + " mirrored";
    return text + ")";
}

int ParseZoom(const std::string& text)
{
    // Accepts exactly one character from '1' to '8', so "0", "9", "10" and "" are all usage
    // errors.
    if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxZoom)
        throw UsageError("--zoom takes a number from 1 to " + std::to_string(kMaxZoom) + ", not \"" + text + "\"");
    return text[0] - '0';
}

// An image of 3 or 4 bytes per pixel that the decorations are painted on.
struct SheetImage {
    int32_t width;
    int32_t height;
    int channels;
    std::vector<uint8_t> bytes;

    void Paint(int32_t x, int32_t y, const uint8_t (&rgb)[3])
    {
        // Pixels outside the image are skipped silently, so an outline at the sheet's edge is cut
        // off rather than wrapping.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* pixel = &bytes[(static_cast<std::size_t>(y) * width + x) * channels];
        std::copy(rgb, rgb + 3, pixel);
        // The mark is made opaque so it shows on a transparent sheet.
        if (channels == 4)
            pixel[3] = 255;
    }

    // Nearest-neighbour enlargement: with zoom 3, output pixel (5, 7) copies source pixel (1, 2).
    SheetImage Zoomed(int zoom) const
    {
        SheetImage out{width * zoom, height * zoom, channels, {}};
        out.bytes.resize(static_cast<std::size_t>(out.width) * out.height * channels);
        for (int32_t y = 0; y < out.height; ++y) {
            for (int32_t x = 0; x < out.width; ++x) {
                const uint8_t* from = &bytes[(static_cast<std::size_t>(y / zoom) * width + x / zoom) * channels];
                std::copy(from, from + channels, &out.bytes[(static_cast<std::size_t>(y) * out.width + x) * channels]);
            }
        }
        return out;
    }
};

// Red hatching over the rectangle where a missing frame would be, one pixel
// in four along diagonals counted from the cell's corner.
void MarkMissing(SheetImage& image, int32_t cellX, int32_t cellY, const CellGeometry& cell, const FrameRect& rect)
{
    // Rect coordinates are relative to the cell, and clamping to the cell keeps the hatching out
    // of the neighbouring cells. Pixels where x + y is 0, 4, 8 and so on are painted, which forms
    // the diagonals.
    for (int32_t y = std::max(0, rect.y); y < std::min(cell.cellHeight, rect.y + rect.height); ++y) {
        for (int32_t x = std::max(0, rect.x); x < std::min(cell.cellWidth, rect.x + rect.width); ++x) {
            if ((x + y) % 4 == 0)
                image.Paint(cellX + x, cellY + y, kMissingMark);
        }
    }
}

// A 1-pixel outline just outside the frame's rectangle (the cell's margin holds it).
void DrawBorder(SheetImage& image, int32_t cellX, int32_t cellY, const FrameRect& rect)
{
    // The rect's right end (x + width) is already one past its last column. Example: with rect.x =
    // 2 and width 10, the outline runs from cellX + 1 to cellX + 12.
    const int32_t left = cellX + rect.x - 1, right = cellX + rect.x + rect.width;
    const int32_t top = cellY + rect.y - 1, bottom = cellY + rect.y + rect.height;
    for (int32_t x = left; x <= right; ++x) {
        image.Paint(x, top, kBorder);
        image.Paint(x, bottom, kBorder);
    }
    for (int32_t y = top; y <= bottom; ++y) {
        image.Paint(left, y, kBorder);
        image.Paint(right, y, kBorder);
    }
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        const bool half = parsed.Has("--half");
        // "none" becomes checker only so that Ground::Parse accepts it. The canvas it fills goes
        // unused on a transparent sheet.
        const std::string groundName = parsed.Value("--ground", "checker");
        const bool transparent = groundName == "none";
        const Ground ground = Ground::Parse(transparent ? "checker" : groundName);
        const int zoom = ParseZoom(parsed.Value("--zoom", "1"));
        // The output name is checked before the sprite file is loaded, so a wrong suffix fails
        // without reading anything.
        RequireOutputSuffix(parsed.positionals[1], ".png");
        auto file = LoadSpriteFile(parsed.positionals[0]);

        std::vector<SheetRow> rows;
        int64_t width = 0, height = 0;
        for (const GroupAction& action : file->Actions()) {
            if (action.sprite == nullptr || action.sprite->GetNumFrames() == 0)
                continue;
            const CellGeometry cell = CellFor(*action.sprite, half);
            if (cell.tooLarge)
                throw CommandFailure(file->Path(),
                                     "the " + action.name + " hot points lie too far outside the frames to draw");
            // Faced sprites get eight rows, one per drawn direction; all others get one.
            const int directions = IsFaced(*action.sprite) ? 8 : 1;
            for (int32_t direction = 0; direction < directions; ++direction) {
                // Rows point into file->Actions(), so file must outlive rows; both live to the end
                // of this lambda.
                rows.push_back({&action, direction, cell, static_cast<int32_t>(height)});
                height += cell.cellHeight;
                // Sizes are summed in 64 bits so that the budget check below sees the true size
                // before anything is cast to int32_t. The width is set by the action with the
                // widest cell times its frame count.
                width = std::max<int64_t>(width, int64_t{cell.cellWidth} * action.sprite->GetNumFrames());
            }
        }
        if (rows.empty())
            throw CommandFailure(file->Path(), "holds no frames to draw");
        // Zoom scales both sides, so the pixel count grows by zoom squared: 400 x 300 at zoom 2 is
        // 480000.
        RequirePreviewWithinBudget(file->Path(), "the contact sheet", uint64_t(width * height * zoom * zoom));

        SpriteCanvas canvas(static_cast<int32_t>(width), static_cast<int32_t>(height));
        canvas.FillGround(ground);
        const double scale = half ? 0.5 : 1.0;
        // A transparent sheet starts as all zero bytes, that is, fully transparent. A grounded
        // sheet takes its bytes from the canvas after drawing.
        SheetImage image{static_cast<int32_t>(width), static_cast<int32_t>(height), transparent ? 4 : 3, {}};
        if (transparent)
            image.bytes.assign(static_cast<std::size_t>(width) * height * 4, 0);
        // Library messages produced while drawing are collected here and reported only after the
        // PNG is written.
        LibraryMessageCapture capture;
        for (const SheetRow& row : rows) {
            Sprite& sprite = *row.action->sprite;
            for (uint16_t frame = 0; frame < sprite.GetNumFrames(); ++frame) {
                const int32_t cellX = frame * row.cell.cellWidth;
                if (transparent) {
                    // The frame is probed into one or two layers, each holding one entry per cell
                    // pixel. The second layer, when present, goes with the first into each RGBA
                    // pixel, and the cell is then copied row by row to its place in the sheet.
                    const auto layers =
                        ProbeActionFrame(sprite, frame, row.cell.hotX, row.cell.hotY, row.direction, half,
                                         row.cell.cellWidth, row.cell.cellHeight, kOpaqueLevel, kSheetFlags);
                    std::vector<uint8_t> rgba;
                    for (std::size_t i = 0; i < layers[0].size(); ++i)
                        AppendTransparentRgba(layers[0][i], layers.size() > 1 ? &layers[1][i] : nullptr, rgba);
                    for (int32_t y = 0; y < row.cell.cellHeight; ++y)
                        std::copy_n(&rgba[static_cast<std::size_t>(y) * row.cell.cellWidth * 4], row.cell.cellWidth * 4,
                                    &image.bytes[((static_cast<std::size_t>(row.y) + y) * width + cellX) * 4]);
                } else {
                    // The target is a tile of the canvas at this cell, and the frame is placed
                    // around the cell's hot point.
                    DrawActionFrame(canvas.Target(cellX, row.y, row.cell.cellWidth, row.cell.cellHeight), sprite, frame,
                                    row.cell.hotX, row.cell.hotY, row.direction, scale, kOpaqueLevel, kSheetFlags);
                }
            }
        }
        const std::string drawMessages = capture.Finish();
        if (!transparent)
            image.bytes = canvas.ToRgb8(false);
        // The hatching and outlines are painted after all frames and before zooming, so they lie
        // over frame pixels and scale with them.
        for (const SheetRow& row : rows) {
            Sprite& sprite = *row.action->sprite;
            // The rect depends only on the sprite, direction, size and the cell's hot point, so
            // one rect serves every frame of the row.
            const FrameRect rect = DrawnFrameRect(sprite, row.direction, half, row.cell.hotX, row.cell.hotY);
            for (uint16_t frame = 0; frame < sprite.GetNumFrames(); ++frame) {
                const int32_t cellX = frame * row.cell.cellWidth;
                if (IsFrameMissing(sprite, row.direction, frame, half))
                    MarkMissing(image, cellX, row.y, row.cell, rect);
                if (parsed.Has("--border"))
                    DrawBorder(image, cellX, row.y, rect);
            }
        }
        if (zoom > 1)
            image = image.Zoomed(zoom);

        // Commit runs only after libpng reports success; a throw before it skips the commit.
        AtomicOutput output(parsed.positionals[1]);
        const bool written = transparent ? WritePngRgba(output.Stream(), static_cast<uint32_t>(image.width),
                                                        static_cast<uint32_t>(image.height), image.bytes)
                                         : WritePngRgb(output.Stream(), static_cast<uint32_t>(image.width),
                                                       static_cast<uint32_t>(image.height), image.bytes);
        if (!written)
            throw CommandFailure(output.Path(), "libpng could not write the image");
        output.Commit();

        // The layout is printed in zoomed coordinates, to match the written image.
        std::printf("%s: %d x %d pixels, %s frames, ground %s%s\n", output.Path().c_str(), image.width, image.height,
                    half ? "half-size" : "full-size", transparent ? "none" : ground.Describe().c_str(),
                    zoom > 1 ? (", zoom " + std::to_string(zoom)).c_str() : "");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SheetRow& row = rows[i];
            std::printf("row %zu: y=%d cell=%dx%d hot=%d,%d frames=%d action=%s direction=%s\n", i, row.y * zoom,
                        row.cell.cellWidth * zoom, row.cell.cellHeight * zoom, row.cell.hotX * zoom,
                        row.cell.hotY * zoom, row.action->sprite->GetNumFrames(), row.action->name.c_str(),
                        DirectionText(*row.action->sprite, row.direction).c_str());
        }
        // Warnings come last, after the file is committed and the layout is printed.
        ReportLibraryWarnings(file->Path(), drawMessages);
        return 0;
    });
}

const SprtoolCommandRegistrar kRegistrar({"sheet", "draw every frame into a PNG contact sheet", Run});

} // namespace
