/*
 * Builds draw contexts from the program-wide display scales, and cuts rectangles out of a surface
 * that share its pixel buffer and pitch.
 */
#include "render/DrawContext.h"

#include <algorithm>

namespace {

DisplayScales ProgramScales()
{
    return displayScales != nullptr ? *displayScales : DisplayScales{};
}

} // namespace

DrawContext::DrawContext(const SurfaceRecord& target) : DrawContext(target, ProgramScales()) {}

DrawContext::DrawContext(const SurfaceRecord& target, const DisplayScales& scales) : target_(target), scales_(scales) {}

SurfaceRecord SurfaceTile(const SurfaceRecord& whole, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Edges are clamped to whole in 64 bits, and negative sizes count as 0: on a 100 x 50 surface,
    // left -10, top 40, 30 x 20 gives a 20 x 10 tile at column 0, row 40.
    const int64_t l = std::clamp<int64_t>(left, 0, whole.width), t = std::clamp<int64_t>(top, 0, whole.height);
    const int64_t r = std::clamp<int64_t>(int64_t{left} + std::max(width, 0), l, whole.width);
    const int64_t b = std::clamp<int64_t>(int64_t{top} + std::max(height, 0), t, whole.height);
    SurfaceRecord tile = whole;
    tile.width = static_cast<int32_t>(r - l);
    tile.height = static_cast<int32_t>(b - t);
    if (whole.pixels != nullptr)
        tile.pixels = reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(whole.pixels) + t * whole.pitch) + l;
    return tile;
}
