#include "render/DrawReadyFrame.h"

#include "render/BlitFrame.h"
#include "render/FrameRows.h"
#include "render/PixelOps.h"
#include "render/RunOps.h"
#include "sprite/Sprite.h"

DrawReadyFrame::DrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h)
    : source_(frame), width_(w), height_(h)
{
    FrameRows rows;
    if (w <= 0 || w > 0xFFFF || !OpenFrameRows(frame, h, rows))
        return;
    drawable_ = true;
    kindRows_.reserve(static_cast<std::size_t>(h) + 1);
    copyRows_.reserve(static_cast<std::size_t>(h) + 1);
    const auto add = [this](SpanKind kind, int32_t column, int32_t count) {
        const auto color = static_cast<uint32_t>(colors_.size());
        Append(kindSpans_, kindRows_.back(), Span{uint16_t(column), uint16_t(count), kind, color});
        const SpanKind copied = kind == SpanKind::Shadow ? SpanKind::Shadow : SpanKind::Opaque;
        Append(copySpans_, copyRows_.back(), Span{uint16_t(column), uint16_t(count), copied, color});
    };
    for (int32_t i = 0; i < h; ++i) {
        kindRows_.push_back(static_cast<uint32_t>(kindSpans_.size()));
        copyRows_.push_back(static_cast<uint32_t>(copySpans_.size()));
        const uint16_t* p = rows.Row(i);
        if (p == nullptr)
            continue;
        // The reading of the 1:1 blitters for frames wholly inside the
        // surface: a damaged row ends before the run that would leave the
        // frame's width or block, or has a kind without meaning.
        int32_t j = 0;
        while (p < rows.end) {
            const uint16_t header = *p++;
            const int32_t count = RunCount(header);
            if (RunKind(header) == RUN_ALPHA) {
                if (j >= w || p >= rows.end)
                    break;
                add(SpanKind::Alpha, j, 1);
                colors_.push_back(*p++);
                levels_.push_back(static_cast<uint8_t>(count >> 3));
                ++j;
                if (IsRowEnd(header))
                    break;
                continue;
            }
            if (count > w - j)
                break;
            if (RunKind(header) == RUN_OPAQUE) {
                if (count > rows.end - p)
                    break;
                if (count > 0) {
                    add(SpanKind::Opaque, j, count);
                    colors_.insert(colors_.end(), p, p + count);
                    levels_.insert(levels_.end(), static_cast<std::size_t>(count), 0);
                }
                p += count;
            } else if (RunKind(header) == RUN_SHADOW) {
                if (count > 0)
                    add(SpanKind::Shadow, j, count);
            } else if (RunKind(header) != RUN_TRANSPARENT) {
                break;
            }
            j += count;
            if (IsRowEnd(header))
                break;
        }
    }
    kindRows_.push_back(static_cast<uint32_t>(kindSpans_.size()));
    copyRows_.push_back(static_cast<uint32_t>(copySpans_.size()));
    colors_.shrink_to_fit();
    levels_.shrink_to_fit();
    kindSpans_.shrink_to_fit();
    copySpans_.shrink_to_fit();
}

// Pixels of one kind that continue the row's last span lengthen it: their
// colours follow its colours, as every opaque and alpha pixel adds one.
void DrawReadyFrame::Append(std::vector<Span>& spans, std::size_t rowStart, const Span& span)
{
    if (spans.size() > rowStart) {
        Span& last = spans.back();
        if (last.kind == span.kind && last.column + last.count == span.column) {
            last.count = static_cast<uint16_t>(last.count + span.count);
            return;
        }
    }
    spans.push_back(span);
}

std::size_t DrawReadyFrame::MemoryBytes() const
{
    return sizeof(*this) + colors_.capacity() * sizeof(uint16_t) + levels_.capacity() +
           (kindSpans_.capacity() + copySpans_.capacity()) * sizeof(Span) +
           (kindRows_.capacity() + copyRows_.capacity()) * sizeof(uint32_t);
}

namespace {

// What the spans draw: colours copied (alpha pixels among them), opaque copies
// with alpha pixels mixed by their own alpha, or every colour mixed at the level.
enum class SpanMode { Copy, AlphaEdges, Translucent };

constexpr int32_t kAheadRows = 3;

template <bool k565, SpanMode kMode, bool kMirrored>
void DrawSpans(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level)
{
    const uint16_t* colors = frame.Colors();
    const uint8_t* levels = frame.Levels();
    for (int32_t i = 0; i < frame.Height(); ++i) {
        const DrawReadyFrame::Span* end;
        const DrawReadyFrame::Span* span = kMode == SpanMode::AlphaEdges ? frame.KindSpans(i, end)
                                                                          : frame.CopySpans(i, end);
        // Frame column j lands at origin + j, or origin - j when mirrored.
        uint16_t* origin = SurfaceRow(target, y + i) + (kMirrored ? x + frame.Width() : x);
        // Mixing reads the surface, whose rows a scene has seldom left in
        // cache: the rows a few ahead are asked for while this one is drawn.
        if (kMode != SpanMode::Copy && i + kAheadRows < frame.Height()) {
            const uint16_t* ahead = SurfaceRow(target, y + i + kAheadRows) + (kMirrored ? x + 1 : x);
            for (int32_t c = 0; c < frame.Width(); c += 32)
                __builtin_prefetch(ahead + c, 1);
            __builtin_prefetch(ahead + frame.Width() - 1, 1);
        }
        for (; span < end; ++span) {
            uint16_t* d = kMirrored ? origin - span->column : origin + span->column;
            const int32_t n = span->count;
            const uint16_t* k = colors + span->color;
            switch (span->kind) {
            case DrawReadyFrame::SpanKind::Opaque:
                if constexpr (kMode == SpanMode::Translucent) {
                    if (level <= 32)
                        MixRun<k565, kMirrored>(d, k, n, level);
                    else
                        ReadAheadRun<kMirrored>(
                            d, n, [&](int32_t m, uint16_t s) { return pixel_ops::Mix<k565>(k[m], s, level); });
                } else if constexpr (kMirrored) {
                    CopyColorsReversed(d, k, n);
                } else {
                    CopyColors(d, k, n);
                }
                break;
            case DrawReadyFrame::SpanKind::Alpha: {
                const uint8_t* t = levels + span->color;
                ReadAheadRun<kMirrored>(
                    d, n, [&](int32_t m, uint16_t s) { return pixel_ops::Mix<k565>(k[m], s, t[m]); });
                break;
            }
            case DrawReadyFrame::SpanKind::Shadow:
                DarkenRange<k565>(kMirrored ? d - (n - 1) : d, n);
                break;
            }
        }
    }
}

template <bool k565, bool kMirrored>
void DrawInMode(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                uint16_t flags)
{
    if (flags & DRAW_TRANSLUCENT)
        DrawSpans<k565, SpanMode::Translucent, kMirrored>(target, frame, x, y, level);
    else if (flags & DRAW_ALPHA_EDGES)
        DrawSpans<k565, SpanMode::AlphaEdges, kMirrored>(target, frame, x, y, level);
    else
        DrawSpans<k565, SpanMode::Copy, kMirrored>(target, frame, x, y, level);
}

void Draw(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level, uint16_t color,
          uint16_t flags, bool mirrored)
{
    const SurfaceRecord& target = sprite.drawTarget;
    const int32_t w = frame.Width(), h = frame.Height();
    const bool inside = 0 <= x && int64_t{x} < int64_t{target.width} - w && 0 <= y &&
                        int64_t{y} < int64_t{target.height} - h;
    // Frames crossing the surface edge, and darkened or grey draws, which
    // scenes seldom ask for, go through the encoded frame.
    if (!frame.Drawable() || !inside || target.pixels == nullptr || (flags & (DRAW_DARKEN | DRAW_GREY)) != 0) {
        if (mirrored)
            BlitFrameMirrored(sprite, frame.Source(), x, y, w, h, level, color, flags);
        else
            BlitFrame(sprite, frame.Source(), x, y, w, h, level, color, flags);
        return;
    }
    if (pixelFormat565) {
        if (mirrored)
            DrawInMode<true, true>(target, frame, x, y, level, flags);
        else
            DrawInMode<true, false>(target, frame, x, y, level, flags);
    } else {
        if (mirrored)
            DrawInMode<false, true>(target, frame, x, y, level, flags);
        else
            DrawInMode<false, false>(target, frame, x, y, level, flags);
    }
}

} // namespace

void BlitFrame(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
               uint16_t color, uint16_t flags)
{
    Draw(sprite, frame, x, y, level, color, flags, false);
}

void BlitFrameMirrored(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                       uint16_t color, uint16_t flags)
{
    Draw(sprite, frame, x, y, level, color, flags, true);
}
