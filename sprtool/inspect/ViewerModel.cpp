/*
 * Builds the JSON the viewer page reads for one sprite file. ViewerOutline first checks the file
 * against the pixel budget, then, for each action that has a sprite with frames, records its hot
 * points and one SizeModel for full size and one for half size. ViewerModel adds to each size a
 * "png" string from StripPicture, which draws every variant in every direction and layer, writes
 * the result as an in-memory PNG and base64-encodes it. ShownVariants is shared by the budget
 * count, SizeModel and StripPicture, so the indices in "stepVariants" always name columns of the
 * strip. ViewerModel walks the actions in the same order and with the same IsShown filter as
 * ViewerOutline, so its running index finds each action's entry.
 */
#include "sprtool/inspect/ViewerModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "group/Anim.h"
#include "sprite/Sprite.h"
#include "sprtool/CommandLine.h"
#include "sprtool/inspect/AnimPlayback.h"
#include "sprtool/inspect/DrawEffect.h"
#include "sprtool/inspect/FramePlacement.h"
#include "sprtool/inspect/PngWriter.h"
#include "sprtool/inspect/PreviewBudget.h"
#include "sprtool/inspect/SpriteCanvas.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/SpriteFileReport.h"

using nlohmann::ordered_json;

namespace {

// As the sheet draws: alpha edges blended, fully opaque.
constexpr uint16_t kOpaqueFlags = DRAW_ALPHA_EDGES;
// The level given to every sheet cell in ShownVariants, paired with kOpaqueFlags.
constexpr uint16_t kOpaqueLevel = 32;

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Written in place: the pictures of a large unit run to megabytes.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t i = 0;
    // Takes whole 3-byte groups only; the 1 or 2 bytes left over are handled below.
    for (; i + 3 <= bytes.size(); i += 3, out += 4) {
        // Packs the three bytes into 24 bits, high byte first; each 6-bit slice, from the top
        // down, picks one digit.
        const uint32_t chunk = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
        out[0] = digits[chunk >> 18 & 63];
        out[1] = digits[chunk >> 12 & 63];
        out[2] = digits[chunk >> 6 & 63];
        out[3] = digits[chunk & 63];
    }
    // The missing bytes of the last group count as zero. One byte left writes 2 digits and two
    // bytes write 3; the '=' from the fill stay after them.
    if (i < bytes.size()) {
        const uint32_t chunk = uint32_t{in[i]} << 16 | (i + 1 < bytes.size() ? uint32_t{in[i + 1]} << 8 : 0);
        out[0] = digits[chunk >> 18 & 63];
        out[1] = digits[chunk >> 12 & 63];
        if (i + 1 < bytes.size())
            out[2] = digits[chunk >> 6 & 63];
    }
    return text;
}

std::string PngBytes(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // POSIX open_memstream writes into a malloc'd buffer that grows as needed. The buffer and size
    // are only final after fclose.
    FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        throw CommandFailure(path, "out of memory for the page's images");
    const bool written = WritePngRgbaQuickly(stream, width, height, rgba);
    std::fclose(stream);
    // Copies the bytes and frees the buffer before checking the write, so the buffer is freed on
    // failure too.
    std::string bytes(buffer, size);
    std::free(buffer);
    if (!written)
        throw CommandFailure(path, "libpng could not write the page's images");
    return bytes;
}

ordered_json Cell(const CellGeometry& cell)
{
    // A cell's size and the hot point's place inside it, as the page lays cells out.
    return ordered_json{
        {"width", cell.cellWidth}, {"height", cell.cellHeight}, {"hotX", cell.hotX}, {"hotY", cell.hotY}};
}

// One shown picture of an action: a frame at a draw level.
struct Variant {
    // Index into the sprite's frames; ShownFrame has already turned an out-of-range index into 0.
    uint16_t frame;
    uint16_t level;
    // Part of equality, so the same frame and level with other flags is a separate variant.
    uint16_t flags;
    bool operator==(const Variant& other) const = default;
};

uint16_t ShownFrame(const Sprite& sprite, uint16_t frame)
{
    // A step that names a frame the sprite lacks shows frame 0; with 4 frames, frame 6 becomes 0.
    return frame < sprite.GetNumFrames() ? frame : 0;
}

// The pictures of an action: the sheet's cells first (every frame, opaque),
// then what translucent steps add; stepVariants gets each step's picture.
std::vector<Variant> ShownVariants(const GroupAction& action, ordered_json& stepVariants)
{
    const Sprite& sprite = *action.sprite;
    std::vector<Variant> variants;
    // One opaque variant per frame, in order, so variant index equals frame index for these.
    for (uint16_t frame = 0; frame < sprite.GetNumFrames(); ++frame)
        variants.push_back({frame, kOpaqueLevel, kOpaqueFlags});
    stepVariants = ordered_json::array();
    // Without an animation no step is added and stepVariants stays an empty array.
    for (uint32_t step = 0; action.anim != nullptr && step < action.anim->numFrames; ++step) {
        uint16_t level = 0, flags = 0;
        // StepDrawing fills level and flags for this step.
        StepDrawing(*action.anim, step, level, flags);
        const Variant variant{ShownFrame(sprite, action.anim->FrameAt(step)), level, flags};
        // Linear search for an equal variant. With 3 frames, a step drawing frame 1 opaque with
        // the same flags reuses index 1, while frame 1 at another level is appended as index 3.
        auto found = std::find(variants.begin(), variants.end(), variant);
        if (found == variants.end())
            found = variants.insert(variants.end(), variant);
        stepVariants.push_back(found - variants.begin());
    }
    return variants;
}

int LayersOf(const Sprite& sprite)
{
    // Sprites of type 2 take two layers in the strip; every other type takes one.
    return sprite.GetSpriteType() == 2 ? 2 : 1;
}

// The pixels of every picture of the file, each drawn several times over to
// find its effects: counted before any is drawn.
uint64_t PicturePixels(const AnySpriteFile& file)
{
    uint64_t pixels = 0;
    for (const GroupAction& action : file.Actions()) {
        // The same filter as IsShown, so only pictures that are drawn later are counted.
        if (action.sprite == nullptr || action.sprite->GetNumFrames() == 0)
            continue;
        ordered_json steps;
        const uint64_t variants = ShownVariants(action, steps).size();
        // The strip's rows: 8 directions for a faced sprite, else 1, times the layers.
        const uint64_t cellsHigh = (IsFaced(*action.sprite) ? 8 : 1) * LayersOf(*action.sprite);
        for (bool half : {false, true}) {
            const CellGeometry cell = CellFor(*action.sprite, half);
            // Both sizes count. For example, a faced one-layer action with a 64x48 cell and 5
            // variants adds 64*48*5*8 = 122880 pixels at that size; uint64 keeps the products from
            // overflowing.
            pixels += uint64_t(cell.cellWidth) * uint64_t(cell.cellHeight) * variants * cellsHigh;
        }
    }
    return pixels;
}

ordered_json SizeModel(const AnySpriteFile& file, const GroupAction& action, bool half, int32_t sheetRowY)
{
    Sprite& sprite = *action.sprite;
    const int directions = IsFaced(sprite) ? 8 : 1;
    const CellGeometry cell = CellFor(sprite, half);
    // The cell CellFor gives when the animation is passed as well, next to the plain sheet cell.
    // If either one reports tooLarge, the whole file fails.
    const CellGeometry animCell = CellFor(sprite, half, action.anim);
    if (cell.tooLarge || animCell.tooLarge)
        throw CommandFailure(
            file.Path(), "the " + action.name + " hot points or move deltas lie too far outside the frames to draw");

    ordered_json stepVariants;
    const std::vector<Variant> variants = ShownVariants(action, stepVariants);
    ordered_json bounds = ordered_json::array(), missing = ordered_json::array(), rowY = ordered_json::array();
    for (int direction = 0; direction < directions; ++direction) {
        // The frame rectangle for this direction, placed by the sheet cell's hot point.
        const FrameRect rect = DrawnFrameRect(sprite, direction, half, cell.hotX, cell.hotY);
        bounds.push_back({rect.x, rect.y, rect.width, rect.height});
        // Each direction's row starts one cell height below the last. With sheetRowY 96 and cell
        // height 48, the rows are 96, 144, 192 and so on.
        rowY.push_back(sheetRowY + direction * cell.cellHeight);
        ordered_json missingFrames = ordered_json::array();
        // One flag per frame and direction; the page marks these as missing frames.
        for (uint16_t frame = 0; frame < sprite.GetNumFrames(); ++frame)
            missingFrames.push_back(IsFrameMissing(sprite, direction, frame, half));
        missing.push_back(missingFrames);
    }
    ordered_json variantList = ordered_json::array();
    for (const Variant& variant : variants)
        variantList.push_back({variant.frame, variant.level});
    ordered_json deltas = ordered_json::array();
    for (uint32_t step = 0; action.anim != nullptr && step < action.anim->numFrames; ++step) {
        // Each step's move delta, scaled for the half size when half is set.
        const POINT delta = ScaledDelta(*action.anim, step, half);
        deltas.push_back({delta.x, delta.y});
    }
    return ordered_json{{"cell", Cell(cell)},
                        {"animCell", Cell(animCell)},
                        {"sheetRowY", rowY},
                        {"bounds", bounds},
                        {"missing", missing},
                        {"variants", variantList},
                        {"stepVariants", stepVariants},
                        {"stepDeltas", deltas},
                        {"layers", LayersOf(sprite)}};
}

// The strip of an action's pictures at one size, every variant across and
// every direction (and layer) down, as a base64 PNG of draw effects.
std::string StripPicture(const AnySpriteFile& file, const GroupAction& action, bool half)
{
    Sprite& sprite = *action.sprite;
    const int directions = IsFaced(sprite) ? 8 : 1;
    const CellGeometry cell = CellFor(sprite, half);
    ordered_json stepVariants;
    const std::vector<Variant> variants = ShownVariants(action, stepVariants);
    const int layers = LayersOf(sprite);
    // Width is one cell per variant and height is one cell per direction and layer. int64 keeps
    // the products from overflowing before the size_t conversion.
    const int64_t stripWidth = int64_t{cell.cellWidth} * static_cast<int64_t>(variants.size());
    const int64_t stripHeight = int64_t{cell.cellHeight} * directions * layers;
    // Zero-filled, so any part no layer writes stays zero.
    std::vector<uint8_t> strip(static_cast<std::size_t>(stripWidth * stripHeight) * 4, 0);
    for (int direction = 0; direction < directions; ++direction) {
        for (std::size_t v = 0; v < variants.size(); ++v) {
            // One probe per direction and variant. It returns the pixel effects of each layer at
            // this variant's level and flags.
            const auto effects =
                ProbeActionFrame(sprite, variants[v].frame, cell.hotX, cell.hotY, direction, half, cell.cellWidth,
                                 cell.cellHeight, variants[v].level, variants[v].flags);
            // Loops over the layers the probe returns. The copy below reads cellWidth*4 bytes per
            // row, so each layer's effects must fill cellWidth by cellHeight pixels at four bytes
            // each.
            for (int layer = 0; layer < static_cast<int>(effects.size()); ++layer) {
                std::vector<uint8_t> rgba;
                for (const PixelEffect& effect : effects[layer])
                    AppendEffectRgba(effect, rgba);
                // Layers stack as whole blocks of directions. With cell height 48 and 8
                // directions, layer 1, direction 2 starts at 48*(8+2) = 480.
                const int64_t top = int64_t{cell.cellHeight} * (layer * directions + direction);
                // Copies one cell row at a time into column v of the strip.
                for (int32_t y = 0; y < cell.cellHeight; ++y)
                    std::copy_n(&rgba[static_cast<std::size_t>(y) * cell.cellWidth * 4], cell.cellWidth * 4,
                                &strip[static_cast<std::size_t>(
                                    ((top + y) * stripWidth + int64_t{cell.cellWidth} * static_cast<int64_t>(v)) * 4)]);
            }
        }
    }
    // The same width and height the page gets from "cell" times the variant and row counts.
    return Base64(PngBytes(file.Path(), static_cast<uint32_t>(stripWidth), static_cast<uint32_t>(stripHeight), strip));
}

bool IsShown(const GroupAction& action)
{
    // The filter PicturePixels, ViewerOutline, ViewerModel and ViewerActionPicture all share.
    return action.sprite != nullptr && action.sprite->GetNumFrames() != 0;
}

ordered_json AnimModel(const GroupAction& action)
{
    // Becomes JSON null on the page when there is no animation or it has no steps.
    if (action.anim == nullptr || action.anim->numFrames == 0)
        return nullptr;
    Anim& anim = *action.anim;
    ordered_json steps = ordered_json::array();
    for (uint32_t step = 0; step < anim.numFrames; ++step)
        steps.push_back(ShownFrame(*action.sprite, anim.FrameAt(step)));
    // PlayOnePass gives the frames one pass shows, with their durations, and whether the animation
    // loops.
    const Playback playback = PlayOnePass(anim);
    ordered_json pass = ordered_json::array();
    for (const PlaybackFrame& shown : playback.frames)
        pass.push_back({shown.step % anim.numFrames, shown.durationMs}); // the step FrameAt shows
    return ordered_json{{"type", anim.type}, {"loops", playback.loops}, {"stepFrames", steps}, {"pass", pass}};
}

} // namespace

ordered_json ViewerOutline(const AnySpriteFile& file, const std::string& name)
{
    ordered_json actions = ordered_json::array();
    // Runs before anything is drawn, so a file over the budget fails without any work on its
    // pictures.
    RequirePreviewWithinBudget(file.Path(), "the viewer page's pictures of it", PicturePixels(file), kMaxViewerPixels);
    // One running y per size, index 0 for full size and 1 for half, carried from one shown action
    // to the next.
    int32_t sheetY[2] = {0, 0};
    for (const GroupAction& action : file.Actions()) {
        if (!IsShown(action))
            continue;
        Sprite& sprite = *action.sprite;
        const int directions = IsFaced(sprite) ? 8 : 1;
        ordered_json hotPoints = ordered_json::array();
        for (int direction = 0; direction < directions; ++direction) {
            const POINT hot = HotPointFor(sprite, direction);
            hotPoints.push_back({hot.x, hot.y});
        }
        ordered_json sizes = ordered_json::array();
        for (int half = 0; half < 2; ++half) {
            sizes.push_back(SizeModel(file, action, half != 0, sheetY[half]));
            // Moves the next action below this one. A faced action with a 48-high cell moves that
            // size's y by 384.
            sheetY[half] += sizes.back()["cell"]["height"].get<int32_t>() * directions;
        }
        actions.push_back(ordered_json{{"name", action.name},
                                       {"index", action.index},
                                       {"spriteType", sprite.GetSpriteType()},
                                       {"faced", IsFaced(sprite)},
                                       {"frames", sprite.GetNumFrames()},
                                       {"width", sprite.GetWidth()},
                                       {"height", sprite.GetHeight()},
                                       {"hotPoints", hotPoints},
                                       {"anim", AnimModel(action)},
                                       {"sizes", sizes}});
    }
    // The "info" value is the SpriteFileReport of the whole file.
    return ordered_json{
        {"name", name}, {"kind", file.KindName()}, {"actions", actions}, {"info", SpriteFileReport(file)}};
}

ordered_json ViewerModel(const AnySpriteFile& file, const std::string& name)
{
    ordered_json model = ViewerOutline(file, name);
    std::size_t at = 0;
    for (const GroupAction& action : file.Actions()) {
        if (!IsShown(action))
            continue;
        // at counts only shown actions, in file order, so it matches the index of this action's
        // entry in ViewerOutline.
        ordered_json& sizes = model["actions"][at++]["sizes"];
        for (int half = 0; half < 2; ++half)
            sizes[half]["png"] = StripPicture(file, action, half != 0);
    }
    return model;
}

std::optional<std::string> ViewerActionPicture(const AnySpriteFile& file, const std::string& actionName, bool half)
{
    for (const GroupAction& action : file.Actions()) {
        // The first shown action with that name wins.
        if (IsShown(action) && action.name == actionName)
            return StripPicture(file, action, half);
    }
    return std::nullopt;
}
