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
#include "sprtool/LoadedSpriteFile.h"
#include "sprtool/PngWriter.h"
#include "sprtool/SpriteCanvas.h"
#include "sprtool/SprtoolCommand.h"

namespace {

const CommandSyntax kSyntax{
    "usage: sprtool sheet FILE.spr OUT.png [--half] [--ground checker|RRGGBB]\n"
    "\n"
    "Draws every frame of the sprite file into one PNG through the sprite\n"
    "library's own drawing: one row per action and drawn direction (all eight\n"
    "for faced sprites, 5-7 mirrored as the game draws them), one column per\n"
    "frame, each frame placed around its hot point. Prints which row is which.\n"
    "\n"
    "  --half     draw the half-size frames\n"
    "  --ground   checker (default: 8-pixel squares #CECFCE and #9C9A9C) or a\n"
    "             colour RRGGBB, drawn in 5:6:5 like the frames\n",
    2,
    {"--half"},
    {"--ground"}};

// Draws as the game draws a unit on the map: alpha edges blended, fully opaque.
constexpr uint16_t kSheetFlags = DRAW_ALPHA_EDGES;
constexpr uint16_t kOpaqueLevel = 32;
constexpr int64_t kMaxSheetPixels = int64_t{1} << 25;

struct SheetRow {
    const GroupAction* action;
    int32_t direction;
    CellGeometry cell;
    int32_t y;
};

std::string DirectionText(const Sprite& sprite, int32_t direction)
{
    if (!IsFaced(sprite))
        return "0 (no facings)";
    std::string text = std::to_string(direction) + " (" + DirectionName(direction);
    if (direction > 4)
        text += ", stored facing " + std::to_string(8 - direction) + " mirrored";
    return text + ")";
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        const bool half = parsed.Has("--half");
        const Ground ground = Ground::Parse(parsed.Value("--ground", "checker"));
        auto file = LoadedSpriteFile::Load(parsed.positionals[0]);

        std::vector<SheetRow> rows;
        int64_t width = 0, height = 0;
        for (const GroupAction& action : file->Actions()) {
            if (action.sprite == nullptr || action.sprite->GetNumFrames() == 0)
                continue;
            const CellGeometry cell = CellFor(*action.sprite, half);
            if (cell.tooLarge)
                throw CommandFailure(file->Path(), "the " + action.name + " hot points lie too far outside the frames to draw");
            const int directions = IsFaced(*action.sprite) ? 8 : 1;
            for (int32_t direction = 0; direction < directions; ++direction) {
                rows.push_back({&action, direction, cell, static_cast<int32_t>(height)});
                height += cell.cellHeight;
                width = std::max<int64_t>(width, int64_t{cell.cellWidth} * action.sprite->GetNumFrames());
            }
        }
        if (rows.empty())
            throw CommandFailure(file->Path(), "holds no frames to draw");
        if (width * height > kMaxSheetPixels)
            throw CommandFailure(file->Path(), "the contact sheet would be too large to draw");

        SpriteCanvas canvas(static_cast<int32_t>(width), static_cast<int32_t>(height));
        canvas.FillGround(ground);
        const double scale = half ? 0.5 : 1.0;
        LibraryMessageCapture capture;
        for (const SheetRow& row : rows) {
            Sprite& sprite = *row.action->sprite;
            for (uint16_t frame = 0; frame < sprite.GetNumFrames(); ++frame) {
                canvas.Target(frame * row.cell.cellWidth, row.y, row.cell.cellWidth, row.cell.cellHeight);
                DrawActionFrame(sprite, frame, row.cell.hotX, row.cell.hotY, row.direction, scale, kOpaqueLevel,
                                kSheetFlags);
            }
        }
        const std::string drawMessages = capture.Finish();
        currentSurface = nullptr;

        AtomicOutput output(parsed.positionals[1]);
        if (!WritePngRgb(output.Stream(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                         canvas.ToRgb8(false)))
            throw CommandFailure(output.Path(), "libpng could not write the image");
        output.Commit();

        std::printf("%s: %lld x %lld pixels, %s frames, ground %s\n", output.Path().c_str(),
                    static_cast<long long>(width), static_cast<long long>(height), half ? "half-size" : "full-size",
                    ground.Describe().c_str());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SheetRow& row = rows[i];
            std::printf("row %zu: y=%d cell=%dx%d hot=%d,%d frames=%d action=%s direction=%s\n", i, row.y,
                        row.cell.cellWidth, row.cell.cellHeight, row.cell.hotX, row.cell.hotY,
                        row.action->sprite->GetNumFrames(), row.action->name.c_str(),
                        DirectionText(*row.action->sprite, row.direction).c_str());
        }
        ReportLibraryWarnings(file->Path(), drawMessages);
        return 0;
    });
}

const SprtoolCommandRegistrar kRegistrar({"sheet", "draw every frame into a PNG contact sheet", Run});

} // namespace
