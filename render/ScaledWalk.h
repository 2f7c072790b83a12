#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "render/BlitScaled.h"
#include "render/FrameRows.h"

// The reading side of the scaled blitters and the scaled hit test: one decoder
// per sampled frame row, and the walk of the row and column error terms.

// Reads one frame row run by run as the walk asks for columns further right.
struct RowDecoder {
    const uint16_t* cursor = nullptr;
    const uint16_t* end = nullptr;
    const uint16_t* colors = nullptr; // colour words of the current run
    unsigned kind = 0;
    unsigned alpha = 0;
    int32_t runStart = 0; // the current run covers frame columns [runStart, runEnd)
    int32_t runEnd = 0;
    int32_t handled = -1; // last column handled

    void Start(const FrameRows& rows, int32_t row)
    {
        cursor = rows.Row(row);
        end = rows.end;
        handled = -1;
        runStart = runEnd = 0;
        kind = 0;
        if (cursor == nullptr)
            ReadNothingMore();
    }

    // Handles the columns from the last handled one up to c. Returns true when
    // any of them lies in an opaque, shadow or alpha run.
    bool Advance(int32_t c)
    {
        bool drawn = false;
        const int32_t from = handled + 1;
        for (;;) {
            if (IsDrawnKind() && runEnd > from && runStart <= c)
                drawn = true;
            if (c < runEnd)
                break;
            ReadRun();
        }
        handled = c;
        return drawn;
    }

    // Advance for a reader that wants only column c's run, not those passed over.
    void Seek(int32_t c)
    {
        while (c >= runEnd)
            ReadRun();
        handled = c;
    }

    // Moves to the next run; past the frame's end, or at a run whose words
    // the frame lacks, nothing more is read.
    void ReadRun()
    {
        if (cursor >= end) {
            ReadNothingMore();
            return;
        }
        unsigned nextKind, nextAlpha = 0;
        const int32_t count = NextRun(cursor, nextKind, nextAlpha);
        const int32_t dataWords = nextKind == RUN_OPAQUE ? count : nextKind == RUN_ALPHA ? 1 : 0;
        if (dataWords > end - cursor) {
            ReadNothingMore();
            return;
        }
        colors = cursor;
        cursor += dataWords;
        kind = nextKind;
        alpha = nextAlpha;
        runStart = runEnd;
        runEnd = runStart + count;
    }

    bool IsDrawnKind() const { return kind == RUN_OPAQUE || kind == RUN_SHADOW || kind == RUN_ALPHA; }

    // An EMPTY_ROW row, and whatever follows the end of a frame, reads as one
    // transparent span however wide the frame is.
    void ReadNothingMore()
    {
        cursor = end;
        kind = RUN_TRANSPARENT;
        runStart = runEnd;
        runEnd = INT32_MAX;
    }
};

// Walks the output rows of a frame of height h drawn sh rows high from row y:
// visitor.Row(oy, r, r2) handles output row oy from frame rows r and r2 and
// returns true to end the walk. Returns true when the visitor ended it.
template <class Visitor>
inline bool WalkScaledRows(int32_t h, int32_t y, int32_t sh, Visitor&& visitor)
{
    // Distance to the second sampled row; rows past the frame's last are read as the last.
    const int32_t k = static_cast<int32_t>(static_cast<double>(h - sh) / sh);
    int32_t e = 2 * sh - h;
    int32_t oy = y;
    for (int32_t r = 0; r <= h - 2; ++r) {
        if (e < 0) {
            e += 2 * sh;
            continue;
        }
        e += 2 * sh - 2 * h;
        if (visitor.Row(oy, r, std::min(r + k, h - 1)))
            return true;
        ++oy;
    }
    return false;
}

// Calls column(c) for each frame column c of a frame w wide that yields an
// output column at width sw, left to right.
template <class Column>
inline bool WalkScaledColumns(int32_t w, int32_t sw, Column&& column)
{
    int32_t f = 2 * sw - w;
    for (int32_t c = 0; c <= w - 2; ++c) {
        if (f < 0) {
            f += 2 * sw;
            continue;
        }
        f += 2 * sw - 2 * w;
        if (column(c))
            return true;
    }
    return false;
}

// Walks the output rows and columns of a frame of w x h drawn at sw x sh with its
// top-left at (x, y) (first output column x + sw going left when mirrored).
// visitor.BeginRow(oy, r, r2) starts output row oy from frame rows r and r2 and
// returns whether its columns are wanted; visitor.Pixel(ox, oy, c) handles frame
// column c at output (ox, oy) and returns true to end the walk. Returns true
// when the visitor ended it. sw and sh must be positive.
template <class Visitor>
inline bool WalkScaled(int32_t w, int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh, bool mirrored,
                       Visitor& visitor)
{
    struct Rows {
        Visitor& visitor;
        int32_t w, x, sw;
        bool mirrored;

        bool Row(int32_t oy, int32_t r, int32_t r2)
        {
            if (!visitor.BeginRow(oy, r, r2))
                return false;
            int32_t ox = mirrored ? x + sw : x;
            const int32_t step = mirrored ? -1 : 1;
            return WalkScaledColumns(w, sw, [&](int32_t c) {
                if (visitor.Pixel(ox, oy, c))
                    return true;
                ox += step;
                return false;
            });
        }
    };
    return WalkScaledRows(h, y, sh, Rows{visitor, w, x, sw, mirrored});
}
