#pragma once

#include <cstddef>
#include <cstdint>

// Turns decoded TIFF samples (see TiffSampleReader.h) into source pixels.

enum class TiffColour { Rgb, Grey, Palette };

struct TiffSampleLayout {
    TiffColour colour = TiffColour::Rgb;
    uint16_t bitsPerSample = 8;                                // 8 or 16; a palette index is 8 bits
    uint16_t samplesPerPixel = 4;                              // the colour samples, then alpha when there is one more
    bool separatePlanes = false;                               // plane s holds sample s; else samples are interleaved
    bool associatedAlpha = false;                              // colour samples are stored multiplied by alpha
    const uint16_t* colorMap[3] = {nullptr, nullptr, nullptr}; // palette: 256 entries each
};

// Colour samples in front of the alpha sample.
int ColourSamples(TiffColour colour);

// 16-bit samples become the nearest 8-bit value, round(v * 255 / 65535), i.e.
// (v + 128) / 257: a sample stored as b * 257 gives back exactly b, and every
// sample within 128 of it too.
inline uint8_t ReduceSample16(uint32_t v)
{
    return static_cast<uint8_t>((v + 128) / 257);
}

// Undoes associated alpha at the samples' own scale (255 or 65535):
// round(fullScale * stored / alpha), clamped to fullScale, for 0 < alpha < fullScale.
// Opaque and fully clear samples stay as stored.
inline uint32_t UnpremultiplySample(uint32_t stored, uint32_t alpha, uint32_t fullScale)
{
    if (alpha == 0 || alpha >= fullScale)
        return stored;
    const uint64_t colour = (uint64_t{2} * fullScale * stored + alpha) / (uint64_t{2} * alpha);
    return colour < fullScale ? static_cast<uint32_t>(colour) : fullScale;
}

// Room for width * height source pixels (at least one), from malloc; nullptr
// when memory runs out.
uint32_t* AllocateSourceImage(uint32_t width, uint32_t height);

// Builds width * height source pixels from the samples, `planeSize` bytes per
// plane. Allocated with malloc; nullptr when memory runs out.
uint32_t* ConvertSamples(const unsigned char* samples, std::size_t planeSize, uint32_t width, uint32_t height,
                         const TiffSampleLayout& layout);
