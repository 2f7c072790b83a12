#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/EncodedFrame.h"

class Sprite;

// An encoded frame laid out for drawing, built once where a program keeps its
// frames: each row's pixels as spans by kind with every colour word in one
// array, and a second list of spans in which the alpha pixels join their
// opaque neighbours for draws that copy them unblended. The encoded frame stays
// what the sprite holds, measures and stores; this is a companion of it, and
// the encoded frame must outlive it (draws this form does not cover, such as
// frames crossing the surface edge, go through the encoded frame).
class DrawReadyFrame {
public:
    enum class SpanKind : uint8_t { Opaque, Alpha, Shadow };
    struct Span {
        uint16_t column;  // first frame column
        uint16_t count;   // pixels
        SpanKind kind;
        uint32_t color;   // index of the first colour word (opaque and alpha spans)
    };

    // Reads the frame as h rows of w pixels by the blitters' reading rule; a
    // damaged row keeps the runs the 1:1 blitters would draw from it. A frame
    // they would not draw at all gives a form that draws nothing.
    DrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h);

    const EncodedFrame* Source() const { return source_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // False when the encoded frame could not be opened as h rows.
    bool Drawable() const { return drawable_; }

    // Spans of row i by kind, and with alpha pixels joined to opaque ones.
    const Span* KindSpans(int32_t i, const Span*& end) const { return Spans(kindSpans_, kindRows_, i, end); }
    const Span* CopySpans(int32_t i, const Span*& end) const { return Spans(copySpans_, copyRows_, i, end); }
    const uint16_t* Colors() const { return colors_.data(); }
    // a >> 3 of the alpha pixel whose colour word has the same index.
    const uint8_t* Levels() const { return levels_.data(); }

    // Bytes this form holds besides the encoded frame.
    std::size_t MemoryBytes() const;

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
    std::vector<uint8_t> levels_;
    std::vector<Span> kindSpans_;
    std::vector<uint32_t> kindRows_;  // row i's spans are [kindRows_[i], kindRows_[i + 1])
    std::vector<Span> copySpans_;
    std::vector<uint32_t> copyRows_;
};

// The 1:1 blitters of BlitFrame.h drawing a draw-ready frame at its size.
void BlitFrame(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
               uint16_t color, uint16_t flags);
void BlitFrameMirrored(const Sprite& sprite, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                       uint16_t color, uint16_t flags);
