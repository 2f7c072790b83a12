#pragma once

#include <cstdint>

#include "image/EncodedFrame.h"

// Pixels are source pixels (PixelFormat.h). The encoders print
// "\nError in bitmap data.  Pixel with no associated alpha.\n" and throw
// ConversionError (PixelWithoutAlpha) for a pixel of alpha 0 whose colour is
// neither 0 nor the shadow key. A frame they return belongs to the caller
// (ReleaseEncodedFrame, or a sprite that takes it); on a throw nothing is kept.

// Encodes one row of width pixels at cursor and moves the cursor past it.
// Returns 1 when the row is empty (nothing written), else 0. Runs longer than
// 255 pixels are written as consecutive runs of the same kind.
int EncodeRow(const uint32_t* row, uint16_t width, uint16_t*& cursor);

// As EncodeRow, but a run that starts at a white pixel (0xFFFF, any alpha) is
// transparent and extends over white and clear pixels.
int EncodeRowWhiteTransparent(const uint32_t* row, uint16_t width, uint16_t*& cursor);

// Merges shadow into image (when shadow is not null) and encodes the image.
// Prints "\nError in bitmap data.  Frame too large to encode.\n" and throws
// ConversionError (FrameTooLarge) when a row offset would pass 0xFFFE words.
EncodedFrame* EncodeFrame(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height);

// Encodes with EncodeRowWhiteTransparent; the image is left unchanged.
EncodedFrame* EncodeFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height);

// The shadow image, of the image's size, shows shadow pixels on a plain white or
// black background, told by its first pixel. Every image pixel that is not fully
// opaque and lies under a shadow pixel becomes magenta of alpha 0 (white
// background) or the shadow's colour of alpha 0 (black background). Any other
// background prints "\nShadow file is in invalid format.\n" and throws
// ConversionError (InvalidShadow), the image unchanged. Images of width or
// height 0 are left alone.
void MergeShadow(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height);
