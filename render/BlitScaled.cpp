/*
 * Draws an encoded frame reduced to sw x sh pixels, each output pixel taken from the frame column
 * and rows that the scaled walks name for it. BlitScaled checks the target, opens the frame's rows
 * and fixes pixel format and flash as template arguments; BlitInFormat fixes the smoothing, and
 * BlitSmoothed picks the path. Frames up to kMaxListedWidth wide list their output columns once
 * and decode each needed row run by run. Wider frames seek one or two RowDecoders column by
 * column. Both paths form values through SampleRules and average smoothed outputs alike.
 */
#include "render/BlitScaled.h"

#include <algorithm>
#include <cstddef>

#include "render/PixelOps.h"
#include "render/ScaledWalk.h"

// Only the header word is consumed; the caller skips an opaque run's colour words itself. An alpha
// run keeps its level where other kinds keep a count, so a header whose count field is 40 sets
// alpha to 40 and returns 1.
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

// How output pixels are formed: from the first row's sample alone, or the
// averages of DRAW_SMOOTH and DRAW_SMOOTH4.
enum class Smoothing { None, Two, Four };

// What one frame pixel yields over the surface pixel at `at`, which only the
// samples that mix with it read.
template <bool k565, bool kFlash>
struct SampleRules {
    // level is handed to TableMix under DRAW_TRANSLUCENT; color is the value an alpha pixel takes
    // under DRAW_EDGE_COLOR.
    uint16_t level;
    uint16_t color;
    uint16_t flags;

    // DRAW_TRANSLUCENT wins over every other flag. The flash form passes FlashAdd the low five
    // bits of the surface pixel. Otherwise DRAW_DARKEN returns before DRAW_GREY is looked at, so
    // with both set only darkening happens.
    uint16_t Opaque(uint16_t k, const uint16_t* at) const
    {
        if (flags & DRAW_TRANSLUCENT)
            return pixel_ops::TableMix<k565>(k, *at, level);
        if constexpr (kFlash) {
            return pixel_ops::FlashAdd<k565>(k, *at & 0x1F);
        } else {
            if (flags & DRAW_DARKEN)
                return pixel_ops::Darken<k565>(k);
            if (flags & DRAW_GREY)
                return GreyPixel(k);
            return k;
        }
    }

    // A shadow pixel ignores the frame colour and every flag: it darkens whatever the surface
    // holds.
    uint16_t Shadow(const uint16_t* at) const { return pixel_ops::Darken<k565>(*at); }

    // Unlike Opaque, darkening and greying both apply here, and the result can still be mixed by
    // the pixel's own alpha: with DRAW_ALPHA_EDGES, alpha 200 mixes at level 200 >> 3 = 25.
    uint16_t Alpha(uint16_t k, unsigned alpha, const uint16_t* at) const
    {
        if (flags & DRAW_EDGE_COLOR)
            return color;
        if (flags & DRAW_TRANSLUCENT)
            return pixel_ops::TableMix<k565>(k, *at, level);
        uint16_t v = k;
        if constexpr (!kFlash) {
            if (flags & DRAW_DARKEN)
                v = pixel_ops::Darken<k565>(v);
            if (flags & DRAW_GREY)
                v = GreyPixel(v);
        }
        if (flags & DRAW_ALPHA_EDGES)
            return pixel_ops::TableMix<k565>(v, *at, alpha >> 3);
        return v;
    }

    // The decoder must already stand at column c: an opaque run's colours start at runStart, so
    // column c reads colour c - runStart, while an alpha run holds one colour.
    uint16_t Sample(const RowDecoder& d, int32_t c, const uint16_t* at) const
    {
        switch (d.kind) {
        case RUN_OPAQUE:
            return Opaque(d.colors[c - d.runStart], at);
        case RUN_SHADOW:
            return Shadow(at);
        case RUN_ALPHA:
            return Alpha(d.colors[0], d.alpha, at);
        default:
            return TRANSPARENT_SAMPLE;
        }
    }

    // Outside the flash draw a zero result is written as 1, so a drawn pixel never leaves 0 on the
    // surface.
    void Write(uint16_t* d, uint16_t value) const
    {
        if constexpr (kFlash)
            *d = value;
        else
            *d = value != 0 ? value : 1;
    }
};

// Forms the smoothed output pixels of one row from the samples a (first row)
// and b (second row) of each output column, writing output i at at(i).
template <bool k565, Smoothing kSmooth, class Rules, class At>
inline void CombineSamples(const Rules& rules, const uint16_t* a, const uint16_t* b, int32_t n, At at)
{
    // The first output's predecessor counts as transparent. Two averages the previous column's
    // second-row sample with this column's first-row sample and skips the write when both previous
    // samples are transparent, so output 0 is never written. Four skips only when all four samples
    // are transparent.
    uint16_t previousFirst = TRANSPARENT_SAMPLE, previousSecond = TRANSPARENT_SAMPLE;
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (kSmooth == Smoothing::Four) {
            if (!(previousFirst == TRANSPARENT_SAMPLE && previousSecond == TRANSPARENT_SAMPLE &&
                  a[i] == TRANSPARENT_SAMPLE && b[i] == TRANSPARENT_SAMPLE))
                rules.Write(at(i), pixel_ops::Average4<k565>(previousFirst, previousSecond, a[i], b[i]));
        } else {
            if (!(previousFirst == TRANSPARENT_SAMPLE && previousSecond == TRANSPARENT_SAMPLE))
                rules.Write(at(i), pixel_ops::Average2<k565>(previousSecond, a[i]));
        }
        previousFirst = a[i];
        previousSecond = b[i];
    }
}

// The frame columns that yield output columns, listed once per draw, so a row
// is sampled run by run rather than column by column.
inline constexpr int32_t kMaxListedWidth = 1024;

// Column values fit uint16_t because only frames at most kMaxListedWidth wide are listed, and
// count must stay within the arrays.
struct ColumnList {
    int32_t count = 0;
    uint16_t columns[kMaxListedWidth];         // frame column of output i
    uint16_t firstAtOrAfter[kMaxListedWidth + 1];  // first output whose column is >= c

    ColumnList(int32_t w, int32_t sw)
    {
        WalkScaledColumns(w, sw, [&](int32_t c) {
            columns[count++] = static_cast<uint16_t>(c);
            return false;
        });
        // One pass over c = 0..w that relies on columns ascending: with columns {0, 2, 3} and w =
        // 4, firstAtOrAfter is {0, 1, 1, 2, 3}.
        int32_t i = 0;
        for (int32_t c = 0; c <= w; ++c) {
            while (i < count && columns[i] < c)
                ++i;
            firstAtOrAfter[c] = static_cast<uint16_t>(i);
        }
    }
};

// The samples of frame row r for every listed output column, read run by run
// exactly as the column-by-column decoder reads them, handed to
// sink.Put(i, sample), or sink.Skip(i, stop) for transparent outputs i to stop - 1.
template <class Rules, class At, class Sink>
inline void SampleRow(const FrameRows& rows, int32_t r, int32_t w, const ColumnList& list, const Rules& rules,
                      At at, Sink&& sink)
{
    RowDecoder d;
    d.Start(rows, r);
    int32_t i = 0;
    while (i < list.count) {
        // A run ending at or before output i's column holds none of the remaining outputs.
        if (d.runEnd <= list.columns[i]) {
            d.ReadRun();
            continue;
        }
        // Outputs i to stop - 1 lie in this run: with columns {0, 2, 3} and runEnd 3, stop is 2,
        // so columns 0 and 2 come from it. The end is cut to w so a run reaching past the width
        // still indexes within firstAtOrAfter's w + 1 entries.
        const int32_t stop = list.firstAtOrAfter[std::min(d.runEnd, w)];
        switch (d.kind) {
        case RUN_OPAQUE:
            for (; i < stop; ++i)
                sink.Put(i, rules.Opaque(d.colors[list.columns[i] - d.runStart], at(i)));
            break;
        case RUN_SHADOW:
            for (; i < stop; ++i)
                sink.Put(i, rules.Shadow(at(i)));
            break;
        case RUN_ALPHA:
            for (; i < stop; ++i)
                sink.Put(i, rules.Alpha(d.colors[0], d.alpha, at(i)));
            break;
        // Transparent runs and kinds without meaning yield no sample; the sink either leaves the
        // surface untouched or marks the outputs transparent.
        default:
            sink.Skip(i, stop);
            i = stop;
            break;
        }
    }
}

// Keeps a row's samples for the averages of the smoothed draws.
struct SampleArray {
    uint16_t* samples;

    void Put(int32_t i, uint16_t sample) { samples[i] = sample; }
    void Skip(int32_t i, int32_t stop) { std::fill(samples + i, samples + stop, TRANSPARENT_SAMPLE); }
};

// Writes each drawn sample where it belongs: without smoothing a sample is the output.
template <class Rules, class At>
struct DirectOutput {
    const Rules& rules;
    At at;

    void Put(int32_t i, uint16_t sample)
    {
        if (sample != TRANSPARENT_SAMPLE)
            rules.Write(at(i), sample);
    }
    // Transparent outputs leave the surface as it is.
    void Skip(int32_t, int32_t) {}
};

template <bool k565, bool kFlash, Smoothing kSmooth>
void BlitListed(const SurfaceRecord& target, const FrameRows& rows, int32_t w, int32_t h, int32_t x, int32_t y,
                int32_t sw, int32_t sh, const SampleRules<k565, kFlash>& rules, bool mirrored)
{
    const ColumnList list(w, sw);
    uint16_t first[kMaxListedWidth], second[kMaxListedWidth];
    // Mirrored, output i lands at x + sw - i, so output 0 is column x + sw, which BlitScaled
    // checked lies inside the surface.
    const int32_t origin = mirrored ? x + sw : x;
    const std::ptrdiff_t step = mirrored ? -1 : 1;
    struct Rows {
        const SurfaceRecord& target;
        const FrameRows& rows;
        const ColumnList& list;
        const SampleRules<k565, kFlash>& rules;
        uint16_t* first;
        uint16_t* second;
        int32_t w, h, origin;
        std::ptrdiff_t step;

        bool Row(int32_t oy, int32_t r, int32_t r2)
        {
            uint16_t* start = SurfaceRow(target, oy) + origin;
            const std::ptrdiff_t s = step;
            const auto at = [start, s](int32_t i) { return start + s * i; };
            // Rows are read where the error terms say, not in one stream, so
            // the next rows' runs are asked for ahead of their turn.
            for (int32_t ahead = r2 + 1; ahead <= r2 + 2 && ahead < h; ++ahead)
                if (const uint16_t* next = rows.Row(ahead)) {
                    __builtin_prefetch(next);
                    // The second prefetch reaches at most 32 words into the row and never past the
                    // last word of the frame's rows.
                    __builtin_prefetch(next + std::min<std::ptrdiff_t>(32, rows.end - 1 - next));
                }
            if constexpr (kSmooth == Smoothing::None) {
                using Output = DirectOutput<SampleRules<k565, kFlash>, decltype(at)>;
                SampleRow(rows, r, w, list, rules, at, Output{rules, at});
            } else {
                SampleRow(rows, r, w, list, rules, at, SampleArray{first});
                // Both samples read the same surface pixel, so one row read twice gives the same samples.
                if (r2 != r)
                    SampleRow(rows, r2, w, list, rules, at, SampleArray{second});
                CombineSamples<k565, kSmooth>(rules, first, r2 != r ? second : first, list.count, at);
            }
            return false;
        }
    };
    WalkScaledRows(h, y, sh, Rows{target, rows, list, rules, first, second, w, h, origin, step});
}

// Frames too wide for a column list: each output pixel decoded on its own.
template <bool k565, bool kFlash, Smoothing kSmooth>
struct ScaledBlitter {
    const SurfaceRecord& target;
    const FrameRows& rows;
    const SampleRules<k565, kFlash>& rules;
    // first decodes row r and second row r2; previousFirst and previousSecond carry the preceding
    // output's samples between Pixel calls and are reset at each BeginRow.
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

    // Every output pixel seeks its own column; without smoothing the second decoder is started but
    // never read. The averaging matches CombineSamples.
    bool Pixel(int32_t ox, int32_t, int32_t c)
    {
        uint16_t* d = row + ox;
        first.Seek(c);
        const uint16_t a = rules.Sample(first, c, d);
        if constexpr (kSmooth == Smoothing::None) {
            if (a != TRANSPARENT_SAMPLE)
                rules.Write(d, a);
            return false;
        }
        second.Seek(c);
        const uint16_t b = rules.Sample(second, c, d);
        if constexpr (kSmooth == Smoothing::Four) {
            if (!(previousFirst == TRANSPARENT_SAMPLE && previousSecond == TRANSPARENT_SAMPLE &&
                  a == TRANSPARENT_SAMPLE && b == TRANSPARENT_SAMPLE))
                rules.Write(d, pixel_ops::Average4<k565>(previousFirst, previousSecond, a, b));
        } else {
            if (!(previousFirst == TRANSPARENT_SAMPLE && previousSecond == TRANSPARENT_SAMPLE))
                rules.Write(d, pixel_ops::Average2<k565>(previousSecond, a));
        }
        previousFirst = a;
        previousSecond = b;
        return false;
    }
};

template <bool k565, bool kFlash, Smoothing kSmooth>
void BlitSmoothed(const SurfaceRecord& target, const FrameRows& rows, int32_t w, int32_t h, int32_t x, int32_t y,
                  int32_t sw, int32_t sh, const SampleRules<k565, kFlash>& rules, bool mirrored)
{
    // ColumnList holds at most kMaxListedWidth columns and indexes firstAtOrAfter by frame column
    // up to w, so wider frames take the per-pixel path.
    if (w <= kMaxListedWidth) {
        BlitListed<k565, kFlash, kSmooth>(target, rows, w, h, x, y, sw, sh, rules, mirrored);
    } else {
        ScaledBlitter<k565, kFlash, kSmooth> blitter{target, rows, rules, {}, {}};
        WalkScaled(w, h, x, y, sw, sh, mirrored, blitter);
    }
}

template <bool k565, bool kFlash>
void BlitInFormat(const SurfaceRecord& target, const FrameRows& rows, int32_t w, int32_t h, int32_t x, int32_t y,
                  int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    const SampleRules<k565, kFlash> rules{level, color, flags};
    // DRAW_SMOOTH4 counts only with DRAW_SMOOTH set: DRAW_SMOOTH4 alone draws unsmoothed.
    if (!(flags & DRAW_SMOOTH))
        BlitSmoothed<k565, kFlash, Smoothing::None>(target, rows, w, h, x, y, sw, sh, rules, mirrored);
    else if (flags & DRAW_SMOOTH4)
        BlitSmoothed<k565, kFlash, Smoothing::Four>(target, rows, w, h, x, y, sw, sh, rules, mirrored);
    else
        BlitSmoothed<k565, kFlash, Smoothing::Two>(target, rows, w, h, x, y, sw, sh, rules, mirrored);
}

template <bool kFlash>
void BlitScaled(const SurfaceRecord& target, const EncodedFrame* frame, int32_t w, int32_t h, int32_t x, int32_t y,
                int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags, bool mirrored)
{
    if (sw <= 0 || sh <= 0 || target.pixels == nullptr)
        return;
    // The whole reduced frame must fit; the sums are taken in 64 bits so an x near INT32_MAX
    // cannot wrap past the test.
    if (x < 0 || y < 0 || int64_t{x} + sw > target.width || int64_t{y} + sh > target.height)
        return;
    // A mirrored draw's first output column is x + sw.
    if (mirrored && int64_t{x} + sw >= target.width)
        return;
    FrameRows rows;
    // A frame whose rows cannot be opened at height h draws nothing.
    if (!OpenFrameRows(frame, h, rows))
        return;
    if (pixelFormat565)
        BlitInFormat<true, kFlash>(target, rows, w, h, x, y, sw, sh, level, color, flags, mirrored);
    else
        BlitInFormat<false, kFlash>(target, rows, w, h, x, y, sw, sh, level, color, flags, mirrored);
}

} // namespace

void BlitFrameScaled(const SurfaceRecord& target, const EncodedFrame* frame, int32_t w, int32_t h, int32_t x,
                     int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags,
                     bool mirrored)
{
    BlitScaled<false>(target, frame, w, h, x, y, sw, sh, level, color, flags, mirrored);
}

void BlitFlashScaled(const SurfaceRecord& target, const EncodedFrame* frame, int32_t w, int32_t h, int32_t x,
                     int32_t y, int32_t sw, int32_t sh, uint16_t level, uint16_t color, uint16_t flags,
                     bool mirrored)
{
    // The flash form runs opaque pixels through FlashAdd and writes results without turning zero
    // into 1.
    BlitScaled<true>(target, frame, w, h, x, y, sw, sh, level, color, flags, mirrored);
}
