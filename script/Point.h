#pragma once

#include <cstdint>

// Hot points, fire points, offsets and animation deltas: x then y, 8 bytes on disk.
struct POINT {
    int32_t x;
    int32_t y;
};
