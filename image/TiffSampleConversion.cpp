/*
 * Turns decoded TIFF samples, 8 or 16 bits wide and interleaved or in separate planes, into a
 * malloc'd source image of one 32-bit pixel each. ConvertSamples allocates the image and MakeTable
 * records where each used sample of pixel 0 lies and how far apart pixels are. ConvertDirect (RGB
 * or grey) or ConvertPalette then reads every pixel through that table. Only the colour samples,
 * and at most the one alpha sample right after them, are read.
 */
#include "image/TiffSampleConversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Where sample s of pixel 0 is, and how far apart pixels are, counted in samples.
template <typename Sample>
struct SampleTable {
    const unsigned char* start[4];
    std::size_t stride;

    // The sample is copied out rather than read through a cast pointer, since a 16-bit sample in
    // the byte buffer need not be aligned; in 16-bit interleaved RGBA, pixel 2's blue lies at
    // start[2] + 2 * 4 * 2 bytes.
    uint32_t At(int s, std::size_t pixel) const
    {
        Sample value;
        std::memcpy(&value, start[s] + pixel * stride * sizeof(Sample), sizeof(Sample));
        return value;
    }
};

template <typename Sample>
uint8_t ToByte(uint32_t v)
{
    if constexpr (sizeof(Sample) == 1)
        return static_cast<uint8_t>(v);
    else
        return ReduceSample16(v);
}

template <typename Sample>
void ConvertDirect(const SampleTable<Sample>& table, bool hasAlpha, bool associated, int alphaSample,
                   const int colourSample[3], std::size_t count, uint32_t* out)
{
    // Stands in for alpha when the file has none, and is the scale UnpremultiplySample works
    // against.
    constexpr uint32_t fullScale = sizeof(Sample) == 1 ? 0xFF : 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t alpha = hasAlpha ? table.At(alphaSample, i) : fullScale;
        const uint8_t alphaByte = ToByte<Sample>(alpha);
        // A pixel that comes out fully clear only because of the reduction to 8 bits
        // (or whose stored colour is premultiplied) is transparent: its colour means
        // nothing at alpha 0, and the encoder refuses colour without alpha.
        if (alphaByte == 0 && (sizeof(Sample) != 1 || associated)) {
            out[i] = 0;
            continue;
        }
        // Alpha takes the top byte and colour sample c takes byte c, so the first colour sample is
        // the low byte; grey points all three at sample 0.
        uint32_t pixel = uint32_t{alphaByte} << 24;
        for (int c = 0; c < 3; ++c) {
            uint32_t colour = table.At(colourSample[c], i);
            if (associated)
                colour = UnpremultiplySample(colour, alpha, fullScale);
            pixel |= uint32_t{ToByte<Sample>(colour)} << 8 * c;
        }
        out[i] = pixel;
    }
}

void ConvertPalette(const SampleTable<uint8_t>& table, bool hasAlpha, const uint16_t* const colorMap[3],
                    std::size_t count, uint32_t* out)
{
    // Old writers stored 8-bit entries; a map with no entry above 255 is taken as one.
    bool eightBitMap = true;
    // One entry of 256 or more makes the whole map 16-bit, so every entry then goes through
    // ReduceSample16.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            eightBitMap = eightBitMap && colorMap[c][i] < 256;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = 0;
        for (int c = 0; c < 3; ++c) {
            const uint16_t entry = colorMap[c][i];
            colours[i] |= uint32_t{eightBitMap ? static_cast<uint8_t>(entry) : ReduceSample16(entry)} << 8 * c;
        }
    }
    // An 8-bit index cannot pass 255, so it always falls inside colours; a palette's alpha sample
    // is used as stored.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = colours[table.At(0, i)] | (hasAlpha ? table.At(1, i) : 0xFFu) << 24;
}

template <typename Sample>
SampleTable<Sample> MakeTable(const unsigned char* samples, std::size_t planeSize, const TiffSampleLayout& layout,
                              int used)
{
    SampleTable<Sample> table{};
    // Planes are planeSize bytes apart with adjacent pixels; interleaved samples sit side by side,
    // so 16-bit grey with alpha gives start[1] two bytes in and a stride of 2 samples.
    table.stride = layout.separatePlanes ? 1 : layout.samplesPerPixel;
    for (int s = 0; s < used; ++s)
        table.start[s] = layout.separatePlanes ? samples + s * planeSize : samples + s * sizeof(Sample);
    return table;
}

} // namespace

int ColourSamples(TiffColour colour)
{
    return colour == TiffColour::Rgb ? 3 : 1;
}

uint32_t* AllocateSourceImage(uint32_t width, uint32_t height)
{
    // Sides are at most 65535 (or the product would not fit 32 bits), so this cannot overflow.
    const std::size_t count = std::max<std::size_t>(std::size_t{width} * height, 1);
    // A zero-sized image still gets one pixel, so malloc is never asked for zero bytes.
    return static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
}

uint32_t* ConvertSamples(const unsigned char* samples, std::size_t planeSize, uint32_t width, uint32_t height,
                         const TiffSampleLayout& layout)
{
    const std::size_t count = std::size_t{width} * height;
    uint32_t* image = AllocateSourceImage(width, height);
    if (image == nullptr)
        return nullptr;
    const int colourSamples = ColourSamples(layout.colour);
    // Only the first sample past the colour ones counts as alpha: RGB with 5 samples reads samples
    // 0 to 3, and the stride skips the fifth.
    const bool hasAlpha = layout.samplesPerPixel > colourSamples;
    const int used = colourSamples + (hasAlpha ? 1 : 0);
    const int rgb[3] = {0, 1, 2};
    const int grey[3] = {0, 0, 0};
    const int* colourSample = layout.colour == TiffColour::Rgb ? rgb : grey;
    if (layout.colour == TiffColour::Palette)
        ConvertPalette(MakeTable<uint8_t>(samples, planeSize, layout, used), hasAlpha, layout.colorMap, count, image);
    else if (layout.bitsPerSample == 16)
        ConvertDirect(MakeTable<uint16_t>(samples, planeSize, layout, used), hasAlpha, layout.associatedAlpha,
                      colourSamples, colourSample, count, image);
    else
        ConvertDirect(MakeTable<uint8_t>(samples, planeSize, layout, used), hasAlpha, layout.associatedAlpha,
                      colourSamples, colourSample, count, image);
    return image;
}
