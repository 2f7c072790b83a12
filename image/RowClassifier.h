#pragma once

#include <cstddef>
#include <cstdint>

// What the run encoder needs to know of each pixel of a row, worked out for the
// whole row at once (several pixels per step where SSE2 is at hand), so that it
// finds the end of a run by looking at bits rather than converting pixel by pixel.
// Bit x % 64 of word x / 64 of each set is pixel x; bits past the row are clear.
struct ClassifiedRow {
    uint16_t* colors; // in the current format, 0 written as 1 (as runs store it); kept for drawn pixels only
    uint64_t* clear;  // colour and alpha 0, or (white rule) white of any alpha
    uint64_t* key;    // the shadow key colour, any alpha
    uint64_t* opaque; // alpha 255 and not the key
    uint8_t* alphas;  // kept for drawn pixels only
};

// Entries a ClassifiedRow's colors keep past the row's width for the run
// encoder, which copies colours in whole steps of eight and so may read (and
// write, in its own buffer) up to seven words past a run.
inline constexpr std::size_t kColorCopySlack = 8;

// How a shadow drawing is merged into the row before it is classified (see
// MergeShadow): none, or on a white or a black background.
enum class ShadowMerge { None, WhiteBackground, BlackBackground };

// The row to classify: width pixels, with shadow (read every shadowStep-th
// pixel, 1 or 2) merged in as merge says.
struct RowToClassify {
    const uint32_t* pixels;
    const uint32_t* shadow;
    std::size_t shadowStep;
    ShadowMerge merge;
    bool whiteTransparent;
};

// Words each bit set of a row of width pixels takes.
inline std::size_t ClassWords(std::size_t width)
{
    return (width + 63) / 64;
}

// Fills out for the row in the current pixel format. out's colors and alphas
// hold width entries and each set ClassWords(width) words.
void ClassifyRow(const RowToClassify& row, std::size_t width, const ClassifiedRow& out);

// The same, one pixel at a time: the reference the fast one is checked against.
void ClassifyRowPlain(const RowToClassify& row, std::size_t width, const ClassifiedRow& out);

// The first pixel from x on (x < width) whose bit in set is clear, or width.
inline std::size_t ClassRunEnd(const uint64_t* set, std::size_t x, std::size_t width)
{
    std::size_t word = x / 64;
    uint64_t outside = ~set[word] & (~uint64_t{0} << (x % 64));
    const std::size_t words = ClassWords(width);
    while (outside == 0) {
        if (++word == words)
            return width;
        outside = ~set[word];
    }
    const std::size_t end = word * 64 + static_cast<std::size_t>(__builtin_ctzll(outside));
    return end < width ? end : width;
}

// The first pixel from x on (x < width) in any of the three sets, or width:
// the end of a stretch of alpha pixels (or of pixels the encoder refuses).
inline std::size_t ClassifiedPixelFrom(const ClassifiedRow& row, std::size_t x, std::size_t width)
{
    std::size_t word = x / 64;
    uint64_t inside = (row.clear[word] | row.key[word] | row.opaque[word]) & (~uint64_t{0} << (x % 64));
    const std::size_t words = ClassWords(width);
    while (inside == 0) {
        if (++word == words)
            return width;
        inside = row.clear[word] | row.key[word] | row.opaque[word];
    }
    const std::size_t end = word * 64 + static_cast<std::size_t>(__builtin_ctzll(inside));
    return end < width ? end : width;
}

inline bool InClass(const uint64_t* set, std::size_t x)
{
    return (set[x / 64] >> (x % 64) & 1) != 0;
}
