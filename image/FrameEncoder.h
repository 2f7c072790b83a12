#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/EncodedFrame.h"
#include "image/RowClassifier.h"

// Pixels are source pixels (PixelFormat.h). The encoders print
// "\nError in bitmap data.  Pixel with no associated alpha." followed on the
// same line by where (the file named by the EncodingSource in force, x and y),
// the pixel's colour and alpha and how to fix it, and throw ConversionError
// (PixelWithoutAlpha), for a pixel of alpha 0 whose colour is neither 0 nor the
// shadow key. A frame
// they return belongs to the caller (ReleaseEncodedFrame, or a sprite that
// takes it); on a throw nothing is kept.

// Names the file whose frame the encoders on this thread work on while it
// lives, for their messages; halfSize when the coordinates are the half-size frame's.
class EncodingSource {
public:
    explicit EncodingSource(const char* fileName, bool halfSize = false);
    ~EncodingSource();
    EncodingSource(const EncodingSource&) = delete;
    EncodingSource& operator=(const EncodingSource&) = delete;

private:
    const char* previousName_;
    bool previousHalfSize_;
};

// Encodes one row of width pixels at cursor and moves the cursor past it.
// Returns 1 when the row is empty (nothing written), else 0. Runs longer than
// 255 pixels are written as consecutive runs of the same kind.
int EncodeRow(const uint32_t* row, uint16_t width, uint16_t*& cursor);

// As EncodeRow, but a run that starts at a white pixel (0xFFFF, any alpha) is
// transparent and extends over white and clear pixels.
int EncodeRowWhiteTransparent(const uint32_t* row, uint16_t width, uint16_t*& cursor);

// Memory that frames are built in, kept from one frame to the next: an import
// that encodes hundreds of frames through one buffer takes fresh memory (and its
// page faults) only when a frame is larger than every one before it.
class FrameEncodeBuffer {
public:
    // At least count words, or count pixels; earlier contents are not kept.
    uint16_t* Words(std::size_t count);
    uint32_t* Pixels(std::size_t count);
    // Room to classify a row of width pixels; earlier contents are not kept.
    ClassifiedRow Classes(std::size_t width);
    // Frees what it holds when that is more than bytes, so that a buffer kept
    // for long does not hold on to the memory of one unusually large frame.
    void ReleaseAbove(std::size_t bytes);
    std::size_t HeldBytes() const;

private:
    std::unique_ptr<uint16_t[]> words_;
    std::size_t wordCapacity_ = 0;
    std::unique_ptr<uint32_t[]> pixels_;
    std::size_t pixelCapacity_ = 0;
    std::unique_ptr<uint16_t[]> colors_;
    std::unique_ptr<uint8_t[]> alphas_;
    std::unique_ptr<uint64_t[]> classSets_;
    std::size_t classWidth_ = 0;
};

// Every encoder classifies each row in wide steps first (ClassifyRow).
// EncodeFrame and EncodeFrameWhiteTransparent without a buffer use one kept for
// the calling thread (threads never share one; a frame of more than a few
// megabytes of work memory gives its memory back when its call ends).

// Merges shadow into image (when shadow is not null) and encodes the image.
// Prints "\nError in bitmap data.  Frame too large to encode.\n" and throws
// ConversionError (FrameTooLarge) when a row offset would pass 0xFFFE words.
EncodedFrame* EncodeFrame(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height);

// The frame EncodeFrame makes, in one pass: each pixel is merged with its shadow
// pixel as the encoder reads it, and the image is left unchanged.
EncodedFrame* EncodeMergedFrame(const uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height,
                                FrameEncodeBuffer& buffer);

// Encodes with EncodeRowWhiteTransparent; the image is left unchanged.
EncodedFrame* EncodeFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height);
EncodedFrame* EncodeFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height,
                                          FrameEncodeBuffer& buffer);

// EncodeFrame and EncodeFrameWhiteTransparent pixel by pixel with EncodeRow and
// EncodeRowWhiteTransparent: the plain references the tests hold the others to.
EncodedFrame* EncodeFramePlain(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height);
EncodedFrame* EncodeFrameWhiteTransparentPlain(const uint32_t* image, uint16_t width, uint16_t height);

// The half-size frame of a width x height image in one pass, without half-size
// images: the frame EncodeFrame makes of HalveImage(image, averaging) and
// HalveImage(shadow, point sampling) at (width >> 1) x (height >> 1). Neither
// image is changed.
EncodedFrame* EncodeHalfFrame(const uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height,
                              FrameEncodeBuffer& buffer);

// EncodeFrameWhiteTransparent of HalveImage(image, average), in one pass.
EncodedFrame* EncodeHalfFrameWhiteTransparent(const uint32_t* image, uint16_t width, uint16_t height, bool average,
                                              FrameEncodeBuffer& buffer);

// The shadow image, of the image's size, shows shadow pixels on a plain white or
// black background, told by its first pixel. Every image pixel that is not fully
// opaque and lies under a shadow pixel becomes magenta of alpha 0 (white
// background) or the shadow's colour of alpha 0 (black background). Any other
// background prints "\nShadow file is in invalid format.\n" and throws
// ConversionError (InvalidShadow), the image unchanged. Images of width or
// height 0 are left alone.
void MergeShadow(uint32_t* image, const uint32_t* shadow, uint16_t width, uint16_t height);
