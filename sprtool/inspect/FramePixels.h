#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/EncodedFrame.h"

// An encoded frame taken back apart into pixels, and the frame files that
// framesmith encodes back into exactly that frame.

enum class PixelKind : uint8_t { Clear, Colour, Shadow };

struct FramePixel {
    PixelKind kind = PixelKind::Clear;
    uint8_t alpha = 0;    // 255 for an opaque run, the run's alpha for an alpha pixel
    uint16_t colour = 0;  // the stored 5:6:5 word of a Colour pixel
};

// The pixels of a width x height frame, top row first. False, with the reason,
// when the frame's runs do not cover exactly width x height or leave its block.
bool DecodeFramePixels(const EncodedFrame* frame, uint16_t width, uint16_t height, std::vector<FramePixel>& pixels,
                       std::string& reason);

// A stored 5:6:5 word as a source pixel (red in the low byte) that converts
// back to the same word: each component's top bits repeated into its low bits,
// and the word 1, which the encoder stores for black, as black.
uint32_t ExpandColour(uint16_t colour, uint8_t alpha);

// Files of a frame whose shadow is merged into it (Sprite, FacedSprite):
// the image holds the drawn pixels; shadow pixels go to the shadow file, drawn
// black on white, except one in the top-left corner, whose place in the shadow
// file tells its background: that one stays in the image as opaque magenta,
// as do all of them when the frame has no shadow file (withShadowFile unset).
std::vector<uint32_t> MergedFrameImage(const std::vector<FramePixel>& pixels, bool withShadowFile);
std::vector<uint32_t> MergedFrameShadow(const std::vector<FramePixel>& pixels);
// Whether the shadow file has any shadow pixel to carry.
bool NeedsShadowFile(const std::vector<FramePixel>& pixels);

// The file of a frame encoded by the white rule (FacedSpriteWshadow images and
// shadow frames): clear pixels clear, shadow pixels opaque magenta.
std::vector<uint32_t> WhiteRuleFrameImage(const std::vector<FramePixel>& pixels);

// Whether two encoded frames hold the same words (null equals null).
bool SameEncodedFrame(const EncodedFrame* a, const EncodedFrame* b);
