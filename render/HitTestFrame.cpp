/*
 * Tells whether a surface point lands on a drawn pixel of an encoded frame placed on a target,
 * giving 1 or 0. The 1:1 tests map the point to one frame row and column, then walk that row's
 * runs with ColumnProbe. The scaled test lets WalkScaled drive ScaledProbe over the output rows,
 * decoding two source rows only for the row at py. A frame off the surface, the wrong height or
 * too short for its row table is a miss.
 */
#include "render/HitTestFrame.h"

#include "render/ScaledWalk.h"

namespace {

// Whether frame column `column` lies in a drawn run of the row.
struct ColumnProbe {
    int32_t column;
    bool hit = false;

    // hit stays set once any opaque, shadow or alpha run covers the column; transparent runs never
    // set it.
    bool Covers(int32_t j, int32_t n) const { return column >= j && column < j + n; }
    void Transparent(int32_t, int32_t) {}
    void Opaque(int32_t j, int32_t n, const uint16_t*) { hit = hit || Covers(j, n); }
    void Shadow(int32_t j, int32_t n) { hit = hit || Covers(j, n); }
    // An alpha pixel covers one column, as ForEachRun moves j by one per alpha pixel, whatever its
    // count field holds.
    void Alpha(int32_t j, unsigned, uint16_t) { hit = hit || column == j; }
};

int HitTest(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x, int32_t y,
            int32_t w, int32_t h, bool mirrored)
{
    // The frame must lie strictly inside the surface: at x = 0, a frame as wide as the surface
    // fails 0 < 0. The 64-bit arithmetic keeps width - w from overflowing.
    if (!(0 <= x && x < int64_t{target.width} - w && 0 <= y && y < int64_t{target.height} - h))
        return 0;
    FrameRows rows;
    if (!OpenFrameRows(frame, h, rows))
        return 0;
    const int64_t row = int64_t{py} - y;
    const int64_t offset = int64_t{px} - x;
    const int64_t column = mirrored ? w - offset : offset;
    // A point outside the frame's box misses without reading any run.
    if (row < 0 || row >= h || column < 0 || column >= w)
        return 0;
    const uint16_t* runs = rows.Row(static_cast<int32_t>(row));
    if (runs == nullptr)
        return 0;
    ColumnProbe probe{static_cast<int32_t>(column)};
    ForEachRun(runs, rows.end, w, probe);
    return probe.hit ? 1 : 0;
}

struct ScaledProbe {
    const FrameRows& rows;
    int32_t px;
    int32_t py;
    RowDecoder first;
    RowDecoder second;

    bool BeginRow(int32_t oy, int32_t r, int32_t r2)
    {
        // Any output row other than py returns false without decoding anything.
        if (oy != py)
            return false;
        first.Start(rows, r);
        second.Start(rows, r2);
        return true;
    }

    bool Pixel(int32_t ox, int32_t, int32_t c)
    {
        // Both decoders are advanced on every pixel, not joined by ||, so short-circuiting cannot
        // leave the second one behind its column.
        const bool drawnFirst = first.Advance(c);
        const bool drawnSecond = second.Advance(c);
        return ox == px && (drawnFirst || drawnSecond);
    }
};

} // namespace

int HitTestFrame(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame, int32_t x,
                 int32_t y, int32_t w, int32_t h)
{
    return HitTest(target, px, py, frame, x, y, w, h, false);
}

int HitTestFrameMirrored(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame,
                         int32_t x, int32_t y, int32_t w, int32_t h)
{
    return HitTest(target, px, py, frame, x, y, w, h, true);
}

int HitTestFrameScaled(const SurfaceRecord& target, int32_t px, int32_t py, const EncodedFrame* frame, int32_t w,
                       int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh, uint16_t, uint16_t, uint16_t,
                       bool mirrored)
{
    if (sw <= 0 || sh <= 0 || x < 0 || y < 0 || int64_t{x} + sw > target.width || int64_t{y} + sh > target.height)
        return 0;
    // As BlitFrameScaled: a mirrored walk's first output column is x + sw.
    if (mirrored && int64_t{x} + sw >= target.width)
        return 0;
    FrameRows rows;
    if (h <= 1 || !OpenFrameRows(frame, h, rows))
        return 0;
    ScaledProbe probe{rows, px, py, {}, {}};
    return WalkScaled(w, h, x, y, sw, sh, mirrored, probe) ? 1 : 0;
}
