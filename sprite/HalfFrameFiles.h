#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Result.h"
#include "image/FrameEncoder.h"
#include "image/FrameImage.h"

// Hand-drawn half-size frames: beside a frame image or shadow file NAME.tif an
// artist may put NAME.half.tif, of exactly (width / 2) x (height / 2) pixels,
// which is encoded as that frame's half-size frame instead of the reduction
// of the full-size file.

// The half-size file beside a frame file name: "a.tif" -> "a.half.tif". Empty
// for a name that does not end in ".tif" (such as the flash's empty shadow names).
std::string HalfFrameFileName(const char* frameName);

// A hand-drawn half read, and the file it came from: the half-size name or
// its PNG, as messages give it.
struct HalfFrame {
    OwnedPixels pixels;
    std::string path;
};
// A half-size file framesmith refuses; the reason reads on from the file's
// name: "is 3 x 2 pixels, half of its 8 x 8 frame is 4 x 4", "cannot be read: ...".
struct RefusedHalfFrame : Failure {
    std::string path;
    bool refusedSheet = false; // refused by its sheet or map instead: the reason names it
};

// The half-size file beside frameName for a frame of width x height, read
// without a word printed; no value when there is none (the reduction is used).
Result<std::optional<HalfFrame>, RefusedHalfFrame> ReadHalfFrameFile(const char* frameName, uint16_t width,
                                                                     uint16_t height);

enum class HalfFrameLoadResult {
    Loaded,  // out holds the half-size image (malloc block)
    Absent,  // no half-size file: the reduction is used
    Refused, // reported under label: a half-size file of the wrong size, or one that cannot be read
};

// Loads the half-size file beside frameName for a frame of width x height,
// and gives the file read in path; a refusal is reported under label.
HalfFrameLoadResult LoadHalfFrameFile(const char* label, const char* frameName, uint16_t width, uint16_t height,
                                      uint32_t*& out, std::string& path);

// The half-size frame of a width x height frame with merged shadow: the
// hand-drawn halves where they are given (either may be null), the reduction
// of image (averaged) and shadow (point sampled) where not. With neither half
// given, it is EncodeHalfFrame's frame.
EncodedFrame* EncodeMergedHalfFrame(const uint32_t* image, const uint32_t* shadow, const uint32_t* halfImage,
                                    const uint32_t* halfShadow, uint16_t width, uint16_t height,
                                    FrameEncodeBuffer& buffer);

// The half-size frame of a width x height image encoded by the white rule: half
// when it is given, else the reduction of image (averaged or point sampled).
EncodedFrame* EncodeWhiteTransparentHalfFrame(const uint32_t* image, const uint32_t* half, uint16_t width,
                                              uint16_t height, bool average, FrameEncodeBuffer& buffer);
