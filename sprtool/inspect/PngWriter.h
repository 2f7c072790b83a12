#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Writes an 8-bit RGB PNG (rows of red, green, blue bytes, top row first) to
// stream with libpng. False when libpng reports an error.
bool WritePngRgb(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);
// The same with a fourth byte per pixel, alpha.
bool WritePngRgba(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// The same, made for speed rather than size: no row filters, the quickest
// compression (the viewer's pictures, made while a page waits).
bool WritePngRgbaQuickly(FILE* stream, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
