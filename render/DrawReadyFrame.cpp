#include "render/DrawReadyFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "render/FrameRows.h"
#include "render/PixelOps.h"
#include "render/RunOps.h"

struct DrawReadyFrame::AlphaPixel {
    uint32_t place; // row << 16 | column
    uint16_t color;
    uint8_t level;
};

DrawReadyFrame::DrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h) : source_(frame), width_(w), height_(h)
{
    std::vector<AlphaPixel> alphaPixels; // in row order
    FrameRows rows;
    if (w <= 0 || w > 0xFFFF || h > 0xFFFF || !OpenFrameRows(frame, h, rows))
        return;
    drawable_ = true;
    for (int32_t i = 0; i < h; ++i) {
        const uint16_t* p = rows.Row(i);
        if (p == nullptr)
            continue;
        const auto row = static_cast<uint16_t>(i);
        // The reading of the 1:1 blitters for frames wholly inside the
        // surface: a damaged row ends before the run that would leave the
        // frame's width or block, or has a kind without meaning.
        int32_t j = 0;
        while (p < rows.end) {
            const uint16_t header = *p++;
            const int32_t count = RunCount(header);
            const Span span{row, uint16_t(j), uint16_t(count), static_cast<uint32_t>(colors_.size())};
            if (RunKind(header) == RUN_ALPHA) {
                if (j >= w || p >= rows.end)
                    break;
                Append(copySpans_, Span{row, span.column, 1, span.color});
                alphaPixels.push_back(
                    AlphaPixel{uint32_t{row} << 16 | span.column, *p, static_cast<uint8_t>(count >> 3)});
                colors_.push_back(*p++);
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
                    Append(copySpans_, span);
                    Append(opaqueSpans_, span);
                    colors_.insert(colors_.end(), p, p + count);
                }
                p += count;
            } else if (RunKind(header) == RUN_SHADOW) {
                if (count > 0) {
                    if (!shadows_.empty() && shadows_.back().row == row &&
                        shadows_.back().column + shadows_.back().count == j)
                        shadows_.back().count = static_cast<uint16_t>(shadows_.back().count + count);
                    else
                        shadows_.push_back(ShadowSpan{row, span.column, span.count});
                }
            } else if (RunKind(header) != RUN_TRANSPARENT) {
                break;
            }
            j += count;
            if (IsRowEnd(header))
                break;
        }
    }
    GroupByLength(copySpans_, copyGroups_);
    GroupByLength(opaqueSpans_, opaqueGroups_);
    GroupByLength(shadows_, shadowGroups_);
    LayOutAlphaLanes(alphaPixels);
    colors_.shrink_to_fit();
    copySpans_.shrink_to_fit();
    opaqueSpans_.shrink_to_fit();
    shadows_.shrink_to_fit();
    alphaPlaces_.shrink_to_fit();
    alphaColors_.shrink_to_fit();
    alphaLevels_.shrink_to_fit();
}

void DrawReadyFrame::LayOutAlphaLanes(const std::vector<AlphaPixel>& pixels)
{
    std::vector<std::size_t> singles;
    for (std::size_t m = 0; m < pixels.size(); ++m) {
        // Columns stay below 0xFFFF, so the next place is the next column of the same row.
        if (m + 1 < pixels.size() && pixels[m + 1].place == pixels[m].place + 1) {
            alphaPlaces_.push_back(pixels[m].place);
            for (const AlphaPixel& pixel : {pixels[m], pixels[m + 1]}) {
                alphaColors_.push_back(pixel.color);
                alphaLevels_.push_back(pixel.level);
            }
            ++m;
        } else {
            singles.push_back(m);
        }
    }
    const auto padGroup = [&](std::size_t lanesPerPlace) {
        while (alphaColors_.size() % kAlphaLanes != 0) {
            alphaPlaces_.push_back(alphaPlaces_.back());
            for (std::size_t lane = 0; lane < lanesPerPlace; ++lane) {
                alphaColors_.push_back(alphaColors_[alphaColors_.size() - lanesPerPlace]);
                alphaLevels_.push_back(alphaLevels_[alphaLevels_.size() - lanesPerPlace]);
            }
        }
    };
    padGroup(2);
    alphaPairLanes_ = alphaColors_.size();
    for (std::size_t m : singles) {
        alphaPlaces_.push_back(pixels[m].place);
        alphaColors_.push_back(pixels[m].color);
        alphaLevels_.push_back(pixels[m].level);
    }
    padGroup(1);
}

// Pixels that continue the row's last span, their colours following its
// colours, lengthen it.
void DrawReadyFrame::Append(std::vector<Span>& spans, const Span& span)
{
    if (!spans.empty()) {
        Span& last = spans.back();
        if (last.row == span.row && last.column + last.count == span.column && last.color + last.count == span.color &&
            last.count + span.count <= 0xFFFF) {
            last.count = static_cast<uint16_t>(last.count + span.count);
            return;
        }
    }
    spans.push_back(span);
}

// Orders the spans by length group, keeping row order within a group, so a
// draw still moves down the frame inside each group.
template <class Kind>
void DrawReadyFrame::GroupByLength(std::vector<Kind>& spans, GroupStarts& starts)
{
    uint32_t next[kLengthGroups] = {};
    for (const Kind& span : spans)
        ++next[LengthGroup(span.count)];
    uint32_t at = 0;
    for (int g = 0; g < kLengthGroups; ++g) {
        starts[g] = at;
        at += std::exchange(next[g], at);
    }
    starts[kLengthGroups] = at;
    std::vector<Kind> grouped(spans.size());
    for (const Kind& span : spans)
        grouped[next[LengthGroup(span.count)]++] = span;
    spans = std::move(grouped);
}

const uint16_t* DrawReadyFrame::ReversedColors() const
{
    MadeOnDraw& made = *madeOnDraw_;
    if (!made.reversedMade.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(made.lock);
        if (!made.reversedMade.load(std::memory_order_relaxed)) {
            made.reversedColors.assign(colors_.rbegin(), colors_.rend());
            made.reversedMade.store(true, std::memory_order_release);
        }
    }
    return made.reversedColors.data();
}

const int32_t* DrawReadyFrame::AlphaOffsets(int32_t pitch, bool mirrored) const
{
    const int64_t farthest = int64_t{height_} * std::abs(int64_t{pitch}) + int64_t{width_} * 2;
    if (pitch == 0 || farthest > INT32_MAX)
        return nullptr;
    const int direction = mirrored ? 1 : 0;
    MadeOnDraw& made = *madeOnDraw_;
    const auto fill = [&](std::vector<int32_t>& offsets) {
        offsets.resize(alphaPlaces_.size());
        for (std::size_t m = 0; m < alphaPlaces_.size(); ++m)
            offsets[m] = AlphaPlaceRow(m) * pitch + AlphaPlaceColumn(m, mirrored) * 2;
        return offsets.data();
    };
    if (made.offsetPitch[direction].load(std::memory_order_acquire) == pitch)
        return made.offsets[direction].data();
    {
        const std::lock_guard<std::mutex> lock(made.lock);
        const int32_t kept = made.offsetPitch[direction].load(std::memory_order_relaxed);
        if (kept == pitch)
            return made.offsets[direction].data();
        if (kept == 0) {
            const int32_t* offsets = fill(made.offsets[direction]);
            made.offsetPitch[direction].store(pitch, std::memory_order_release);
            return offsets;
        }
    }
    // Another thread may be reading the kept offsets: a second pitch gets
    // offsets of this thread's own.
    thread_local std::vector<int32_t> otherPitch;
    return fill(otherPitch);
}

std::size_t DrawReadyFrame::MemoryBytes() const
{
    MadeOnDraw& made = *madeOnDraw_;
    const std::lock_guard<std::mutex> lock(made.lock);
    return sizeof(*this) + sizeof(made) + (colors_.capacity() + made.reversedColors.capacity()) * sizeof(uint16_t) +
           (made.offsets[0].capacity() + made.offsets[1].capacity()) * sizeof(int32_t) +
           (copySpans_.capacity() + opaqueSpans_.capacity()) * sizeof(Span) + shadows_.capacity() * sizeof(ShadowSpan) +
           alphaPlaces_.capacity() * sizeof(uint32_t) + alphaColors_.capacity() * sizeof(uint16_t) +
           alphaLevels_.capacity() * sizeof(uint8_t);
}

std::size_t DrawReadyFrame::MemoryBytesAtMost() const
{
    const auto missing = [](std::size_t needed, std::size_t held) {
        return needed - std::min(needed, held);
    };
    std::size_t bytes = MemoryBytes();
    MadeOnDraw& made = *madeOnDraw_;
    const std::lock_guard<std::mutex> lock(made.lock);
    for (const std::vector<int32_t>& offsets : made.offsets)
        bytes += missing(alphaPlaces_.size(), offsets.capacity()) * sizeof(int32_t);
    bytes += missing(colors_.size(), made.reversedColors.capacity()) * sizeof(uint16_t);
    return bytes;
}

bool DrawReadyFormDraws(const SurfaceRecord& target, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t flags)
{
    // Frames crossing the surface edge, and darkened or grey draws, which
    // scenes seldom ask for, go through the encoded frame.
    return target.pixels != nullptr && (flags & (DRAW_DARKEN | DRAW_GREY)) == 0 && 0 <= x &&
           int64_t{x} < int64_t{target.width} - w && 0 <= y && int64_t{y} < int64_t{target.height} - h;
}

namespace {

// What the spans draw: colours copied (alpha pixels among them), opaque copies
// with alpha pixels mixed by their own alpha, or every colour mixed at the level.
enum class SpanMode { Copy, AlphaEdges, Translucent };

// Calls work(std::integral_constant<int, i>{}) for i = 0 to kCount - 1,
// unrolled, so each call may use i as a template argument or fixed offset.
// Always inlined: the inliner gives up on the longer piece sequences, and a
// call per span would cost what the fixed sequences save.
template <int kCount, class Work>
[[gnu::always_inline]] inline void ForEachIndex(Work&& work)
{
    [&]<int... kIndex>(std::integer_sequence<int, kIndex...>) __attribute__((always_inline))
    {
        (work(std::integral_constant<int, kIndex>{}), ...);
    }
    (std::make_integer_sequence<int, kCount>{});
}

#if defined(__SSE2__)
// Eight surface pixels s mixed with the colours of their lanes, each at its
// lane's level. The products of the colours are worked at every draw, not
// kept with the form: three more multiplies, but 3 bytes read a lane instead
// of 8, and a scene's forms do not fit level 2, where reads cost more than
// multiplies.
template <bool k565>
inline __m128i MixByLevels(__m128i s, const uint16_t* colors, const uint8_t* levels)
{
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors));
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)), _mm_setzero_si128());
    return MixLanes<k565>(s, k, a, _mm_sub_epi16(_mm_set1_epi16(32), a));
}

// The two words of each 32-bit lane swapped: a pair read whole in a mirrored
// draw has its first pixel in its high word.
inline __m128i SwapPairLanes(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

// Mixes every alpha pixel of the frame by its own level, eight lanes at a
// time; at(m) is the surface word of place m. Each group's surface words are
// all read before any is written, so the padding copies of a place mix the
// same value as the place itself. Drawn after the copies, which leave most of
// the surface lines the places fall in already in cache.
template <bool k565, bool kMirrored, class Address>
void MixAlphaLanes(const DrawReadyFrame& frame, Address at)
{
    constexpr std::size_t kLanes = DrawReadyFrame::kAlphaLanes;
    const std::size_t pairLanes = frame.AlphaPairLanes(), lanes = frame.AlphaLanes();
    const uint16_t* colors = frame.AlphaColors();
    const uint8_t* levels = frame.AlphaLevels();
#if defined(__SSE2__)
    static_assert(kLanes == 8);
    // A pair is read and written as one 32-bit word, four to a register.
    for (std::size_t lane = 0; lane < pairLanes; lane += kLanes) {
        uint16_t* p[4];
        __m128i word[4];
        ForEachIndex<4>([&](auto pair) {
            p[pair] = at(lane / 2 + pair);
            int32_t both;
            std::memcpy(&both, p[pair], 4);
            word[pair] = _mm_cvtsi32_si128(both);
        });
        __m128i s = _mm_unpacklo_epi64(_mm_unpacklo_epi32(word[0], word[1]), _mm_unpacklo_epi32(word[2], word[3]));
        if constexpr (kMirrored)
            s = SwapPairLanes(s);
        __m128i v = MixByLevels<k565>(s, colors + lane, levels + lane);
        if constexpr (kMirrored)
            v = SwapPairLanes(v);
        ForEachIndex<4>([&](auto pair) {
            const int32_t both = _mm_cvtsi128_si32(_mm_shuffle_epi32(v, decltype(pair)::value));
            std::memcpy(p[pair], &both, 4);
        });
    }
    // Single pixels lane by lane: only the mixing is done in one register.
    for (std::size_t lane = pairLanes; lane < lanes; lane += kLanes) {
        const std::size_t place = pairLanes / 2 + (lane - pairLanes);
        uint16_t* p[8];
        __m128i s = _mm_setzero_si128();
        ForEachIndex<8>([&](auto single) {
            constexpr int kLane = decltype(single)::value;
            p[kLane] = at(place + kLane);
            s = _mm_insert_epi16(s, *p[kLane], kLane);
        });
        const __m128i v = MixByLevels<k565>(s, colors + lane, levels + lane);
        ForEachIndex<8>([&](auto single) {
            constexpr int kLane = decltype(single)::value;
            *p[kLane] = static_cast<uint16_t>(_mm_extract_epi16(v, kLane));
        });
    }
#else
    // One pixel at a time, the padding copies of a place skipped: a pixel
    // mixed twice would not keep its value.
    const uint16_t* previous = nullptr;
    for (std::size_t lane = 0; lane < lanes;) {
        const bool pair = lane < pairLanes;
        uint16_t* const d = at(pair ? lane / 2 : pairLanes / 2 + (lane - pairLanes));
        const std::size_t width = pair ? 2 : 1;
        for (std::size_t k = 0; k < width && d != previous; ++k) {
            // A pair's second pixel lies one word on, or one word back when mirrored.
            uint16_t* const q = d + (pair && (k == 1) != kMirrored ? 1 : 0);
            *q = pixel_ops::Mix<k565>(colors[lane + k], *q, levels[lane + k]);
        }
        previous = d;
        lane += width;
    }
#endif
}

template <bool k565, bool kMirrored>
void MixAlphaPixels(const SurfaceRecord& target, const DrawReadyFrame& frame, uint16_t* origin)
{
    char* const base = reinterpret_cast<char*>(origin);
    // Kept offsets spare each place the arithmetic of its address.
    if (const int32_t* offsets = frame.AlphaOffsets(target.pitch, kMirrored)) {
        MixAlphaLanes<k565, kMirrored>(frame, [base, offsets](std::size_t m) {
            return reinterpret_cast<uint16_t*>(base + offsets[m]);
        });
        return;
    }
    const std::ptrdiff_t pitch = target.pitch;
    MixAlphaLanes<k565, kMirrored>(frame, [&](std::size_t m) {
        return reinterpret_cast<uint16_t*>(base + frame.AlphaPlaceRow(m) * pitch) +
               frame.AlphaPlaceColumn(m, kMirrored);
    });
}

// Copies the n colours k to d for a span of length group kGroup: one fixed
// sequence of moves, the last overlapping the one before, fits every length
// of the group.
template <int kGroup>
inline void CopyGroupSpan(uint16_t* d, const uint16_t* k, int32_t n)
{
    if constexpr (kGroup == 0) {
        *d = *k;
    } else if constexpr (kGroup == 1) {
        std::memcpy(d, k, 4);
        std::memcpy(d + n - 2, k + n - 2, 4);
    } else if constexpr (kGroup == 2) {
        std::memcpy(d, k, 8);
        std::memcpy(d + n - 4, k + n - 4, 8);
    } else if constexpr (kGroup < DrawReadyFrame::kLengthGroups - 1) {
        ForEachIndex<kGroup - 3>([&](auto piece) {
            std::memcpy(d + 8 * piece, k + 8 * piece, 16);
        });
        std::memcpy(d + n - 8, k + n - 8, 16);
    } else {
        CopyColors(d, k, n);
    }
}

// Copies the spans of one length group. Everything it reads is passed by
// value: the stores could otherwise alias captured variables and have them
// read again for every span.
template <int kGroup, bool kMirrored>
void CopyGroup(const DrawReadyFrame::Span* span, const DrawReadyFrame::Span* end, char* origin, std::ptrdiff_t pitch,
               const uint16_t* colors, std::ptrdiff_t colorCount)
{
    for (; span < end; ++span) {
        uint16_t* row = reinterpret_cast<uint16_t*>(origin + span->row * pitch);
        const int32_t n = span->count;
        if constexpr (kMirrored)
            CopyGroupSpan<kGroup>(row - span->column - (n - 1), colors + (colorCount - span->color - n), n);
        else
            CopyGroupSpan<kGroup>(row + span->column, colors + span->color, n);
    }
}

#if defined(__SSE2__)
// Rewrites the n surface pixels from d, a span of length group kGroup (3 to
// kLengthGroups - 2), in the pieces of eight CopyGroupSpan copies:
// rewrite(s, o) gives the new value of the eight pixels s at offset o. The
// last piece overlaps the one before, so it is read before any piece is
// written, and no pixel is rewritten from a value already rewritten.
template <int kGroup, class Rewrite>
[[gnu::always_inline]] inline void RewriteGroupSpan(uint16_t* d, int32_t n, Rewrite&& rewrite)
{
    __m128i* const lastAt = reinterpret_cast<__m128i*>(d + n - 8);
    const __m128i last = _mm_loadu_si128(lastAt);
    ForEachIndex<kGroup - 3>([&](auto piece) {
        __m128i* const at = reinterpret_cast<__m128i*>(d + 8 * piece);
        _mm_storeu_si128(at, rewrite(_mm_loadu_si128(at), 8 * piece));
    });
    _mm_storeu_si128(lastAt, rewrite(last, n - 8));
}
#endif

// Darkens the n surface pixels from d for a span of length group kGroup, in
// the pieces CopyGroupSpan copies, none darkened twice.
template <bool k565, int kGroup>
inline void DarkenGroupSpan(uint16_t* d, int32_t n)
{
#if defined(__SSE2__)
    if constexpr (kGroup == 0) {
        *d = pixel_ops::Darken<k565>(*d);
    } else if constexpr (kGroup == 1 || kGroup == 2) {
        // Two pieces of 2 or 4 pixels, moved through the low lanes.
        constexpr int kBytes = kGroup == 1 ? 4 : 8;
        constexpr int kPixels = kBytes / 2;
        __m128i first = _mm_setzero_si128(), last = _mm_setzero_si128();
        std::memcpy(&first, d, kBytes);
        std::memcpy(&last, d + n - kPixels, kBytes);
        first = DarkenLanes<k565>(first);
        last = DarkenLanes<k565>(last);
        std::memcpy(d, &first, kBytes);
        std::memcpy(d + n - kPixels, &last, kBytes);
    } else if constexpr (kGroup < DrawReadyFrame::kLengthGroups - 1) {
        RewriteGroupSpan<kGroup>(d, n, [](__m128i s, int32_t) {
            return DarkenLanes<k565>(s);
        });
    } else {
        DarkenRange<k565>(d, n);
    }
#else
    DarkenRange<k565>(d, n);
#endif
}

template <bool k565, int kGroup, bool kMirrored>
void DarkenGroup(const DrawReadyFrame::ShadowSpan* span, const DrawReadyFrame::ShadowSpan* end, char* origin,
                 std::ptrdiff_t pitch)
{
    for (; span < end; ++span) {
        uint16_t* row = reinterpret_cast<uint16_t*>(origin + span->row * pitch);
        DarkenGroupSpan<k565, kGroup>(kMirrored ? row - (span->column + span->count - 1) : row + span->column,
                                      span->count);
    }
}

// Mixes the spans of one length group over the surface at a level, groups
// of eight pixels or more in the pieces of RewriteGroupSpan.
template <bool k565, int kGroup, bool kMirrored>
void MixGroup(const DrawReadyFrame::Span* span, const DrawReadyFrame::Span* end, char* origin, std::ptrdiff_t pitch,
              const uint16_t* colors, int32_t level)
{
    const auto place = [&](const DrawReadyFrame::Span& s) {
        uint16_t* row = reinterpret_cast<uint16_t*>(origin + s.row * pitch);
        return kMirrored ? row - s.column : row + s.column;
    };
#if defined(__SSE2__)
    if constexpr (kGroup >= 3 && kGroup < DrawReadyFrame::kLengthGroups - 1) {
        if (level <= 32) {
            const __m128i kt = _mm_set1_epi16(static_cast<short>(level));
            const __m128i st = _mm_set1_epi16(static_cast<short>(32 - level));
            for (; span < end; ++span) {
                const uint16_t* const k = colors + span->color;
                const int32_t n = span->count;
                // Mirrored, the surface word at offset o from the span's left
                // end takes colour n - 1 - o.
                uint16_t* const left = kMirrored ? place(*span) - (n - 1) : place(*span);
                RewriteGroupSpan<kGroup>(left, n, [&](__m128i s, int32_t o) {
                    const __m128i c =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + (kMirrored ? n - 8 - o : o)));
                    return MixLanes<k565>(s, kMirrored ? ReverseLanes(c) : c, kt, st);
                });
            }
            return;
        }
    }
#endif
    for (; span < end; ++span)
        MixRunAtLevel<k565, kMirrored>(place(*span), colors + span->color, span->count, level);
}

template <bool k565, SpanMode kMode, bool kMirrored>
void DrawSpans(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level)
{
    // Frame column j lands at origin + j, or origin - j when mirrored.
    uint16_t* const origin = SurfaceRow(target, y) + (kMirrored ? x + frame.Width() : x);
    char* const base = reinterpret_cast<char*>(origin);
    const std::ptrdiff_t pitch = target.pitch;
    const auto eachGroup = [](auto&& groupWork) {
        ForEachIndex<DrawReadyFrame::kLengthGroups>(groupWork);
    };
    if constexpr (kMode == SpanMode::Translucent) {
        const uint16_t* colors = frame.Colors();
        eachGroup([&](auto group) {
            const DrawReadyFrame::Span* end;
            const DrawReadyFrame::Span* span = frame.CopySpans(group, end);
            MixGroup<k565, decltype(group)::value, kMirrored>(span, end, base, pitch, colors, level);
        });
    } else {
        // A mirrored draw reads the reversed colours forward, as the plain draw
        // reads its own: reversing them in registers at every draw costs it a
        // sixth of its speed.
        const uint16_t* colors = kMirrored ? frame.ReversedColors() : frame.Colors();
        const auto colorCount = static_cast<std::ptrdiff_t>(frame.ColorCount());
        eachGroup([&](auto group) {
            const DrawReadyFrame::Span* end;
            const DrawReadyFrame::Span* span =
                kMode == SpanMode::AlphaEdges ? frame.OpaqueSpans(group, end) : frame.CopySpans(group, end);
            CopyGroup<decltype(group)::value, kMirrored>(span, end, base, pitch, colors, colorCount);
        });
    }
    eachGroup([&](auto group) {
        const DrawReadyFrame::ShadowSpan* end;
        const DrawReadyFrame::ShadowSpan* span = frame.Shadows(group, end);
        DarkenGroup<k565, decltype(group)::value, kMirrored>(span, end, base, pitch);
    });
    if constexpr (kMode == SpanMode::AlphaEdges)
        MixAlphaPixels<k565, kMirrored>(target, frame, origin);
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

bool Draw(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
          uint16_t flags, bool mirrored)
{
    if (!frame.Drawable() || !DrawReadyFormDraws(target, x, y, frame.Width(), frame.Height(), flags))
        return false;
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
    return true;
}

} // namespace

bool BlitDrawReadyFrame(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y, uint16_t level,
                        uint16_t flags)
{
    return Draw(target, frame, x, y, level, flags, false);
}

bool BlitDrawReadyFrameMirrored(const SurfaceRecord& target, const DrawReadyFrame& frame, int32_t x, int32_t y,
                                uint16_t level, uint16_t flags)
{
    return Draw(target, frame, x, y, level, flags, true);
}
