#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// How WritePng stores an image. Every form takes the image's pixels exactly or
// fails the test: the opaque forms take opaque pixels only, the keyed ones
// (a tRNS colour: that of the image's clear pixels, black when it has none)
// clear pixels of that one colour and opaque other colours, grey forms
// grey at a level their depth holds, palettes at most 2^depth different pixels.
enum class PngColour { Rgba, Rgb, RgbKey, Grey, GreyKey, GreyAlpha, Palette, PaletteAlpha };

struct PngForm {
    PngColour colour = PngColour::Rgba;
    int bitDepth = 8;           // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;    // Adam7
    bool roundingNoise = false; // 16-bit samples off b * 257 by up to 128 either way
    bool colourChunks = false;  // gAMA 1.0, cHRM and an iCCP chunk, which must change nothing
};

std::string Describe(const PngForm& form);

// Source pixels (red in the low byte), top row first, as a PNG made by libpng.
std::string EncodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, const PngForm& form = {});
void WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
              const PngForm& form = {});

} // namespace testing_support
