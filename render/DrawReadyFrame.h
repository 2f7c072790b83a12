#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
// alpha pixels in lanes that are mixed eight at a time. No
// surface pixel is covered by two lists, nor by two spans of one list, so
// they are drawn in any order: the spans are kept by length, not by place.
// The encoded frame stays what the sprite holds, measures and stores; this is
// a companion of it, and the encoded frame must outlive it (draws this form
// does not cover, such as frames crossing the surface edge, go through the
// encoded frame).
class DrawReadyFrame {
public:
    struct Span {
        uint16_t row;
        uint16_t column; // first frame column
        uint16_t count;  // pixels
        uint32_t color;  // index of the first colour word in Colors()
    };
    struct ShadowSpan {
        uint16_t row;
        uint16_t column;
        uint16_t count;
    };
    // Spans are grouped by length so that a draw copies a whole group with one
    // fixed sequence of stores: a copy loop whose count changes from span to
    // span mispredicts its end at nearly every span. Group 0 holds spans of 1
    // pixel, 1 of 2 to 3, 2 of 4 to 7; group 2 + k those copied as k pieces of
    // eight, the last overlapping (8 pixels for k = 1, else 8k - 7 to 8k), up
    // to 128 pixels; the last group all longer ones.
    static constexpr int kLengthGroups = 20;
    static constexpr int LengthGroup(int32_t n)
    {
        if (n < 8)
            return n <= 1 ? 0 : n < 4 ? 1 : 2;
        const int32_t pieces = (n + 7) / 8;
        return pieces < kLengthGroups - 3 ? 2 + pieces : kLengthGroups - 1;
    }
    // Alpha pixels are mixed eight lanes at a time. Two alpha pixels side by
    // side in a row (most of an anti-aliased outline) share one surface read
    // and write as a pair; the others go one by one. Lanes hold the pairs,
    // four to a group, then the single pixels, eight to a group; a group's
    // last places are padded with copies of its last one, which mix to the
    // same value.
    static constexpr std::size_t kAlphaLanes = 8;

    // Reads the frame as h rows of w pixels by the blitters' reading rule; a
    // damaged row keeps the runs the 1:1 blitters would draw from it. A frame
    // they would not draw at all gives a form that draws nothing.
    DrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h);

    const EncodedFrame* Source() const { return source_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // False when the encoded frame could not be opened as h rows.
    bool Drawable() const { return drawable_; }

    // Spans of length group g with alpha pixels joined to opaque ones, and of opaque pixels only.
    const Span* CopySpans(int g, const Span*& end) const { return Spans(copySpans_, copyGroups_, g, end); }
    const Span* OpaqueSpans(int g, const Span*& end) const { return Spans(opaqueSpans_, opaqueGroups_, g, end); }
    const uint16_t* Colors() const { return colors_.data(); }
    // Colors() in reverse order, so a span's colours read forward land left to
    // right in a mirrored draw: those of the span at color with count pixels
    // begin at ColorCount() - color - count. Made at the first mirrored draw
    // and kept; draws on several threads share it.
    const uint16_t* ReversedColors() const;
    std::size_t ColorCount() const { return colors_.size(); }
    // Shadow spans of length group g.
    const ShadowSpan* Shadows(int g, const ShadowSpan*& end) const { return Spans(shadows_, shadowGroups_, g, end); }

    // Lanes of the alpha pixels: AlphaPairLanes() of pairs first, then the
    // single pixels, AlphaLanes() in all, each a multiple of kAlphaLanes.
    std::size_t AlphaLanes() const { return alphaColors_.size(); }
    std::size_t AlphaPairLanes() const { return alphaPairLanes_; }
    // The places: one for each pair (two lanes) then one for each single
    // pixel. The row of place m, and the column of its left surface word from
    // the frame's origin (the surface word of column 0, or of column w when
    // mirrored): a mirrored pair's left word is its second pixel.
    int32_t AlphaPlaceRow(std::size_t m) const { return static_cast<int32_t>(alphaPlaces_[m] >> 16); }
    int32_t AlphaPlaceColumn(std::size_t m, bool mirrored) const
    {
        const auto column = static_cast<int32_t>(alphaPlaces_[m] & 0xFFFF);
        return mirrored ? -column - (m < alphaPairLanes_ / 2 ? 1 : 0) : column;
    }
    // Colour word and a >> 3 of each lane.
    const uint16_t* AlphaColors() const { return alphaColors_.data(); }
    const uint8_t* AlphaLevels() const { return alphaLevels_.data(); }

    // Byte offsets of the places' left surface words from the frame's origin
    // on surfaces of the given pitch; null when they do not fit 32 bits. The
    // offsets of the first pitch drawn in each direction are made once and
    // kept, shared by every thread; those of another pitch are made per call
    // into the calling thread's own buffer, valid until its next call.
    const int32_t* AlphaOffsets(int32_t pitch, bool mirrored) const;

    // Bytes this form holds besides the encoded frame, the offsets and
    // reversed colours made so far included.
    std::size_t MemoryBytes() const;
    // MemoryBytes once the offsets of both directions and the reversed colours
    // are made.
    std::size_t MemoryBytesAtMost() const;

private:
    using GroupStarts = uint32_t[kLengthGroups + 1]; // group g's spans are [starts[g], starts[g + 1])
    struct AlphaPixel;
    static void Append(std::vector<Span>& spans, const Span& span);
    void LayOutAlphaLanes(const std::vector<AlphaPixel>& pixels);
    template <class Kind>
    static void GroupByLength(std::vector<Kind>& spans, GroupStarts& starts);
    template <class Kind>
    static const Kind* Spans(const std::vector<Kind>& spans, const GroupStarts& starts, int g, const Kind*& end)
    {
        end = spans.data() + starts[g + 1];
        return spans.data() + starts[g];
    }

    const EncodedFrame* source_;
    int32_t width_;
    int32_t height_;
    bool drawable_ = false;
    std::vector<uint16_t> colors_;
    std::vector<Span> copySpans_;
    GroupStarts copyGroups_ = {};
    std::vector<Span> opaqueSpans_;
    GroupStarts opaqueGroups_ = {};
    std::vector<ShadowSpan> shadows_;
    GroupStarts shadowGroups_ = {};
    std::vector<uint32_t> alphaPlaces_;
    std::size_t alphaPairLanes_ = 0;
    std::vector<uint16_t> alphaColors_; // by lane
    std::vector<uint8_t> alphaLevels_;
    // What draws add to the form, on whichever thread draws first. Each part
    // is written once under the lock and published by its flag, so later
    // draws read it without locking. Held by pointer so the form stays movable.
    struct MadeOnDraw {
        std::mutex lock;
        std::atomic<int32_t> offsetPitch[2] = {0, 0}; // unmirrored, mirrored; 0: not made yet
        std::vector<int32_t> offsets[2];
        std::atomic<bool> reversedMade = false;
        std::vector<uint16_t> reversedColors;
    };
    std::unique_ptr<MadeOnDraw> madeOnDraw_ = std::make_unique<MadeOnDraw>();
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
