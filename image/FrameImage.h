#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// A frame file's image as the loaders decode it: width * height source pixels
// (see PixelFormat.h), top row first, in a malloc block, as the loaders that
// hand out bare pointers return them, so a caller may take it over with release().
struct FreePixels {
    void operator()(uint32_t* pixels) const { std::free(pixels); }
};
using OwnedPixels = std::unique_ptr<uint32_t, FreePixels>;

struct FrameImage {
    OwnedPixels pixels;
    uint16_t width = 0;
    uint16_t height = 0;
};
