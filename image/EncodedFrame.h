#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/Memory.h"

// An encoded frame is a run of 16-bit words in a block of the size-recording
// allocator (AllocateEncodedFrame), so MemSize gives its byte length:
//   word 0                 height
//   words 1 .. height      row offsets, counted in words from the start of the
//                          run data, EMPTY_ROW for a row with nothing to draw
//   words height + 1 ...   run data, row after row from the top
// Each run starts with a header word: bits 0-7 count (for RUN_ALPHA the alpha),
// bits 8-11 kind, bits 12-15 ROW_END on the last run of a row. RUN_OPAQUE is
// followed by count colour words, RUN_ALPHA by one; colour words are never 0.
using EncodedFrame = uint16_t;

inline constexpr uint16_t EMPTY_ROW = 0xFFFF;

// Run kinds, as found in bits 8-11 of a header.
inline constexpr uint16_t RUN_TRANSPARENT = 0xA;
inline constexpr uint16_t RUN_OPAQUE = 0xC;
inline constexpr uint16_t RUN_SHADOW = 0xE;
inline constexpr uint16_t RUN_ALPHA = 0xF;
// Bits 12-15 of the last header of a row.
inline constexpr uint16_t ROW_END = 0xF;

inline constexpr int kMaxRunLength = 255;
// Highest row offset: 0xFFFF means an empty row.
inline constexpr uint32_t kMaxRowOffset = 0xFFFE;

inline constexpr uint16_t MakeRunHeader(uint16_t kind, unsigned count, bool rowEnd)
{
    return static_cast<uint16_t>((rowEnd ? ROW_END << 12 : 0) | kind << 8 | (count & 0xFF));
}
inline constexpr unsigned RunKind(uint16_t header)
{
    return header >> 8 & 0xF;
}
inline constexpr unsigned RunCount(uint16_t header)
{
    return header & 0xFF;
}
inline constexpr bool IsRowEnd(uint16_t header)
{
    return (header >> 12) == ROW_END;
}

inline uint16_t EncodedFrameHeight(const EncodedFrame* frame)
{
    return frame[0];
}
inline const uint16_t* EncodedFrameRowOffsets(const EncodedFrame* frame)
{
    return frame + 1;
}
inline const uint16_t* EncodedFrameRunData(const EncodedFrame* frame)
{
    return frame + 1 + frame[0];
}
inline std::size_t EncodedFrameByteLength(const EncodedFrame* frame)
{
    return MemSize(frame);
}

// Every frame is made and released through these, whoever makes it. A sprite
// releases the frames it holds when it is destroyed or given new ones; a frame
// that no sprite holds is released by its holder with ReleaseEncodedFrame.
// The words are left for the maker to fill.
inline EncodedFrame* AllocateEncodedFrame(std::size_t words)
{
    return static_cast<EncodedFrame*>(MemAlloc(MemArrayBytes<EncodedFrame>(words)));
}
// Told of each frame ReleaseEncodedFrame is about to free, or FixFrameColors to
// change, so that what was derived from it (the draw-ready forms) goes with
// it; null while nobody listens.
using EncodedFrameReleaseObserver = void (*)(const EncodedFrame* frame);
extern std::atomic<EncodedFrameReleaseObserver> encodedFrameReleaseObserver;
inline void ReleaseEncodedFrame(EncodedFrame* frame)
{
    if (frame != nullptr) {
        if (const EncodedFrameReleaseObserver observer = encodedFrameReleaseObserver.load(std::memory_order_acquire))
            observer(frame);
    }
    MemFree(frame);
}
// A new frame holding a copy of count words: what the encoder hands out.
EncodedFrame* NewEncodedFrame(const uint16_t* words, std::size_t count);

// Brings the 5:6:5 colour words of a frame just read from a file into the current
// pixel format (0 becomes 1). Apply once per loaded frame. The frame must come
// from AllocateEncodedFrame: the walk never leaves its MemSize bytes, so a
// damaged frame cannot make it write past the block.
void FixFrameColors(EncodedFrame* frame);
