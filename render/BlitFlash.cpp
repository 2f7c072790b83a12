/*
 * Draws three light effects from an encoded frame onto a 16-bit surface, one frame row at a time.
 * Each public function first rejects a frame that does not lie wholly inside the surface, opens
 * the frame's rows, then picks the template for pixelFormat565. For every row, ForEachRun hands
 * the runs to a small row struct whose Opaque, Shadow and Alpha callbacks write the surface;
 * Transparent does nothing in every one. The mirrored struct walks leftwards from x + w, and the
 * reflection struct writes rows below the frame.
 */
#include "render/BlitFlash.h"

#include "render/FrameRows.h"
#include "render/PixelOps.h"

namespace {

// Sums are taken in 64 bits so x + w cannot overflow. On a 320 by 200 surface, x 300 with w 20 is
// accepted (320 <= 320), and w 21 is rejected.
bool LiesInside(const SurfaceRecord& target, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return target.pixels != nullptr && w > 0 && h > 0 && x >= 0 && y >= 0 && int64_t{x} + w <= target.width &&
           int64_t{y} + h <= target.height;
}

template <bool k565>
struct FlashRow {
    uint16_t* d;  // surface pixel of frame column 0

    void Transparent(int32_t, int32_t) {}
    void Opaque(int32_t j, int32_t n, const uint16_t* colors)
    {
        // Only the low five bits of each frame colour are used, as the amount of light added.
        for (int32_t m = 0; m < n; ++m)
            d[j + m] = pixel_ops::FlashAdd<k565>(d[j + m], colors[m] & 0x1F);
    }
    void Shadow(int32_t j, int32_t n)
    {
        for (int32_t m = 0; m < n; ++m)
            d[j + m] = pixel_ops::Darken<k565>(d[j + m]);
    }
    void Alpha(int32_t j, unsigned, uint16_t k) { d[j] = pixel_ops::FlashAdd<k565>(d[j], k & 0x1F); }
};

template <bool k565>
struct FlashMirroredRow {
    uint16_t* d;  // surface pixel of frame column 0; column j lies j pixels to its left
    uint16_t level;
    uint16_t color;
    uint16_t flags;

    void Transparent(int32_t, int32_t) {}
    void Opaque(int32_t j, int32_t n, const uint16_t* colors)
    {
        for (int32_t m = 0; m < n; ++m) {
            // With d at x + w, column 0 lands on x + w and column w - 1 on x + 1, so the frame
            // covers x + 1 to x + w.
            uint16_t* p = d - (j + m);
            if (flags & DRAW_TRANSLUCENT)
                *p = pixel_ops::TableMix<k565>(colors[m], *p, level);
            else
                *p = pixel_ops::FlashAdd<k565>(colors[m], *p & 0x1F);
        }
    }
    void Shadow(int32_t j, int32_t n)
    {
        for (int32_t m = 0; m < n; ++m) {
            uint16_t* p = d - (j + m);
            *p = pixel_ops::Darken<k565>(*p);
        }
    }
    void Alpha(int32_t j, unsigned alpha, uint16_t k)
    {
        uint16_t* p = d - j;
        // The flags are tested per pixel in this order: the edge colour wins over translucency,
        // which wins over alpha edges. Alpha 200 gives mix level 25.
        if (flags & DRAW_EDGE_COLOR)
            *p = color;
        else if (flags & DRAW_TRANSLUCENT)
            *p = pixel_ops::TableMix<k565>(k, *p, level);
        else if (flags & DRAW_ALPHA_EDGES)
            *p = pixel_ops::TableMix<k565>(k, *p, alpha >> 3);
        else
            *p = k;
    }
};

template <bool k565>
struct ReflectionRow {
    uint16_t* d;

    void Transparent(int32_t, int32_t) {}
    void Opaque(int32_t j, int32_t n, const uint16_t* colors)
    {
        for (int32_t m = 0; m < n; ++m)
            d[j + m] = pixel_ops::Mix<k565>(colors[m], d[j + m], 4);
    }
    // Shadow runs leave the reflection untouched.
    void Shadow(int32_t, int32_t) {}
    void Alpha(int32_t j, unsigned, uint16_t k) { d[j] = pixel_ops::Mix<k565>(k, d[j], 4); }
};

template <bool k565>
void Flash(const SurfaceRecord& target, const FrameRows& rows, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t i = 0; i < h; ++i) {
        // A row that Row gives as null is skipped, and nothing is drawn for it.
        if (const uint16_t* runs = rows.Row(i)) {
            FlashRow<k565> row{SurfaceRow(target, y + i) + x};
            ForEachRun(runs, rows.end, w, row);
        }
    }
}

template <bool k565>
void FlashMirrored(const SurfaceRecord& target, const FrameRows& rows, int32_t x, int32_t y, int32_t w, int32_t h,
                   uint16_t level, uint16_t color, uint16_t flags)
{
    for (int32_t i = 0; i < h; ++i) {
        if (const uint16_t* runs = rows.Row(i)) {
            FlashMirroredRow<k565> row{SurfaceRow(target, y + i) + x + w, level, color, flags};
            ForEachRun(runs, rows.end, w, row);
        }
    }
}

template <bool k565>
void Reflection(const SurfaceRecord& target, const FrameRows& rows, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t i = 0; i < h; ++i) {
        // The rows are flipped and halved: with h 10, row 0 lands at y + 15 and row 9 at y + 10,
        // while rows 7 and 8 both land at y + 11. Where two rows share a surface row, both are
        // blended in.
        const int32_t py = y + h + (h - i) / 2;
        // Only the bottom needs a test, since py is never less than y + h, which LiesInside keeps
        // within the surface.
        if (py >= target.height)
            continue;
        if (const uint16_t* runs = rows.Row(i)) {
            ReflectionRow<k565> row{SurfaceRow(target, py) + x};
            ForEachRun(runs, rows.end, w, row);
        }
    }
}

} // namespace

void BlitFlash(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h)
{
    FrameRows rows;
    // The rows are opened only after the bounds test has passed, so a rejected frame is never
    // read.
    if (!LiesInside(target, x, y, w, h) || !OpenFrameRows(frame, h, rows))
        return;
    if (pixelFormat565)
        Flash<true>(target, rows, x, y, w, h);
    else
        Flash<false>(target, rows, x, y, w, h);
}

void BlitFlashMirrored(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    FrameRows rows;
    // The first column lands at x + w, so that column must lie inside too.
    if (!LiesInside(target, x, y, w, h) || int64_t{x} + w >= target.width || !OpenFrameRows(frame, h, rows))
        return;
    if (pixelFormat565)
        FlashMirrored<true>(target, rows, x, y, w, h, level, color, flags);
    else
        FlashMirrored<false>(target, rows, x, y, w, h, level, color, flags);
}

// The last three parameters are unnamed and never read.
void BlitReflection(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                    int32_t h, uint16_t, uint16_t, uint16_t)
{
    FrameRows rows;
    if (!LiesInside(target, x, y, w, h) || !OpenFrameRows(frame, h, rows))
        return;
    if (pixelFormat565)
        Reflection<true>(target, rows, x, y, w, h);
    else
        Reflection<false>(target, rows, x, y, w, h);
}
