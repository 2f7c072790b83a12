/*
 * Runtime-format entry points for the pixel operations: each call reads pixelFormat565 and
 * forwards to the 5:6:5 or the 5:5:5 instance of the matching pixel_ops template, so callers need
 * not know the surface format, at the cost of one branch per pixel.
 */
#include "render/PixelOps.h"

uint16_t DarkenPixel(uint16_t color)
{
    return pixelFormat565 ? pixel_ops::Darken<true>(color) : pixel_ops::Darken<false>(color);
}

uint16_t MixPixel(uint16_t k, uint16_t s, int32_t t)
{
    return pixelFormat565 ? pixel_ops::Mix<true>(k, s, t) : pixel_ops::Mix<false>(k, s, t);
}

uint16_t TableMixPixel(uint16_t k, uint16_t s, unsigned level)
{
    return pixelFormat565 ? pixel_ops::TableMix<true>(k, s, level) : pixel_ops::TableMix<false>(k, s, level);
}

uint16_t FlashAddPixel(uint16_t color, unsigned i)
{
    return pixelFormat565 ? pixel_ops::FlashAdd<true>(color, i) : pixel_ops::FlashAdd<false>(color, i);
}

uint16_t Average2Pixels(uint16_t a, uint16_t b)
{
    return pixelFormat565 ? pixel_ops::Average2<true>(a, b) : pixel_ops::Average2<false>(a, b);
}

uint16_t Average4Pixels(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return pixelFormat565 ? pixel_ops::Average4<true>(a, b, c, d) : pixel_ops::Average4<false>(a, b, c, d);
}
