#include "render/BlitFrame.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/DrawReadyFrames.h"
#include "render/FrameRows.h"
#include "render/PixelOps.h"
#include "render/RunOps.h"

namespace {

// What an opaque colour word becomes; the flags exclude one another in this order.
enum class OpaqueMode { Copy, Mix, Darken, Grey };

// An alpha pixel: translucency alone, or the opaque rule's colour (darkening
// before grey) mixed by the pixel's own alpha with DRAW_ALPHA_EDGES.
template <bool k565, OpaqueMode kMode, bool kAlphaEdges>
inline uint16_t AlphaPixel(uint16_t k, uint16_t s, unsigned alpha, uint16_t level, uint16_t flags)
{
    if constexpr (kMode == OpaqueMode::Mix)
        return pixel_ops::Mix<k565>(k, s, level);
    uint16_t v = k;
    if constexpr (kMode == OpaqueMode::Darken) {
        v = pixel_ops::Darken<k565>(v);
        if (flags & DRAW_GREY)
            v = GreyPixel(v);
    } else if constexpr (kMode == OpaqueMode::Grey) {
        v = GreyPixel(v);
    }
    if constexpr (kAlphaEdges)
        return pixel_ops::Mix<k565>(v, s, static_cast<int32_t>(alpha >> 3));
    return v;
}

// One row of a frame that crosses the surface edge: every pixel goes where
// the unclipped draw would put it, and only the frame columns in
// [visibleBegin, visibleEnd) are drawn. Whole runs are cut to that range, so
// the test is made per run, not per pixel.
template <bool k565, OpaqueMode kMode, bool kAlphaEdges, bool kMirrored>
struct ClippedRow {
    uint16_t* row;         // surface column 0 of the row being drawn
    std::ptrdiff_t origin; // surface column of frame column 0
    int32_t visibleBegin;
    int32_t visibleEnd;
    uint16_t level;
    uint16_t flags;

    // Formed only for visible columns, which lie inside the surface row.
    uint16_t* At(int32_t j) const { return row + (kMirrored ? origin - j : origin + j); }

    // Cuts columns [j, j + n) to the visible range; false when nothing is left.
    bool Visible(int32_t& j, int32_t& n, int32_t& skipped) const
    {
        const int32_t from = std::max(j, visibleBegin);
        const int32_t to = std::min(j + n, visibleEnd);
        if (from >= to)
            return false;
        skipped = from - j;
        j = from;
        n = to - from;
        return true;
    }

    void Transparent(int32_t, int32_t) {}

    void Opaque(int32_t j, int32_t n, const uint16_t* colors)
    {
        int32_t skipped;
        if (!Visible(j, n, skipped))
            return;
        colors += skipped;
        for (int32_t m = 0; m < n; ++m) {
            uint16_t* d = At(j + m);
            const uint16_t k = colors[m];
            if constexpr (kMode == OpaqueMode::Copy)
                *d = k;
            else if constexpr (kMode == OpaqueMode::Mix)
                *d = pixel_ops::Mix<k565>(k, *d, level);
            else if constexpr (kMode == OpaqueMode::Darken)
                *d = pixel_ops::Darken<k565>(k);
            else
                *d = GreyPixel(k);
        }
    }

    void Shadow(int32_t j, int32_t n)
    {
        int32_t skipped;
        if (!Visible(j, n, skipped))
            return;
        for (int32_t m = 0; m < n; ++m) {
            uint16_t* d = At(j + m);
            *d = pixel_ops::Darken<k565>(*d);
        }
    }

    void Alpha(int32_t j, unsigned alpha, uint16_t k)
    {
        if (j < visibleBegin || j >= visibleEnd)
            return;
        uint16_t* d = At(j);
        *d = AlphaPixel<k565, kMode, kAlphaEdges>(k, *d, alpha, level, flags);
    }
};

#if defined(__SSE2__)
// Alpha pixels at t = a >> 3 (0 to 31): 4 colours k (lanes 0-3) with their
// headers (lanes 4-7) over 4 surface pixels s (lanes 0-3), each component
// weighed in its own 16-bit lane as s * (32 - t) + k * t, the same sums the
// one-word mix forms, so the results match it bit for bit.
template <bool k565>
inline __m128i MixAlpha4(__m128i packed, __m128i s)
{
    constexpr int redShift = k565 ? 11 : 10;
    const __m128i five = _mm_set1_epi16(0x1F);
    const __m128i greenMask = _mm_set1_epi16(k565 ? 0x3F : 0x1F);
    const __m128i levels = _mm_and_si128(_mm_srli_epi16(packed, 3), five);
    const __m128i t = _mm_unpackhi_epi64(levels, levels);
    const __m128i u = _mm_sub_epi16(_mm_set1_epi16(32), t);
    const __m128i sBlueRed =
        _mm_unpacklo_epi64(_mm_and_si128(s, five), _mm_and_si128(_mm_srli_epi16(s, redShift), five));
    const __m128i kBlueRed =
        _mm_unpacklo_epi64(_mm_and_si128(packed, five), _mm_and_si128(_mm_srli_epi16(packed, redShift), five));
    const __m128i sGreen = _mm_and_si128(_mm_srli_epi16(s, 5), greenMask);
    const __m128i kGreen = _mm_and_si128(_mm_srli_epi16(packed, 5), greenMask);
    const __m128i blueRed =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sBlueRed, u), _mm_mullo_epi16(kBlueRed, t)), 5);
    const __m128i green = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sGreen, u), _mm_mullo_epi16(kGreen, t)), 5);
    const __m128i v = _mm_or_si128(_mm_or_si128(blueRed, _mm_slli_epi16(green, 5)),
                                   _mm_slli_epi16(_mm_srli_si128(blueRed, 8), redShift));
    // 1 in place of 0: subtracting the all-ones of a zero lane adds 1.
    return _mm_sub_epi16(v, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
}

// Writes lanes 0 to N-1 of v to d, d + 1, ... (d, d - 1, ... when mirrored).
template <int N, bool kMirrored>
inline void StoreLanes(uint16_t* d, __m128i v)
{
    if constexpr (kMirrored && N > 1) {
        constexpr int order = N == 2   ? _MM_SHUFFLE(3, 2, 0, 1)
                              : N == 3 ? _MM_SHUFFLE(3, 0, 1, 2)
                                       : _MM_SHUFFLE(0, 1, 2, 3);
        StoreLanes<N, false>(d - (N - 1), _mm_shufflelo_epi16(v, order));
    } else if constexpr (N == 1) {
        *d = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    } else if constexpr (N == 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
    } else {
        const uint32_t pair = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        std::memcpy(d, &pair, 4);
        if constexpr (N == 3)
            d[2] = static_cast<uint16_t>(_mm_extract_epi16(v, 2));
    }
}

// The colours of the 4 (header, colour) pairs at p as drawn over the surface
// pixels from d on (leftwards when mirrored), in lanes 0-3; with bits 0, 4, 8
// and 12 of alpha and ends telling which pairs are alpha pixels and which of
// those end the row. p must hold 8 words and the row 4 more columns.
template <bool k565, bool kAlphaEdges, bool kMirrored>
inline __m128i AlphaQuad(const uint16_t* d, const uint16_t* p, unsigned& alpha, unsigned& ends)
{
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i kindMask = _mm_set1_epi16(0x0F00);
    const __m128i endMask = _mm_set1_epi16(static_cast<short>(0xF000));
    alpha =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(words, kindMask), kindMask))) & 0x1111;
    ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(words, endMask), endMask))) & alpha;
    const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(words, 16), _mm_srai_epi32(_mm_slli_epi32(words, 16), 16));
    if constexpr (!kAlphaEdges) {
        return packed;
    } else {
        __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kMirrored ? d - 3 : d));
        if constexpr (kMirrored)
            s = _mm_shufflelo_epi16(s, _MM_SHUFFLE(0, 1, 2, 3));
        return MixAlpha4<k565>(packed, s);
    }
}
#endif

// One row of a frame that lies wholly inside the surface: no column tests,
// only the checks that keep a damaged row inside the frame's rectangle and
// block. d is the surface pixel of frame column 0; columns step right, or left
// when mirrored.
template <bool k565, OpaqueMode kMode, bool kAlphaEdges, bool kMirrored>
inline void InsideRow(uint16_t* d, const uint16_t* p, const uint16_t* end, int32_t w, uint16_t level, uint16_t flags)
{
    constexpr std::ptrdiff_t step = kMirrored ? -1 : 1;
    // Whether alpha pixels read the surface. Where they do, and in every
    // read-modify-write run, the next pixel is read before this one is
    // written: a read right behind a write to the neighbouring word would
    // wait for that write, chaining the pixels one after the other.
    constexpr bool kAlphaReads = kAlphaEdges || kMode == OpaqueMode::Mix;
    int32_t left = w; // columns not yet reached
    while (p < end) {
        uint16_t header = *p++;
        if (RunKind(header) == RUN_ALPHA) {
#if defined(__SSE2__)
            if constexpr (kMode == OpaqueMode::Copy) {
                // Four pixels at a time while the frame and the row have room.
                // How many of them belong to the chain is branched on rather
                // than computed: the reading of the next run then need not
                // wait for this one's words.
                const uint16_t* h = p - 1;
                bool more = true;
                while (end - h >= 8 && left >= 4) {
                    unsigned alpha, ends;
                    const __m128i v = AlphaQuad<k565, kAlphaEdges, kMirrored>(d, h, alpha, ends);
                    // Bit 4i: pixel i is not drawn (not alpha, or the one before ends the row).
                    const unsigned stop = (~alpha & 0x1110) | ends << 4;
                    int32_t n;
                    if (stop & 0x10) {
                        StoreLanes<1, kMirrored>(d, v);
                        n = 1;
                    } else if (stop & 0x100) {
                        StoreLanes<2, kMirrored>(d, v);
                        n = 2;
                    } else if (stop & 0x1000) {
                        StoreLanes<3, kMirrored>(d, v);
                        n = 3;
                    } else {
                        StoreLanes<4, kMirrored>(d, v);
                        n = 4;
                    }
                    h += 2 * n;
                    d += step * n;
                    left -= n;
                    if (ends >> (4 * (n - 1)) & 1)
                        return;
                    if (n < 4 || h >= end || RunKind(*h) != RUN_ALPHA) {
                        more = false;
                        break;
                    }
                }
                p = h;
                if (!more)
                    continue;
                header = *p++;
            }
#endif
            // Alpha pixels come in chains along a sprite's outline.
            uint16_t s = kAlphaReads ? *d : 0;
            for (;;) {
                if (left <= 0 || p >= end)
                    return;
                uint16_t next = 0;
                if constexpr (kAlphaReads) {
                    if (left > 1)
                        next = d[step];
                }
                *d = AlphaPixel<k565, kMode, kAlphaEdges>(*p, s, RunCount(header), level, flags);
                ++p;
                d += step;
                --left;
                if (IsRowEnd(header) || p >= end)
                    return;
                header = *p;
                if (RunKind(header) != RUN_ALPHA)
                    break;
                ++p;
                s = next;
            }
            continue;
        }
        const int32_t n = RunCount(header);
        if (n > left)
            return;
        switch (RunKind(header)) {
        case RUN_TRANSPARENT:
            break;
        case RUN_OPAQUE:
            if (n > end - p)
                return;
            if constexpr (kMode == OpaqueMode::Copy && !kMirrored) {
                CopyColors(d, p, n);
            } else if constexpr (kMode == OpaqueMode::Copy) {
                CopyColorsReversed(d, p, n);
            } else if constexpr (kMode == OpaqueMode::Mix) {
                MixRunAtLevel<k565, kMirrored>(d, p, n, level);
            } else {
                for (int32_t m = 0; m < n; ++m) {
                    if constexpr (kMode == OpaqueMode::Darken)
                        d[step * m] = pixel_ops::Darken<k565>(p[m]);
                    else
                        d[step * m] = GreyPixel(p[m]);
                }
            }
            p += n;
            break;
        case RUN_SHADOW:
            // Each pixel depends on itself alone, so the run is darkened in
            // memory order whichever way the frame is drawn.
            DarkenRange<k565>(kMirrored ? d - (n - 1) : d, n);
            break;
        default:
            return;
        }
        d += step * n;
        left -= n;
        if (IsRowEnd(header))
            return;
    }
}

struct Placement {
    int32_t x, y, w, h;
};

template <bool k565, OpaqueMode kMode, bool kAlphaEdges, bool kMirrored>
void BlitClipped(const SurfaceRecord& target, const FrameRows& rows, const Placement& at, uint16_t level,
                 uint16_t flags)
{
    // In 64 bits: a direct caller may give any x and w.
    const int64_t origin = kMirrored ? int64_t{at.x} + at.w : at.x;
    const int64_t begin = kMirrored ? origin - target.width + 1 : -origin;
    const int64_t end = kMirrored ? origin + 1 : int64_t{target.width} - origin;
    if (std::max<int64_t>(0, begin) >= std::min<int64_t>(at.w, end))
        return;
    ClippedRow<k565, kMode, kAlphaEdges, kMirrored> clipped{nullptr,
                                                            static_cast<std::ptrdiff_t>(origin),
                                                            static_cast<int32_t>(std::max<int64_t>(0, begin)),
                                                            static_cast<int32_t>(std::min<int64_t>(at.w, end)),
                                                            level,
                                                            flags};
    const auto endRow = static_cast<int32_t>(std::min<int64_t>(at.h, int64_t{target.height} - at.y));
    for (int32_t i = std::max(0, -at.y); i < endRow; ++i) {
        if (const uint16_t* runs = rows.Row(i)) {
            clipped.row = SurfaceRow(target, at.y + i);
            ForEachRun(runs, rows.end, at.w, clipped);
        }
    }
}

template <bool k565, OpaqueMode kMode, bool kAlphaEdges, bool kMirrored>
void BlitInside(const SurfaceRecord& target, const FrameRows& rows, const Placement& at, uint16_t level, uint16_t flags)
{
    for (int32_t i = 0; i < at.h; ++i) {
        if (const uint16_t* runs = rows.Row(i)) {
            uint16_t* first = SurfaceRow(target, at.y + i) + (kMirrored ? at.x + at.w : at.x);
            InsideRow<k565, kMode, kAlphaEdges, kMirrored>(first, runs, rows.end, at.w, level, flags);
        }
    }
}

template <bool k565, OpaqueMode kMode, bool kAlphaEdges>
void DispatchPlacement(const SurfaceRecord& target, const FrameRows& rows, const Placement& at, uint16_t level,
                       uint16_t flags, bool mirrored, bool clip)
{
    if (mirrored) {
        if (clip)
            BlitClipped<k565, kMode, kAlphaEdges, true>(target, rows, at, level, flags);
        else
            BlitInside<k565, kMode, kAlphaEdges, true>(target, rows, at, level, flags);
    } else {
        if (clip)
            BlitClipped<k565, kMode, kAlphaEdges, false>(target, rows, at, level, flags);
        else
            BlitInside<k565, kMode, kAlphaEdges, false>(target, rows, at, level, flags);
    }
}

template <bool k565, OpaqueMode kMode>
void DispatchAlpha(const SurfaceRecord& target, const FrameRows& rows, const Placement& at, uint16_t level,
                   uint16_t flags, bool mirrored, bool clip)
{
    if (flags & DRAW_ALPHA_EDGES)
        DispatchPlacement<k565, kMode, true>(target, rows, at, level, flags, mirrored, clip);
    else
        DispatchPlacement<k565, kMode, false>(target, rows, at, level, flags, mirrored, clip);
}

template <bool k565>
void DispatchMode(const SurfaceRecord& target, const FrameRows& rows, const Placement& at, uint16_t level,
                  uint16_t flags, bool mirrored, bool clip)
{
    if (flags & DRAW_TRANSLUCENT)
        DispatchPlacement<k565, OpaqueMode::Mix, false>(target, rows, at, level, flags, mirrored, clip);
    else if (flags & DRAW_DARKEN)
        DispatchAlpha<k565, OpaqueMode::Darken>(target, rows, at, level, flags, mirrored, clip);
    else if (flags & DRAW_GREY)
        DispatchAlpha<k565, OpaqueMode::Grey>(target, rows, at, level, flags, mirrored, clip);
    else
        DispatchAlpha<k565, OpaqueMode::Copy>(target, rows, at, level, flags, mirrored, clip);
}

void Blit(const SurfaceRecord& target, const EncodedFrame* frame, const Placement& at, uint16_t level, uint16_t flags,
          bool mirrored)
{
    const int32_t W = target.width, H = target.height;
    if (at.w <= 0 || at.h <= 0 || target.pixels == nullptr)
        return;
    if (at.x <= -at.w || at.y <= -at.h || at.x >= W || at.y >= H)
        return;
    FrameRows rows;
    if (!OpenFrameRows(frame, at.h, rows))
        return;
    const bool inside = 0 <= at.x && at.x < int64_t{W} - at.w && 0 <= at.y && at.y < int64_t{H} - at.h;
    if (pixelFormat565)
        DispatchMode<true>(target, rows, at, level, flags, mirrored, !inside);
    else
        DispatchMode<false>(target, rows, at, level, flags, mirrored, !inside);
}

} // namespace

void BlitEncodedFrame(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint16_t level, uint16_t, uint16_t flags)
{
    Blit(target, frame, Placement{x, y, w, h}, level, flags, false);
}

void BlitEncodedFrameMirrored(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                              int32_t h, uint16_t level, uint16_t, uint16_t flags)
{
    Blit(target, frame, Placement{x, y, w, h}, level, flags, true);
}

void BlitFrame(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
               uint16_t color, uint16_t flags)
{
    if (!BlitDrawReadyFrame(target, frame, x, y, level, flags))
        BlitEncodedFrame(target, frame.Source(), x, y, frame.Width(), frame.Height(), level, color, flags);
}

void BlitFrameMirrored(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                       uint16_t color, uint16_t flags)
{
    if (!BlitDrawReadyFrameMirrored(target, frame, x, y, level, flags))
        BlitEncodedFrameMirrored(target, frame.Source(), x, y, frame.Width(), frame.Height(), level, color, flags);
}

void BlitFrame(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h,
               uint16_t level, uint16_t color, uint16_t flags)
{
    if (const DrawReadyFrame* ready = DrawReadyFormFor(target, frame, x, y, w, h, flags))
        BlitFrame(target, *ready, x, y, level, color, flags);
    else
        BlitEncodedFrame(target, frame, x, y, w, h, level, color, flags);
}

void BlitFrameMirrored(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint16_t level, uint16_t color, uint16_t flags)
{
    if (const DrawReadyFrame* ready = DrawReadyFormFor(target, frame, x, y, w, h, flags))
        BlitFrameMirrored(target, *ready, x, y, level, color, flags);
    else
        BlitEncodedFrameMirrored(target, frame, x, y, w, h, level, color, flags);
}
