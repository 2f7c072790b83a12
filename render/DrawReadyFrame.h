#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/EncodedFrame.h"
// BlitFrame and BlitFrameMirrored of a draw-ready frame, which fall back to the
// encoded frame, are declared there.
#include "render/BlitFrame.h"
#include "render/Surface.h"

// An encoded frame laid out for drawing, built once where a program keeps its
// frames. Each kind of pixel gets a list of its own, so no draw decides per
// run what to do: copy spans (opaque pixels with the alpha pixels joined, for
// draws that copy them unblended), opaque-only spans, shadow spans, and the
// alpha pixels one by one in a block that is mixed several at a time. No
// surface pixel is covered by two lists, so they are drawn one after another.
// The encoded frame stays what the sprite holds, measures and stores; this is
// a companion of it, and the encoded frame must outlive it (draws this form
// does not cover, such as frames crossing the surface edge, go through the
// encoded frame).
class DrawReadyFrame {
public:
    struct Span {
        uint16_t column; // first frame column
        uint16_t count;  // pixels
        uint32_t color;  // index of the first colour word in Colors()
    };
    struct ShadowSpan {
        uint16_t row;
        uint16_t column;
        uint16_t count;
    };
    // Alpha pixels are mixed this many at a time; the block is padded to a
    // multiple of it with copies of its last pixel, which mix to the same value.
    static constexpr std::size_t kAlphaGroup = 8;

    // Reads the frame as h rows of w pixels by the blitters' reading rule; a
    // damaged row keeps the runs the 1:1 blitters would draw from it. A frame
    // they would not draw at all gives a form that draws nothing.
    DrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h);

    const EncodedFrame* Source() const { return source_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // False when the encoded frame could not be opened as h rows.
    bool Drawable() const { return drawable_; }

    // Spans of row i with alpha pixels joined to opaque ones, and of opaque pixels only.
    const Span* CopySpans(int32_t i, const Span*& end) const { return Spans(copySpans_, copyRows_, i, end); }
    const Span* OpaqueSpans(int32_t i, const Span*& end) const { return Spans(opaqueSpans_, opaqueRows_, i, end); }
    const uint16_t* Colors() const { return colors_.data(); }
    // Colors() in reverse order, so a span's colours read forward land left to
    // right in a mirrored draw: those of the span at color with count pixels
    // begin at ColorCount() - color - count. Made at the first mirrored draw
    // and kept, as drawing happens on one thread.
    const uint16_t* ReversedColors() const;
    std::size_t ColorCount() const { return colors_.size(); }
    const std::vector<ShadowSpan>& Shadows() const { return shadows_; }

    // The alpha pixels: row << 16 | column, colour word and a >> 3 of each,
    // AlphaBlock() entries padded to whole groups.
    std::size_t AlphaBlock() const { return alphaPlaces_.size(); }
    const uint32_t* AlphaPlaces() const { return alphaPlaces_.data(); }
    const uint16_t* AlphaColors() const { return alphaColors_.data(); }
    const uint8_t* AlphaLevels() const { return alphaLevels_.data(); }

    // Byte offsets of the alpha pixels from the frame's origin (the surface
    // word of column 0, or of column w when mirrored, in row 0) on surfaces of
    // the given pitch; nullptr when they do not fit 32 bits. Made at the first
    // draw at that pitch and direction and kept for the next, as drawing
    // happens on one thread.
    const int32_t* AlphaOffsets(int32_t pitch, bool mirrored) const;

    // Bytes this form holds besides the encoded frame, the offsets and
    // reversed colours made so far included.
    std::size_t MemoryBytes() const;
    // MemoryBytes once the offsets of both directions and the reversed colours are made.
    std::size_t MemoryBytesAtMost() const;

private:
    static void Append(std::vector<Span>& spans, std::size_t rowStart, const Span& span);
    static const Span* Spans(const std::vector<Span>& spans, const std::vector<uint32_t>& rows, int32_t i,
                             const Span*& end)
    {
        end = spans.data() + rows[i + 1];
        return spans.data() + rows[i];
    }

    const EncodedFrame* source_;
    int32_t width_;
    int32_t height_;
    bool drawable_ = false;
    std::vector<uint16_t> colors_;
    std::vector<Span> copySpans_;
    std::vector<uint32_t> copyRows_; // row i's spans are [copyRows_[i], copyRows_[i + 1])
    std::vector<Span> opaqueSpans_;
    std::vector<uint32_t> opaqueRows_;
    std::vector<ShadowSpan> shadows_;
    std::vector<uint32_t> alphaPlaces_;
    std::vector<uint16_t> alphaColors_;
    std::vector<uint8_t> alphaLevels_;
    struct AlphaOffsetList {
        int32_t pitch = 0; // 0: not made yet
        std::vector<int32_t> offsets;
    };
    mutable AlphaOffsetList alphaOffsets_[2]; // unmirrored, mirrored
    mutable std::vector<uint16_t> reversedColors_;
};

// Whether a draw-ready form of a w x h frame draws at (x, y) on target with
// these flags itself; other draws fall back to the encoded frame.
bool DrawReadyFormDraws(const SurfaceRecord& target, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t flags);

// Draws the form at its size as BlitFrame (or, mirrored, BlitFrameMirrored) of
// its encoded frame would. False, with nothing drawn, when the form does not
// cover the draw (not Drawable, or DrawReadyFormDraws says no): the caller then
// draws the encoded frame, as BlitFrame.h's draw-ready overloads do.
bool BlitDrawReadyFrame(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                        uint16_t flags);
bool BlitDrawReadyFrameMirrored(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y,
                                uint16_t level, uint16_t flags);
