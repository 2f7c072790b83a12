/*
 * A 5:6:5 canvas that the sprite library draws into, its ground (a checker or one colour), and the
 * cell geometry used to lay frames out. FillGround paints the ground before drawing, Target hands
 * the library a tile of the canvas, and ToRgb8 expands the result to 8-bit bytes afterwards.
 * CellFor sizes a cell so that every drawn direction's frame, plus an animation's movement deltas,
 * fits around one hot point with a margin.
 */
#include "sprtool/inspect/SpriteCanvas.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "group/Anim.h"
#include "sprite/FacedSprite.h"
#include "sprite/Sprite.h"
#include "sprtool/CommandLine.h"
#include "sprtool/inspect/SpriteFileActions.h"

namespace {

// Room on every side beyond the farthest frame edge, enough for an outline one pixel outside a
// frame.
constexpr int32_t kMargin = 2;
// CellFor reports tooLarge when either side would exceed this.
constexpr int64_t kMaxCellSide = 8192;

uint16_t To565(unsigned red, unsigned green, unsigned blue)
{
    // Keeps the top 5, 6 and 5 bits: FF8040 becomes 0xF800 | 0x400 | 0x08 = 0xFC08.
    return static_cast<uint16_t>((red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3);
}

} // namespace

Ground Ground::Parse(const std::string& text)
{
    Ground ground;
    if (text == "checker")
        return ground;
    // Exactly six hex digits, so strtoul below always parses the whole text. "#FFFFFF" and
    // five-digit colours are rejected.
    const bool hex = text.size() == 6 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
                         return std::isxdigit(c) != 0;
                     });
    if (!hex)
        throw UsageError("--ground takes \"checker\" or a colour RRGGBB, not \"" + text + "\"");
    const unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
    ground.checker = false;
    ground.colour = To565(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    return ground;
}

uint16_t Ground::At(int32_t x, int32_t y) const
{
    if (!checker)
        return colour;
    return (x / kSquare + y / kSquare) % 2 == 0 ? kLight : kDark;
}

std::string Ground::Describe() const
{
    if (checker)
        return "checker";
    char text[16];
    // Components are shifted back without refilling their low bits, so 0xFC08 prints as F88040,
    // not FF8040.
    std::snprintf(text, sizeof text, "%02X%02X%02X", (colour >> 11) << 3, (colour >> 5 & 0x3F) << 2,
                  (colour & 0x1F) << 3);
    return text;
}

SpriteCanvas::SpriteCanvas(int32_t width, int32_t height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height)
{
}

void SpriteCanvas::FillGround(const Ground& ground)
{
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x)
            pixels_[static_cast<std::size_t>(y) * width_ + x] = ground.At(x, y);
    }
}

DrawContext SpriteCanvas::Target(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SurfaceRecord whole;
    whole.pixels = pixels_.data();
    whole.width = width_;
    whole.height = height_;
    // The pitch is in bytes, two per 16-bit pixel. The tile gives the library a window onto the
    // whole canvas at (x, y).
    whole.pitch = width_ * 2;
    return DrawContext(SurfaceTile(whole, x, y, width, height));
}

std::vector<uint8_t> SpriteCanvas::ToRgb8(bool withAlpha) const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels_.size() * (withAlpha ? 4 : 3));
    for (uint16_t c : pixels_) {
        const unsigned red = c >> 11, green = c >> 5 & 0x3F, blue = c & 0x1F;
        // The top bits are repeated into the low bits, so 31 becomes 255 and 0 stays 0.
        bytes.push_back(static_cast<uint8_t>(red << 3 | red >> 2));
        bytes.push_back(static_cast<uint8_t>(green << 2 | green >> 4));
        bytes.push_back(static_cast<uint8_t>(blue << 3 | blue >> 2));
        if (withAlpha)
            bytes.push_back(0xFF);
    }
    return bytes;
}

CellGeometry CellFor(const Sprite& sprite, bool half, const Anim* anim)
{
    const double scale = half ? 0.5 : 1.0;
    const int32_t w = sprite.GetWidth(), h = sprite.GetHeight();
    const int32_t frameW = half ? w >> 1 : w, frameH = half ? h >> 1 : h;
    const int directions = IsFaced(sprite) ? 8 : 1;
    // Distances from the hot point to the frame's left and top edges for every
    // direction drawn; a mirrored frame lies one column further right.
    int64_t left = 0, right = 0, top = 0, bottom = 0;
    for (int direction = 0; direction < directions; ++direction) {
        const POINT hot = HotPointFor(sprite, direction);
        // The cast truncates toward zero, which must match DrawnFrameRect so the cell agrees with
        // where frames are drawn.
        int64_t xOffset = static_cast<int64_t>(scale * hot.x);
        if (direction > 4) {
            // Same mirrored offset as DrawnFrameRect; the two must change together.
            xOffset = sprite.GetSpriteType() == 2 ? w - static_cast<int64_t>(scale * hot.x)
                                                  : static_cast<int64_t>(scale * (int64_t{w} - hot.x));
        }
        const int64_t yOffset = static_cast<int64_t>(scale * hot.y);
        left = std::max(left, xOffset);
        // The extra column covers the mirrored shift and is added for every direction, so
        // unmirrored frames get one spare column. Example: w = 40, h = 50, hot (10, 30) at full
        // size gives left 10, right 31, top 30, bottom 20.
        right = std::max(right, frameW - xOffset + 1);
        top = std::max(top, yOffset);
        bottom = std::max(bottom, frameH - yOffset);
    }
    int64_t deltaLeft = 0, deltaRight = 0, deltaUp = 0, deltaDown = 0;
    // Each step's delta can move the frame off the hot point, so the cell grows by the largest
    // move in each direction. This applies only when an anim with deltas is given.
    for (uint16_t i = 0; anim != nullptr && anim->deltas != nullptr && i < anim->numFrames; ++i) {
        const POINT delta = ScaledDelta(*anim, i, half);
        deltaLeft = std::max<int64_t>(deltaLeft, -int64_t{delta.x});
        deltaRight = std::max<int64_t>(deltaRight, delta.x);
        deltaUp = std::max<int64_t>(deltaUp, -int64_t{delta.y});
        deltaDown = std::max<int64_t>(deltaDown, delta.y);
    }
    // Continuing the example with no deltas: hotX = 12, cellWidth = 45, hotY = 32, cellHeight =
    // 54.
    const int64_t hotX = kMargin + left + deltaLeft, hotY = kMargin + top + deltaUp;
    const int64_t cellWidth = hotX + right + deltaRight + kMargin, cellHeight = hotY + bottom + deltaDown + kMargin;
    CellGeometry cell;
    // A too-large cell keeps its default hot point and size.
    cell.tooLarge = cellWidth > kMaxCellSide || cellHeight > kMaxCellSide;
    if (cell.tooLarge)
        return cell;
    cell.hotX = static_cast<int32_t>(hotX);
    cell.hotY = static_cast<int32_t>(hotY);
    cell.cellWidth = static_cast<int32_t>(cellWidth);
    cell.cellHeight = static_cast<int32_t>(cellHeight);
    return cell;
}

POINT ScaledDelta(const Anim& anim, uint32_t step, bool half)
{
    if (anim.deltas == nullptr || anim.numFrames == 0)
        return POINT{0, 0};
    // The step wraps around the frame count: step 7 of 5 frames uses delta 2. Halving truncates
    // toward zero, so -3 becomes -1.
    const POINT delta = anim.deltas[step % anim.numFrames];
    return half ? POINT{delta.x / 2, delta.y / 2} : delta;
}

const char* DirectionName(int32_t direction)
{
    static const char* const names[] = {"up",   "up-right",  "right", "down-right",
                                        "down", "down-left", "left",  "up-left"};
    // Index 0 is up, and the names then run clockwise to 7; any other value gives "?".
    return direction >= 0 && direction < 8 ? names[direction] : "?";
}
