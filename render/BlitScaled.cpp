#include "render/BlitScaled.h"

#include "render/PixelOps.h"
#include "render/ScaledWalk.h"
#include "sprite/Sprite.h"

int32_t NextRun(const uint16_t*& cursor, unsigned& kind, unsigned& alpha)
{
    const uint16_t header = *cursor++;
    kind = RunKind(header);
    switch (kind) {
    case RUN_TRANSPARENT:
    case RUN_OPAQUE:
    case RUN_SHADOW:
        return RunCount(header);
    case RUN_ALPHA:
        alpha = RunCount(header);
        return 1;
    default:
        return 1;
    }
}

namespace {

template <bool k565, bool kFlash>
struct ScaledBlitter {
    const SurfaceRecord& target;
    const FrameRows& rows;
    uint16_t level;
    uint16_t color;
    uint16_t flags;
    RowDecoder first;
    RowDecoder second;
    uint16_t previousFirst = TRANSPARENT_SAMPLE;
    uint16_t previousSecond = TRANSPARENT_SAMPLE;
    uint16_t* row = nullptr;

    bool BeginRow(int32_t oy, int32_t r, int32_t r2)
    {
        first.Start(rows, r);
        second.Start(rows, r2);
        previousFirst = previousSecond = TRANSPARENT_SAMPLE;
        row = SurfaceRow(target, oy);
        return true;
    }

    uint16_t Sample(const RowDecoder& d, int32_t c, uint16_t s) const
    {
        switch (d.kind) {
        case RUN_OPAQUE: {
            const uint16_t k = d.colors[c - d.runStart];
            if (flags & DRAW_TRANSLUCENT)
                return pixel_ops::TableMix<k565>(k, s, level);
            if constexpr (kFlash) {
                return pixel_ops::FlashAdd<k565>(k, s & 0x1F);
            } else {
                if (flags & DRAW_DARKEN)
                    return pixel_ops::Darken<k565>(k);
                if (flags & DRAW_GREY)
                    return GreyPixel(k);
                return k;
            }
        }
        case RUN_SHADOW:
            return pixel_ops::Darken<k565>(s);
        case RUN_ALPHA: {
            const uint16_t k = d.colors[0];
            if (flags & DRAW_EDGE_COLOR)
                return color;
            if (flags & DRAW_TRANSLUCENT)
                return pixel_ops::TableMix<k565>(k, s, level);
            uint16_t v = k;
            if constexpr (!kFlash) {
                if (flags & DRAW_DARKEN)
                    v = pixel_ops::Darken<k565>(v);
                if (flags & DRAW_GREY)
                    v = GreyPixel(v);
            }
            if (flags & DRAW_ALPHA_EDGES)
                return pixel_ops::TableMix<k565>(v, s, d.alpha >> 3);
            return v;
        }
        default:
            return TRANSPARENT_SAMPLE;
        }
    }

    void Write(uint16_t* d, uint16_t value) const
    {
        if constexpr (kFlash)
            *d = value;
        else
            *d = value != 0 ? value : 1;
    }

    bool Pixel(int32_t ox, int32_t, int32_t c)
    {
        uint16_t* d = row + ox;
        const uint16_t s = *d;
        first.Advance(c);
        second.Advance(c);
        const uint16_t a = Sample(first, c, s);
        const uint16_t b = Sample(second, c, s);
        if (!(flags & DRAW_SMOOTH)) {
            if (a != TRANSPARENT_SAMPLE)
                Write(d, a);
        } else if (flags & DRAW_SMOOTH4) {
            if (!(previousFirst == TRANSPARENT_SAMPLE && previousSecond == TRANSPARENT_SAMPLE &&
                  a == TRANSPARENT_SAMPLE && b == TRANSPARENT_SAMPLE))
                Write(d, pixel_ops::Average4<k565>(previousFirst, previousSecond, a, b));
        } else {
            if (!(previousFirst == TRANSPARENT_SAMPLE && previousSecond == TRANSPARENT_SAMPLE))
                Write(d, pixel_ops::Average2<k565>(previousSecond, a));
        }
        previousFirst = a;
        previousSecond = b;
        return false;
    }
};

template <bool kFlash>
void BlitScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw, int32_t sh,
                uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    const SurfaceRecord& target = sprite.drawTarget;
    if (sw <= 0 || sh <= 0 || target.pixels == nullptr)
        return;
    if (x < 0 || y < 0 || int64_t{x} + sw > target.width || int64_t{y} + sh > target.height)
        return;
    // A mirrored draw's first output column is x + sw.
    if (mirrored && int64_t{x} + sw >= target.width)
        return;
    const int32_t w = sprite.width, h = sprite.height;
    FrameRows rows;
    if (!OpenFrameRows(frame, h, rows))
        return;
    if (pixelFormat565) {
        ScaledBlitter<true, kFlash> blitter{target, rows, level, color, flags, {}, {}};
        WalkScaled(w, h, x, y, sw, sh, mirrored, blitter);
    } else {
        ScaledBlitter<false, kFlash> blitter{target, rows, level, color, flags, {}, {}};
        WalkScaled(w, h, x, y, sw, sh, mirrored, blitter);
    }
}

} // namespace

void BlitFrameScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw,
                     int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    BlitScaled<false>(sprite, frame, x, y, sw, sh, level, color, flags, mirrored);
}

void BlitFlashScaled(const Sprite& sprite, const EncodedFrame* frame, int32_t x, int32_t y, int32_t sw,
                     int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    BlitScaled<true>(sprite, frame, x, y, sw, sh, level, color, flags, mirrored);
}
