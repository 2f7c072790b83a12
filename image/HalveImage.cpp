#include "image/HalveImage.h"

#include <cstdio>
#include <cstdlib>

#include "image/PixelFormat.h"

namespace {

constexpr uint32_t kShadowPixel = 0x00FF00FF; // magenta of alpha 0

// Byte-wise (sum + 3) / 4, two bytes at a time in 16-bit lanes.
uint32_t CeilingMean(const uint32_t (&pixels)[4])
{
    uint32_t low = 0x00030003;
    uint32_t high = 0x00030003;
    for (uint32_t pixel : pixels) {
        low += pixel & 0x00FF00FF;
        high += pixel >> 8 & 0x00FF00FF;
    }
    return (low >> 2 & 0x00FF00FF) | (high >> 2 & 0x00FF00FF) << 8;
}

} // namespace

// The plain byte-wise mean can break a frame that encodes at full size: a shadow
// pixel mixed with clear ones turns into a coloured alpha pixel (or a coloured
// pixel of alpha 0, which the encoder refuses). So a block is looked at first:
// - with no shadow pixel, it is the plain mean;
// - with shadow pixels and nothing drawn (only clear pixels besides), it is a
//   shadow pixel: thin shadows survive halving;
// - with shadow pixels and drawn pixels (alpha > 0), the drawn pixels win: the
//   mean is taken with the shadow pixels counted as (0, 0, 0, 0).
// A mean of alpha 0 whose colour is not 0 (only from pixels the encoder would
// refuse, or white ones the white rule hides) becomes (0, 0, 0, 0).
uint32_t AveragePixels(uint32_t pixel0, uint32_t pixel1, uint32_t pixel2, uint32_t pixel3)
{
    uint32_t pixels[4] = {pixel0, pixel1, pixel2, pixel3};
    const uint16_t key = shadowKey();
    // The colour bits that ConvertPixel keeps: a pixel is a shadow pixel when they are magenta's.
    const uint32_t keptBits = pixelFormat565 ? 0x00F8FCF8 : 0x00F8F8F8;
    bool anyShadow = false;
    bool anyDrawn = false;
    bool shadow[4];
    for (int i = 0; i < 4; ++i) {
        shadow[i] = (pixels[i] & keptBits) == 0x00F800F8;
        anyShadow |= shadow[i];
        anyDrawn |= !shadow[i] && pixels[i] >> 24 != 0;
    }
    if (anyShadow) {
        if (!anyDrawn)
            return kShadowPixel;
        for (int i = 0; i < 4; ++i)
            if (shadow[i])
                pixels[i] = 0;
    }
    const uint32_t mean = CeilingMean(pixels);
    if (mean >> 24 == 0) {
        uint16_t color;
        uint8_t alpha;
        ConvertPixel(mean, color, alpha);
        if (color != 0 && color != key)
            return 0;
    }
    return mean;
}

uint32_t* HalveImage(const uint32_t* image, uint16_t width, uint16_t height, uint32_t*& out, bool average)
{
    const std::size_t halfWidth = width / 2;
    const std::size_t halfHeight = height / 2;
    const std::size_t count = halfWidth * halfHeight;
    // At least one pixel, so an empty result is still a valid image.
    out = static_cast<uint32_t*>(std::malloc((count == 0 ? 1 : count) * sizeof(uint32_t)));
    if (out == nullptr) {
        std::fputs("Out of memory!\n", stderr);
        std::abort();
    }
    for (std::size_t y = 0; y < halfHeight; ++y) {
        const uint32_t* top = image + 2 * y * width;
        const uint32_t* bottom = top + width;
        uint32_t* target = out + y * halfWidth;
        if (average) {
            for (std::size_t x = 0; x < halfWidth; ++x)
                target[x] = AveragePixels(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
        } else {
            for (std::size_t x = 0; x < halfWidth; ++x)
                target[x] = top[2 * x];
        }
    }
    return out;
}
