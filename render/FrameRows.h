#pragma once

#include <cstddef>
#include <cstdint>

#include "image/EncodedFrame.h"

// An encoded frame opened for reading, bounded by its allocator block: frames
// may come from damaged sprite files, so no offset, count or run may carry a
// reader past the frame's last word.
struct FrameRows {
    const uint16_t* rowOffsets = nullptr;
    const uint16_t* runData = nullptr;
    const uint16_t* end = nullptr; // one past the frame's last word

    // First run header of row i, or nullptr for an EMPTY_ROW row and for an
    // offset that points past the frame.
    const uint16_t* Row(int32_t i) const
    {
        const uint16_t offset = rowOffsets[i];
        if (offset == EMPTY_ROW || offset >= end - runData)
            return nullptr;
        return runData + offset;
    }
};

// Opens a frame that is to be read as h rows. False (draw nothing) for no frame,
// h <= 0, a stored height other than h, or a block too short for its row table.
// The frame must be a block of the program's allocator, as every encoded frame is.
bool OpenFrameRows(const EncodedFrame* frame, int32_t h, FrameRows& rows);

// Walks the runs of one row starting at p, calling the visitor's
// Transparent(j, n), Opaque(j, n, colors), Shadow(j, n) and Alpha(j, alpha, color)
// with j the frame column of the run's first pixel. The row ends after the run
// that carries ROW_END. A damaged row (a run past the frame's width or past its
// last word, or a kind without meaning) ends before that run.
template <class Visitor>
inline void ForEachRun(const uint16_t* p, const uint16_t* end, int32_t w, Visitor& visitor)
{
    int32_t j = 0;
    while (p < end) {
        const uint16_t header = *p++;
        const int32_t count = header & 0xFF;
        switch (RunKind(header)) {
        case RUN_TRANSPARENT:
            if (count > w - j)
                return;
            visitor.Transparent(j, count);
            j += count;
            break;
        case RUN_OPAQUE:
            if (count > w - j || count > end - p)
                return;
            visitor.Opaque(j, count, p);
            p += count;
            j += count;
            break;
        case RUN_SHADOW:
            if (count > w - j)
                return;
            visitor.Shadow(j, count);
            j += count;
            break;
        case RUN_ALPHA: {
            // Alpha pixels come in chains along a sprite's outline: stay in
            // this loop while they last.
            uint16_t alphaHeader = header;
            for (;;) {
                if (j >= w || p >= end)
                    return;
                visitor.Alpha(j, RunCount(alphaHeader), *p);
                ++p;
                ++j;
                if (IsRowEnd(alphaHeader) || p >= end)
                    return;
                if (RunKind(*p) != RUN_ALPHA)
                    break;
                alphaHeader = *p++;
            }
            continue;
        }
        default:
            return;
        }
        if (IsRowEnd(header))
            return;
    }
}

// The surface row py of a target, as 16-bit pixels.
template <class Target>
inline uint16_t* SurfaceRow(const Target& target, int32_t py)
{
    return reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(target.pixels) +
                                       static_cast<std::ptrdiff_t>(py) * target.pitch);
}
