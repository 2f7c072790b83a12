#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "image/EncodedFrame.h"
#include "render/DrawReadyFrames.h"
#include "render/Surface.h"
#include "support/PixelFormatGuard.h"

namespace render_test {

using FormatScope = ::PixelFormatGuard;
using ::Rgba;

// A source image, top row first.
struct SourceImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t& At(int32_t column, int32_t row) { return pixels[static_cast<size_t>(row) * width + column]; }
};

// Rows of random runs: transparent, opaque (black and white included), partly
// transparent and magenta shadow pixels, with some wholly transparent rows.
SourceImage RandomImage(std::mt19937& random, int32_t width, int32_t height);
// Every pixel transparent except those set afterwards.
SourceImage ClearImage(int32_t width, int32_t height);

struct FrameDeleter {
    void operator()(EncodedFrame* frame) const { ReleaseEncodedFrame(frame); }
};
using FramePtr = std::unique_ptr<EncodedFrame, FrameDeleter>;

// The encoder's frame of an image in the current pixel format.
FramePtr Encode(const SourceImage& image);

// A frame of w x h with one opaque red pixel, which tells where it was drawn.
EncodedFrame* Marker(int32_t w, int32_t h, int32_t column, int32_t row);

// Frames as a damaged file could hold them, each to be drawn 4 x 2 (the first
// stores height 3): row offsets past the block, runs wider than the frame or
// past the block, no ROW_END, a kind without meaning, no row table.
std::vector<FramePtr> DamagedFrames();

// What one frame pixel is, read straight from the source image by the
// encoder's rules rather than from the runs.
enum class Kind { Transparent, Opaque, Shadow, Alpha };
struct FramePixel {
    Kind kind = Kind::Transparent;
    uint16_t color = 0;
    unsigned alpha = 0;
};
struct DecodedFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<FramePixel> pixels;

    const FramePixel& At(int32_t column, int32_t row) const
    {
        return pixels[static_cast<size_t>(row) * width + column];
    }
};
DecodedFrame Decode(const SourceImage& image);

// A surface with a pitch wider than its rows; the gap between rows must never
// change. Filled with a random background.
class TestSurface {
public:
    TestSurface(int32_t width, int32_t height, uint32_t seed = 7);

    SurfaceRecord& Record() { return record_; }
    uint16_t& At(int32_t column, int32_t row);
    uint16_t At(int32_t column, int32_t row) const;
    const std::vector<uint16_t>& Words() const { return words_; }
    int32_t Width() const { return record_.width; }
    int32_t Height() const { return record_.height; }
    // Number of surface pixels that differ from another surface of the same size.
    int Differences(const TestSurface& other) const;
    // The pixels that differ from another surface of the same size, row by row.
    std::vector<std::pair<int32_t, int32_t>> Changed(const TestSurface& before) const;

private:
    std::vector<uint16_t> words_;
    int32_t stride_; // words per row
    SurfaceRecord record_;
};

// Sets the budget of the forms built on first draw (0: every draw from the
// encoded frame), and puts the old one back.
class FirstDrawBudgetScope {
public:
    explicit FirstDrawBudgetScope(std::size_t bytes) : saved_(FirstDrawFormBudget()) { SetFirstDrawFormBudget(bytes); }
    ~FirstDrawBudgetScope() { SetFirstDrawFormBudget(saved_); }
    FirstDrawBudgetScope(const FirstDrawBudgetScope&) = delete;
    FirstDrawBudgetScope& operator=(const FirstDrawBudgetScope&) = delete;

private:
    std::size_t saved_;
};

// BlitFrame or BlitFrameMirrored of an encoded frame onto the surface.
void Blit(TestSurface& surface, const EncodedFrame* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t level,
          uint16_t flags, bool mirrored);

// Plain per-pixel renderings of the blitter rules, drawn from a DecodedFrame.
void ReferenceBlit(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y, uint16_t level,
                   uint16_t flags, bool mirrored);
void ReferenceScaled(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y, int32_t sw, int32_t sh,
                     uint16_t level, uint16_t color, uint16_t flags, bool mirrored, bool flash);
void ReferenceFlash(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y);
void ReferenceFlashMirrored(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y, uint16_t level,
                            uint16_t color, uint16_t flags);
void ReferenceReflection(TestSurface& surface, const DecodedFrame& frame, int32_t x, int32_t y);
// 1 when (px, py) is an output pixel of the scaled walk into whose frame columns
// (in either sampled row) a drawn pixel falls.
int ReferenceScaledHit(const DecodedFrame& frame, int32_t surfaceWidth, int32_t surfaceHeight, int32_t px, int32_t py,
                       int32_t x, int32_t y, int32_t sw, int32_t sh, bool mirrored);

} // namespace render_test
