/*
 * Builds inputs and plain per-pixel reference models for the render tests. Source images are RGBA
 * words (ClearImage, RandomImage); Encode turns them into EncodedFrames and Decode into a grid of
 * classified FramePixels, while DamagedFrames hands raw word arrays straight to NewEncodedFrame.
 * TestSurface holds a padded, randomly filled 16-bit buffer whose record a Sprite draws into. Each
 * Reference function redoes one drawing mode on a DecodedFrame with the PixelOps helpers, so a
 * test can compare the real blitter's surface word for word through Differences or Changed. The
 * scaled references share SampledLines and ScaledOutputs to choose which frame rows and columns
 * each output pixel shows.
 */
#include "RenderTestSupport.h"

#include <algorithm>
#include <vector>

#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"
#include "render/BlitFrame.h"
#include "render/PixelOps.h"
#include "sprite/Sprite.h"

namespace render_test {

SourceImage ClearImage(int32_t width, int32_t height)
{
    SourceImage image;
    image.width = width;
    image.height = height;
    // The product is taken in size_t, so width times height is not computed in int.
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    return image;
}

// Rows are wholly transparent one time in six; other rows are cut into runs of 1 to 8 pixels, or 1
// to 40 a quarter of the time, and each run keeps one kind: transparent, opaque colour, pure black
// or white, partial alpha 1 to 254, or (255, 0, 255) at any alpha.
SourceImage RandomImage(std::mt19937& random, int32_t width, int32_t height)
{
    SourceImage image = ClearImage(width, height);
    const auto below = [&](uint32_t n) {
        return static_cast<uint32_t>(random() % n);
    };
    for (int32_t row = 0; row < height; ++row) {
        if (below(6) == 0)
            continue; // a wholly transparent row
        int32_t column = 0;
        while (column < width) {
            const uint32_t longest = below(4) == 0 ? 40 : 8;
            // Clamped to what is left of the row, so column ends exactly at width.
            const int32_t length = std::min<int32_t>(width - column, 1 + static_cast<int32_t>(below(longest)));
            const uint32_t choice = below(10);
            for (int32_t m = 0; m < length; ++m, ++column) {
                uint32_t pixel = 0;
                // Drawn for every pixel whatever the choice, so each pixel uses up the same three
                // values before any kind-specific draw.
                const uint32_t r = below(256), g = below(256), b = below(256);
                if (choice < 3)
                    pixel = 0;
                else if (choice < 6)
                    pixel = Rgba(r, g, b, 255);
                else if (choice == 6)
                    pixel = below(2) ? Rgba(0, 0, 0, 255) : Rgba(255, 255, 255, 255);
                else if (choice < 9)
                    pixel = Rgba(r, g, b, 1 + below(254));
                else
                    pixel = Rgba(255, 0, 255, below(256));
                image.At(column, row) = pixel;
            }
        }
    }
    return image;
}

FramePtr Encode(const SourceImage& image)
{
    // EncodeFrame gets a mutable copy, so the caller's image is left as it was.
    std::vector<uint32_t> copy = image.pixels;
    return FramePtr(
        EncodeFrame(copy.data(), nullptr, static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height)));
}

void Blit(TestSurface& surface, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t level,
          uint16_t flags, bool mirrored)
{
    Sprite sprite;
    // The sprite aims at the surface's record, so the blitter writes into the TestSurface's own
    // words.
    sprite.drawTarget = surface.Record();
    if (mirrored)
        BlitFrameMirrored(sprite, frame, x, y, w, h, level, 0x1234, flags);
    else
        BlitFrame(sprite, frame, x, y, w, h, level, 0x1234, flags);
}

// Frames built by hand from raw words through NewEncodedFrame rather than the encoder; the
// trailing comment on each says what is wrong with it.
std::vector<FramePtr> DamagedFrames()
{
    const auto make = [](std::vector<uint16_t> words) {
        return FramePtr(NewEncodedFrame(words.data(), words.size()));
    };
    std::vector<FramePtr> v;
    v.push_back(make({3, 0, 0xFFFF, 0xFFFF, 0xFC05, 1, 2, 3, 4, 5})); // stored height 3, drawn as 2
    v.push_back(make({2, 0, 900, 0xFC02, 0x1111, 0x2222}));           // row 1 starts past the end
    v.push_back(make({2, 0, 0, 0x0C09, 1, 2, 3, 4, 5, 6, 7, 8, 9}));  // a run wider than the frame
    v.push_back(make({2, 0, 0, 0x0C01, 0x3333, 0x0C01}));             // no ROW_END, colours run out
    v.push_back(make({2, 0, 0, 0x0C03, 0x4444}));                     // count past the block
    v.push_back(make({2, 0, 0, 0x0501, 0x0C01, 7}));                  // a kind without meaning
    v.push_back(make({2}));                                           // no row table
    return v;
}

DecodedFrame Decode(const SourceImage& image)
{
    DecodedFrame frame;
    frame.width = image.width;
    frame.height = image.height;
    for (uint32_t source : image.pixels) {
        uint16_t color;
        uint8_t alpha;
        ConvertPixel(source, color, alpha);
        FramePixel pixel;
        // Order matters: a pixel converting to colour 0 with alpha 0 is transparent before the
        // shadow test runs; any other shadowKey() colour is a shadow whatever its alpha, and
        // remaining pixels are opaque only at alpha 255, with colour 0 stored as 1.
        if (color == 0 && alpha == 0)
            pixel.kind = Kind::Transparent;
        else if (color == shadowKey())
            pixel.kind = Kind::Shadow;
        else
            pixel = FramePixel{alpha == 255 ? Kind::Opaque : Kind::Alpha, color != 0 ? color : uint16_t{1}, alpha};
        frame.pixels.push_back(pixel);
    }
    return frame;
}

// Each row carries three padding words past its width, and the whole buffer, padding included,
// starts random, so a stray write beyond a row's end changes a word that Differences counts.
TestSurface::TestSurface(int32_t width, int32_t height, uint32_t seed) : stride_(width + 3)
{
    std::mt19937 random(seed);
    words_.resize(static_cast<size_t>(stride_) * height);
    for (uint16_t& word : words_)
        word = static_cast<uint16_t>(random());
    record_.surface = 0x5EED;
    record_.pixels = words_.data();
    record_.width = width;
    record_.height = height;
    // Pitch is in bytes: two per 16-bit word.
    record_.pitch = stride_ * 2;
}

uint16_t& TestSurface::At(int32_t column, int32_t row)
{
    return words_[static_cast<size_t>(row) * stride_ + column];
}

uint16_t TestSurface::At(int32_t column, int32_t row) const
{
    return words_[static_cast<size_t>(row) * stride_ + column];
}

// Compares every word, padding included; other must hold at least as many words.
int TestSurface::Differences(const TestSurface& other) const
{
    int count = 0;
    for (size_t i = 0; i < words_.size(); ++i)
        count += words_[i] != other.words_[i];
    return count;
}

void ReferenceBlit(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y, uint16_t level,
                   uint16_t flags, bool mirrored)
{
    const int32_t w = frame.width, h = frame.height, W = surface.Width(), H = surface.Height();
    // Only a frame lying wholly off the surface is dropped; otherwise each pixel is clipped on its
    // own.
    if (x <= -w || y <= -h || x >= W || y >= H)
        return;
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            // Mirrored, column j lands at x + w - j, so the frame spans x + 1 to x + w.
            const int32_t px = mirrored ? x + w - j : x + j, py = y + i;
            if (px < 0 || px >= W || py < 0 || py >= H)
                continue;
            const FramePixel& f = frame.At(j, i);
            uint16_t& s = surface.At(px, py);
            switch (f.kind) {
            case Kind::Transparent:
                break;
            case Kind::Shadow:
                s = DarkenPixel(s);
                break;
            case Kind::Opaque:
                // For opaque pixels translucency wins over darkening, which wins over grey; alpha
                // pixels below may be darkened and then greyed, then mixed at alpha >> 3, for
                // example alpha 60 at level 7.
                if (flags & DRAW_TRANSLUCENT)
                    s = MixPixel(f.color, s, level);
                else if (flags & DRAW_DARKEN)
                    s = DarkenPixel(f.color);
                else if (flags & DRAW_GREY)
                    s = GreyPixel(f.color);
                else
                    s = f.color;
                break;
            case Kind::Alpha: {
                if (flags & DRAW_TRANSLUCENT) {
                    s = MixPixel(f.color, s, level);
                    break;
                }
                uint16_t v = f.color;
                if (flags & DRAW_DARKEN)
                    v = DarkenPixel(v);
                if (flags & DRAW_GREY)
                    v = GreyPixel(v);
                s = (flags & DRAW_ALPHA_EDGES) ? MixPixel(v, s, static_cast<int32_t>(f.alpha >> 3)) : v;
                break;
            }
            }
        }
    }
}

namespace {

// Returns the value one frame pixel offers a scaled output, TRANSPARENT_SAMPLE for nothing. Opaque
// pixels: translucent mixing beats flash, which adds the surface's low five bits to the frame
// colour. Alpha pixels: the edge colour beats everything, and flash only skips darkening and
// greying.
uint16_t ScaledSample(const FramePixel& f, uint16_t s, uint16_t level, uint16_t color, uint16_t flags, bool flash)
{
    switch (f.kind) {
    case Kind::Transparent:
        return TRANSPARENT_SAMPLE;
    case Kind::Shadow:
        return DarkenPixel(s);
    case Kind::Opaque:
        if (flags & DRAW_TRANSLUCENT)
            return TableMixPixel(f.color, s, level);
        if (flash)
            return FlashAddPixel(f.color, s & 0x1F);
        if (flags & DRAW_DARKEN)
            return DarkenPixel(f.color);
        if (flags & DRAW_GREY)
            return GreyPixel(f.color);
        return f.color;
    case Kind::Alpha: {
        if (flags & DRAW_EDGE_COLOR)
            return color;
        if (flags & DRAW_TRANSLUCENT)
            return TableMixPixel(f.color, s, level);
        uint16_t v = f.color;
        if (!flash && (flags & DRAW_DARKEN))
            v = DarkenPixel(v);
        if (!flash && (flags & DRAW_GREY))
            v = GreyPixel(v);
        return (flags & DRAW_ALPHA_EDGES) ? TableMixPixel(v, s, f.alpha >> 3) : v;
    }
    }
    return TRANSPARENT_SAMPLE;
}

// The frame rows (or columns) a frame `size` long drawn `scaled` long shows:
// output line n shows the frame line under its centre, (n + 1/2) * size / scaled,
// the upper one where the centre falls on a border; drawn longer than itself,
// a frame shows each line once. The last frame line is never the first sample.
std::vector<int32_t> SampledLines(int32_t size, int32_t scaled)
{
    std::vector<int32_t> lines;
    for (int64_t n = 0;; ++n) {
        const int64_t centreTimesTwiceScaled = (2 * n + 1) * size;
        const int64_t line = std::max(n, (centreTimesTwiceScaled + 2 * scaled - 1) / (2 * scaled) - 1);
        // Stopping past size - 2 means line size - 1 is never returned, and a frame one line long
        // gives no lines at all.
        if (line > size - 2)
            return lines;
        lines.push_back(static_cast<int32_t>(line));
    }
}

// Every output pixel of a scaled draw, row after row; visit(ox, oy, r, r2, c,
// previousC) with r and r2 the two frame rows sampled, c the frame column and
// previousC the column of the output pixel before it in the row (-1 for none).
template <class Visit>
void ScaledOutputs(int32_t w, int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh, bool mirrored, Visit visit)
{
    const std::vector<int32_t> rows = SampledLines(h, sh);
    const std::vector<int32_t> columns = SampledLines(w, sw);
    // The second row lies as many rows further down as each shown row stands for, less one.
    const int32_t k = std::max(0, h / sh - 1);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const int32_t oy = y + static_cast<int32_t>(n);
        // For h = 8 drawn as sh = 4, k is 1 and r2 the row below r; drawn taller than itself k is
        // 0 and r2 equals r.
        const int32_t r2 = std::min(rows[n] + k, h - 1);
        for (std::size_t m = 0; m < columns.size(); ++m) {
            // Mirrored, output m lands at x + sw - m, so the first column is x + sw itself.
            const int32_t ox = mirrored ? x + sw - static_cast<int32_t>(m) : x + static_cast<int32_t>(m);
            visit(ox, oy, rows[n], r2, columns[m], m == 0 ? -1 : columns[m - 1]);
        }
    }
}

} // namespace

void ReferenceScaled(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y, int32_t sw, int32_t sh,
                     uint16_t level, uint16_t color, uint16_t flags, bool mirrored, bool flash)
{
    // Unlike ReferenceBlit nothing is clipped: the whole rectangle must lie on the surface or
    // nothing is drawn.
    if (sw <= 0 || sh <= 0 || x < 0 || y < 0 || x + sw > surface.Width() || y + sh > surface.Height())
        return;
    if (mirrored && x + sw >= surface.Width())
        return;
    // pa and pb carry the previous output pixel's two samples and restart as transparent at each
    // row's first pixel.
    uint16_t pa = TRANSPARENT_SAMPLE, pb = TRANSPARENT_SAMPLE;
    ScaledOutputs(frame.width, frame.height, x, y, sw, sh, mirrored,
                  [&](int32_t ox, int32_t oy, int32_t r, int32_t r2, int32_t c, int32_t previousC) {
                      if (previousC < 0)
                          pa = pb = TRANSPARENT_SAMPLE;
                      uint16_t& s = surface.At(ox, oy);
                      const uint16_t a = ScaledSample(frame.At(c, r), s, level, color, flags, flash);
                      const uint16_t b = ScaledSample(frame.At(c, r2), s, level, color, flags, flash);
                      const auto write = [&](uint16_t v) {
                          // A result of 0 is stored as 1, except when flashing.
                          s = (flash || v != 0) ? v : 1;
                      };
                      const uint16_t T = TRANSPARENT_SAMPLE;
                      // Both samples are taken before s is written. With plain smoothing the first
                      // pixel of each row is never written, as its previous samples are
                      // transparent; four-way smoothing writes unless all four samples are
                      // transparent.
                      if (!(flags & DRAW_SMOOTH)) {
                          if (a != T)
                              write(a);
                      } else if (flags & DRAW_SMOOTH4) {
                          if (!(pa == T && pb == T && a == T && b == T))
                              write(Average4Pixels(pa, pb, a, b));
                      } else if (!(pa == T && pb == T)) {
                          write(Average2Pixels(pb, a));
                      }
                      pa = a;
                      pb = b;
                  });
}

int ReferenceScaledHit(const DecodedFrame& frame, int32_t surfaceWidth, int32_t surfaceHeight, int32_t px, int32_t py,
                       int32_t x, int32_t y, int32_t sw, int32_t sh, bool mirrored)
{
    // A one-row frame yields no sampled rows, so nothing can be hit.
    if (sw <= 0 || sh <= 0 || x < 0 || y < 0 || x + sw > surfaceWidth || y + sh > surfaceHeight || frame.height <= 1)
        return 0;
    // Where the blitter refuses a mirrored draw (its first column x + sw off the surface), nothing is hit.
    if (mirrored && x + sw >= surfaceWidth)
        return 0;
    int hit = 0;
    ScaledOutputs(frame.width, frame.height, x, y, sw, sh, mirrored,
                  [&](int32_t ox, int32_t oy, int32_t r, int32_t r2, int32_t c, int32_t previousC) {
                      if (ox != px || oy != py)
                          return;
                      // Columns from after the previous output's column through this one count, in
                      // both sampled rows; the first output of a row covers columns 0 to c. Shadow
                      // pixels count as hits.
                      for (int32_t column = previousC + 1; column <= c; ++column)
                          for (int32_t row : {r, r2})
                              if (frame.At(column, row).kind != Kind::Transparent)
                                  hit = 1;
                  });
    return hit;
}

void ReferenceFlash(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y)
{
    const int32_t w = frame.width, h = frame.height;
    // The frame must fit wholly on the surface; each drawn pixel adds the frame colour's low five
    // bits to the surface.
    if (x < 0 || y < 0 || x + w > surface.Width() || y + h > surface.Height())
        return;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const FramePixel& f = frame.At(j, i);
            uint16_t& s = surface.At(x + j, y + i);
            if (f.kind == Kind::Shadow)
                s = DarkenPixel(s);
            else if (f.kind != Kind::Transparent)
                s = FlashAddPixel(s, f.color & 0x1F);
        }
}

void ReferenceFlashMirrored(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y, uint16_t level,
                            uint16_t color, uint16_t flags)
{
    const int32_t w = frame.width, h = frame.height;
    // The bound is x + w >= width because column 0 lands at x + w.
    if (x < 0 || y < 0 || x + w >= surface.Width() || y + h > surface.Height())
        return;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const FramePixel& f = frame.At(j, i);
            uint16_t& s = surface.At(x + w - j, y + i);
            if (f.kind == Kind::Shadow)
                s = DarkenPixel(s);
            else if (f.kind == Kind::Opaque)
                s = (flags & DRAW_TRANSLUCENT) ? TableMixPixel(f.color, s, level) : FlashAddPixel(f.color, s & 0x1F);
            else if (f.kind == Kind::Alpha)
                s = (flags & DRAW_EDGE_COLOR)    ? color
                    : (flags & DRAW_TRANSLUCENT) ? TableMixPixel(f.color, s, level)
                    : (flags & DRAW_ALPHA_EDGES) ? TableMixPixel(f.color, s, f.alpha >> 3)
                                                 : f.color;
        }
}

void ReferenceReflection(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y)
{
    const int32_t w = frame.width, h = frame.height;
    if (x < 0 || y < 0 || x + w > surface.Width() || y + h > surface.Height())
        return;
    for (int32_t i = 0; i < h; ++i) {
        // Rows land below the frame with the bottom rows nearest: for h = 4, rows 1 and 2 both go
        // to y + 5, the later mixing over the earlier, and only opaque and alpha pixels mix, at
        // level 4 of 32.
        const int32_t py = y + h + (h - i) / 2;
        if (py >= surface.Height())
            continue;
        for (int32_t j = 0; j < w; ++j) {
            const FramePixel& f = frame.At(j, i);
            if (f.kind == Kind::Opaque || f.kind == Kind::Alpha)
                surface.At(x + j, py) = MixPixel(f.color, surface.At(x + j, py), 4);
        }
    }
}

EncodedFrame* Marker(int32_t w, int32_t h, int32_t column, int32_t row)
{
    SourceImage image = ClearImage(w, h);
    image.At(column, row) = Rgba(255, 0, 0, 255);
    // The caller takes ownership of the returned frame.
    return Encode(image).release();
}

// Lists only points inside each row's width, so padding words are ignored, unlike in Differences.
std::vector<std::pair<int32_t, int32_t>> TestSurface::Changed(const TestSurface& before) const
{
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t row = 0; row < Height(); ++row)
        for (int32_t column = 0; column < Width(); ++column)
            if (At(column, row) != before.At(column, row))
                points.emplace_back(column, row);
    return points;
}

} // namespace render_test
