#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

// The picture the frame-file layout tests store in every form: a disc with a
// soft edge on a clear background, coloured in 4 x 4 blocks so that a palette
// can hold it. 37 x 29: odd, not a multiple of any tile side, and no Adam7
// pass of it is whole.
inline constexpr uint32_t kSoftDiscWidth = 37;
inline constexpr uint32_t kSoftDiscHeight = 29;

inline std::vector<uint32_t> SoftDisc()
{
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kSoftDiscHeight; ++y)
        for (uint32_t x = 0; x < kSoftDiscWidth; ++x) {
            const double coverage = std::clamp((11.0 - std::hypot(x - 18.3, y - 14.1)) / 2.0, 0.0, 1.0);
            const uint32_t alpha = static_cast<uint32_t>(std::lround(coverage * 255));
            const uint32_t red = 40 + x / 4 * 22;
            const uint32_t green = 230 - y / 4 * 25;
            const uint32_t blue = (x / 4 + y / 4) * 17 % 256;
            pixels.push_back(alpha == 0 ? 0 : red | green << 8 | blue << 16 | alpha << 24);
        }
    return pixels;
}

// What each form can hold of the disc.
inline uint32_t Same(uint32_t pixel)
{
    return pixel;
}
inline uint32_t Opaque(uint32_t pixel)
{
    return pixel | 0xFF000000;
}
inline uint32_t Grey(uint32_t pixel)
{
    return (pixel & 0xFF) * 0x010101 | (pixel & 0xFF000000);
}
inline uint32_t OpaqueGrey(uint32_t pixel)
{
    return Opaque(Grey(pixel));
}

inline std::vector<uint32_t> Transformed(const std::vector<uint32_t>& pixels, uint32_t (*change)(uint32_t))
{
    std::vector<uint32_t> out;
    for (uint32_t pixel : pixels)
        out.push_back(change(pixel));
    return out;
}

} // namespace testing_support
