#pragma once

#include "image/PixelFormat.h"

// Sets the pixel format for one test and puts the old one back. The blend
// tables are filled too, as a program that draws does at start.
class PixelFormatGuard {
public:
    explicit PixelFormatGuard(int format565) : saved_(pixelFormat565)
    {
        pixelFormat565 = format565;
        InitPixelTables();
    }
    ~PixelFormatGuard() { pixelFormat565 = saved_; }
    PixelFormatGuard(const PixelFormatGuard&) = delete;
    PixelFormatGuard& operator=(const PixelFormatGuard&) = delete;

private:
    int saved_;
};

// A source pixel from its bytes.
constexpr uint32_t Rgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return red | green << 8 | blue << 16 | alpha << 24;
}
