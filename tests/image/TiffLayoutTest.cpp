/*
 * Checks that the TIFF frame loader reads many storage layouts of one soft-edged disc image to the
 * same pixels, and the same sprite file, as a plain file does. It also checks that associated
 * alpha is undone within rounding and that unreadable or damaged files are refused. Each case
 * writes a TIFF through the fixture with chosen options, reads it back through Load and compares
 * it with the disc after the layout's source transform. ConvertFrame runs the framesmith
 * executable on a one-frame good so that whole sprite files can be compared. The last two tests
 * check the sample helpers on every 16-bit value and on every 8-bit stored and alpha pair.
 */
#include "image/TiffFrameLoader.h"
#include "image/TiffSampleConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProgram.h"
#include "support/SoftDisc.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::Grey;
using testing_support::Opaque;
using testing_support::OpaqueGrey;
using testing_support::Same;
using testing_support::SoftDisc;
using testing_support::TempDir;
using testing_support::TiffAlpha;
using testing_support::TiffColourModel;
using testing_support::TiffCompression;
using testing_support::TiffOptions;
using testing_support::Transformed;

constexpr uint32_t kWidth = testing_support::kSoftDiscWidth;
constexpr uint32_t kHeight = testing_support::kSoftDiscHeight;

// Copies the loaded pixels into a vector so that whole images can be compared with EXPECT_EQ. A
// refused file gives an empty vector, so the comparison with the source fails instead of
// dereferencing null.
std::vector<uint32_t> Load(const std::filesystem::path& path)
{
    uint16_t width = 0, height = 0;
    testing_support::LoadedImage image(LoadTiffFrame(path.c_str(), width, height));
    if (image == nullptr)
        return {};
    EXPECT_EQ(width, kWidth) << path;
    EXPECT_EQ(height, kHeight) << path;
    return std::vector<uint32_t>(image.get(), image.get() + std::size_t{width} * height);
}

// Converts a one-frame trade good whose frame image is written by `write` and
// returns the sprite file.
template <typename Write>
std::string ConvertFrame(Write write)
{
    // The directory and everything in it are removed when the function returns, so the sprite is
    // read out as a string first.
    TempDir dir;
    // The script describes good 7 with one idle sprite of one frame, and its frame file must sit
    // at 7/gg07a.0.tif, which is where write puts it.
    dir.WriteFile("gg07.txt",
                  "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 "
                  "SPRITE_WIDTH 37 SPRITE_HEIGHT 29 SPRITE_HOT_POINT 18 20 } "
                  "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 "
                  "ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } }");
    std::filesystem::create_directory(dir / "7");
    write(dir / "7/gg07a.0.tif");
    // Runs the real executable on good 7 inside the temporary directory; the exact console text is
    // the check that the conversion succeeded.
    const auto run = testing_support::RunProgram(FRAMESMITH_EXE, {"-g", "7"}, dir.Path());
    EXPECT_EQ(run.out, "Good Processing 'gg07.txt'\n [Idle.]\nConversion completed successfully.\n");
    return dir.ReadFile("gg07.spr");
}

// Colour within the rounding that storing it multiplied by alpha costs.
void ExpectWithinPremultiplyRounding(uint32_t got, uint32_t want, const std::string& where)
{
    // Alpha must match exactly, and each colour channel may be off by up to 127.5 / alpha + 0.5.
    // At alpha 61 that is about 2.59, so an error of 2 passes, and at alpha 255 it is 1.0.
    const uint32_t alpha = want >> 24;
    ASSERT_EQ(got >> 24, alpha) << where;
    if (alpha == 0)
        return; // a clear pixel keeps no colour
    for (int shift = 0; shift < 24; shift += 8) {
        const int error = std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF));
        EXPECT_LE(error, 127.5 / alpha + 0.5) << where << " channel " << shift / 8 << " alpha " << alpha;
    }
}

// One storage layout to test: a label for failure messages, the fixture's write options, and the
// transform applied to the disc before writing, so that each layout is compared with what it can
// hold.
struct Layout {
    const char* name;
    TiffOptions options;
    uint32_t (*source)(uint32_t); // what the layout can hold of the disc
};

// Layouts expected to load to exactly the transformed disc and to convert to byte-identical
// sprites, across compressions, predictor, byte order, strips, tiles, separate planes, 16-bit
// samples, grey and palette.
const Layout kLayouts[] = {
    {"lzw strips of 5", {.compression = TiffCompression::Lzw, .rowsPerStrip = 5}, Same},
    {"deflate predictor rows", {.compression = TiffCompression::Deflate, .predictor = true, .rowsPerStrip = 1}, Same},
    {"big-endian packbits", {.compression = TiffCompression::PackBits, .rowsPerStrip = 7, .bigEndian = true}, Same},
    {"extra sample unspecified", {.alpha = TiffAlpha::Unspecified}, Same},
    {"tiles 16 deflate", {.compression = TiffCompression::Deflate, .tileSide = 16}, Same},
    {"one tile 48", {.tileSide = 48}, Same},
    {"planes lzw strips of 7", {.compression = TiffCompression::Lzw, .rowsPerStrip = 7, .separatePlanes = true}, Same},
    {"planes tiles 16", {.separatePlanes = true, .tileSide = 16}, Same},
    {"16-bit strips", {.rowsPerStrip = 4, .bitsPerSample = 16}, Same},
    {"16-bit off by rounding, big-endian lzw predictor",
     {.compression = TiffCompression::Lzw,
      .predictor = true,
      .bitsPerSample = 16,
      .roundingNoise = true,
      .bigEndian = true},
     Same},
    {"16-bit tiled planes deflate",
     {.compression = TiffCompression::Deflate,
      .bitsPerSample = 16,
      .roundingNoise = true,
      .separatePlanes = true,
      .tileSide = 16},
     Same},
    {"16-bit planes strips", {.rowsPerStrip = 3, .bitsPerSample = 16, .separatePlanes = true}, Same},
    {"rgb without alpha", {.alpha = TiffAlpha::None}, Opaque},
    {"rgb 16-bit tiles without alpha", {.alpha = TiffAlpha::None, .bitsPerSample = 16, .tileSide = 32}, Opaque},
    {"grey with alpha", {.colour = TiffColourModel::Grey}, Grey},
    {"grey with alpha 16-bit planes",
     {.colour = TiffColourModel::Grey, .bitsPerSample = 16, .roundingNoise = true, .separatePlanes = true},
     Grey},
    {"grey tiles", {.colour = TiffColourModel::Grey, .alpha = TiffAlpha::None, .tileSide = 16}, OpaqueGrey},
    {"palette with alpha", {.compression = TiffCompression::Lzw, .colour = TiffColourModel::Palette}, Same},
    {"palette with alpha, planes tiles",
     {.colour = TiffColourModel::Palette, .separatePlanes = true, .tileSide = 16},
     Same},
    {"palette", {.colour = TiffColourModel::Palette, .alpha = TiffAlpha::None}, Opaque},
    {"palette with an 8-bit colour map", {.colour = TiffColourModel::Palette, .eightBitColorMap = true}, Same},
};

// Layouts with premultiplied colour or with extra samples after alpha; these are checked only
// within premultiply rounding, never for exact pixels or identical sprites.
const Layout kAssociatedLayouts[] = {
    {"associated strips", {.rowsPerStrip = 4, .alpha = TiffAlpha::Associated}, Same},
    {"associated tiles planes lzw",
     {.compression = TiffCompression::Lzw, .alpha = TiffAlpha::Associated, .separatePlanes = true, .tileSide = 16},
     Same},
    {"associated 16-bit", {.alpha = TiffAlpha::Associated, .bitsPerSample = 16}, Same},
    {"associated 16-bit tiled planes",
     {.alpha = TiffAlpha::Associated, .bitsPerSample = 16, .separatePlanes = true, .tileSide = 32},
     Same},
    {"grey associated", {.colour = TiffColourModel::Grey, .alpha = TiffAlpha::Associated}, Grey},
    {"16 samples a pixel, masks after alpha", {.extraMasks = 12}, Same},
    {"16 samples a pixel in planes", {.bitsPerSample = 16, .separatePlanes = true, .extraMasks = 12}, Same},
};

void WriteLayout(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, const TiffOptions& options)
{
    testing_support::WriteTiffRGBA(path, kWidth, kHeight, testing_support::PixelBytes(pixels), options);
}

TEST(TiffLayouts, EveryLayoutGivesThePlainFilesPixelsAndSprite)
{
    TempDir dir;
    const std::vector<uint32_t> disc = SoftDisc();
    // Keyed by transform, so the plain-file sprite is converted once for each transform and reused
    // by every layout that shares it.
    std::map<uint32_t (*)(uint32_t), std::string> plainSprites;
    for (const Layout& layout : kLayouts) {
        const std::vector<uint32_t> source = Transformed(disc, layout.source);
        // The plain file must round-trip exactly first, so that a mismatch on the layout file can
        // only come from the layout.
        WriteLayout(dir / "plain.tif", source, {});
        ASSERT_EQ(Load(dir / "plain.tif"), source);
        WriteLayout(dir / "layout.tif", source, layout.options);
        EXPECT_EQ(Load(dir / "layout.tif"), source) << layout.name;

        std::string& plainSprite = plainSprites[layout.source];
        if (plainSprite.empty())
            plainSprite = ConvertFrame([&](const auto& path) {
                WriteLayout(path, source, {});
            });
        EXPECT_EQ(ConvertFrame([&](const auto& path) {
                      WriteLayout(path, source, layout.options);
                  }),
                  plainSprite)
            << layout.name;
    }
}

TEST(TiffLayouts, AssociatedAlphaIsUndoneWithinRounding)
{
    TempDir dir;
    const std::vector<uint32_t> disc = SoftDisc();
    for (const Layout& layout : kAssociatedLayouts) {
        const std::vector<uint32_t> source = Transformed(disc, layout.source);
        WriteLayout(dir / "layout.tif", source, layout.options);
        const std::vector<uint32_t> loaded = Load(dir / "layout.tif");
        ASSERT_EQ(loaded.size(), source.size()) << layout.name;
        int partlyClear = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            ExpectWithinPremultiplyRounding(loaded[i], source[i],
                                            std::string(layout.name) + " pixel " + std::to_string(i));
            // Counts pixels with alpha strictly between 0 and 255, the only ones where
            // premultiplying loses colour.
            partlyClear += (source[i] >> 24) > 0 && (source[i] >> 24) < 255;
        }
        // Needing more than 50 such pixels keeps the tolerance check from passing trivially on an
        // image made only of opaque and clear pixels.
        EXPECT_GT(partlyClear, 50);
        // Its colours differ from the plain file's by rounding, but it converts.
        ConvertFrame([&](const auto& path) {
            WriteLayout(path, source, layout.options);
        });
    }
}

// libtiff's RGBA conversion would give this pixel's grey times its alpha, or
// drop the alpha of 16-bit samples.
TEST(TiffLayouts, GreyWithAlphaKeepsTheSourceGrey)
{
    TempDir dir;
    std::vector<uint32_t> pixels(kWidth * kHeight, 0xFFFFFFFF);
    pixels[5] = 0x3DD9D9D9; // grey 0xD9 at alpha 61, as on the edge of a shape
    for (int bits : {8, 16}) {
        WriteLayout(dir / "grey.tif", pixels, {.colour = TiffColourModel::Grey, .bitsPerSample = bits});
        const std::vector<uint32_t> loaded = Load(dir / "grey.tif");
        ASSERT_EQ(loaded.size(), pixels.size());
        EXPECT_EQ(loaded[5], 0x3DD9D9D9u) << bits << "-bit";
    }
}

// Refused like a file whose strips cannot be read, never read wrongly.
TEST(TiffLayouts, UnreadableLayoutsAndDamagedChunksAreRefused)
{
    TempDir dir;
    const std::vector<uint32_t> disc = SoftDisc();
    // Builds an edit that rewrites tag 262 of a written file to the given value; the white-is-zero
    // case below passes 0.
    auto photometric = [](uint32_t value) {
        return [value](const std::filesystem::path& path) {
            testing_support::SetTiffTagValue(path, 262, value);
        };
    };
    auto damage = [](unsigned chunk) {
        return [chunk](const std::filesystem::path& path) {
            testing_support::DamageTiffStrip(path, chunk);
        };
    };
    struct Case {
        const char* name;
        TiffOptions options;
        std::function<void(const std::filesystem::path&)> edit;
    };
    // The count of 17 samples is 3 colour, alpha and 13 masks. That is one more than the 16
    // samples (with 12 masks) that the associated list loads, so the limit lies between the two.
    const Case cases[] = {
        {"signed samples", {.colour = TiffColourModel::Grey, .alpha = TiffAlpha::None, .sampleFormat = 2}, {}},
        {"16-bit float samples",
         {.colour = TiffColourModel::Grey, .alpha = TiffAlpha::None, .bitsPerSample = 16, .sampleFormat = 3},
         {}},
        // Only libtiff's RGBA conversion reads it, and would multiply colour by alpha.
        {"white-is-zero grey with alpha", {.rowsPerStrip = 4, .colour = TiffColourModel::Grey}, photometric(0)},
        {"damaged first tile", {.tileSide = 16}, damage(0)},
        {"damaged last tile of a 16-bit file", {.bitsPerSample = 16, .tileSide = 16}, damage(5)},
        {"damaged tile of the alpha plane", {.separatePlanes = true, .tileSide = 16}, damage(23)},
        {"damaged strip of the blue plane", {.rowsPerStrip = 10, .separatePlanes = true}, damage(7)},
        {"damaged grey strip", {.rowsPerStrip = 10, .colour = TiffColourModel::Grey}, damage(1)},
        {"damaged associated strip", {.rowsPerStrip = 10, .alpha = TiffAlpha::Associated}, damage(2)},
        // Headers that would have the loader decode far more than the frame.
        {"17 samples a pixel", {.extraMasks = 13}, {}},
        {"a 2048 x 2048 tile for a small image", {.compression = TiffCompression::Deflate, .tileSide = 2048}, {}},
    };
    for (const Case& c : cases) {
        const auto path = dir / "refused.tif";
        WriteLayout(path, disc, c.options);
        if (c.edit)
            c.edit(path);
        // Width and height start at values other than 0xFFFF, so the checks below prove that the
        // loader set both to 0xFFFF when it refused the file.
        uint16_t width = 1, height = 2;
        EXPECT_EQ(LoadTiffFrame(path.c_str(), width, height), nullptr) << c.name;
        EXPECT_EQ(width, 0xFFFF) << c.name;
        EXPECT_EQ(height, 0xFFFF) << c.name;
    }
}

// A pixel whose alpha comes out 0 after the reduction to 8 bits, or whose colour
// is premultiplied by an alpha of 0, is clear whatever colour was stored with it:
// such colour has no meaning and the encoder would refuse it.
TEST(TiffLayouts, AlphaThatReducesToZeroIsClear)
{
    // Expected pixels hold alpha in the top byte and red in the lowest, as 0x00090705 from the
    // samples 5, 7, 9, 0 shows.
    struct Case {
        const char* name;
        int bits;
        bool associated;
        std::vector<uint16_t> samples; // two pixels
        std::vector<uint32_t> pixels;
    };
    // In the faint edge, 16-bit alpha 60 reduces to 0 and 129 reduces to 1, while colour 50000
    // becomes 195 (0xC3) and 1000 becomes 4. In 8-bit associated, red 100 at alpha 200
    // unpremultiplies to 127.5, which rounds to 128 (0x80).
    const Case cases[] = {
        {"16-bit, faint edge", 16, false, {50000, 1000, 1000, 60, 50000, 1000, 1000, 129}, {0, 0x010404C3}},
        {"16-bit associated", 16, true, {30, 30, 30, 128, 257, 0, 0, 257}, {0, 0x010000FF}},
        {"8-bit associated", 8, true, {5, 7, 9, 0, 100, 0, 0, 200}, {0, 0xC8000080}},
        // Unassociated 8-bit alpha 0 keeps its colour: that is the encoder's to judge.
        {"8-bit unassociated", 8, false, {5, 7, 9, 0, 100, 0, 0, 200}, {0x00090705, 0xC8000064}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "f.tif").string();
        // Writes a 2 x 1 image straight from the raw samples, so colour can be stored under an
        // alpha of 0.
        testing_support::WriteTiffSamples(path, 2, 1, c.bits, c.associated, c.samples);
        uint16_t width = 0, height = 0;
        testing_support::LoadedImage image(LoadTiffFrame(path.c_str(), width, height));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(image.get(), image.get() + 2), c.pixels);
    }
}

TEST(TiffSampleRules, SixteenBitSamplesRoundToTheNearestByte)
{
    // Checks all 65536 inputs against round-to-nearest of v * 255 / 65535: 128 gives 0.498 and
    // reduces to 0, while 129 gives 0.502 and reduces to 1.
    for (uint32_t v = 0; v <= 0xFFFF; ++v)
        ASSERT_EQ(ReduceSample16(v), std::lround(v * 255.0 / 65535.0)) << v;
}

TEST(TiffSampleRules, UnpremultiplyRoundsAndClamps)
{
    for (uint32_t alpha = 0; alpha <= 255; ++alpha)
        for (uint32_t stored = 0; stored <= 255; ++stored) {
            // Alpha 0 or the full 255 passes the stored value through unchanged. Otherwise 255 *
            // stored / alpha is rounded and clamped, so stored 200 at alpha 100 gives 510, which
            // clamps to 255.
            const long want = alpha == 0 || alpha == 255 ? stored : std::min(255L, std::lround(255.0 * stored / alpha));
            ASSERT_EQ(UnpremultiplySample(stored, alpha, 255), want) << stored << " / " << alpha;
        }
    // The third argument is the full-scale value, so the same rule serves 16-bit samples: half
    // over half gives the full 0xFFFF.
    EXPECT_EQ(UnpremultiplySample(0x8000, 0x8000, 0xFFFF), 0xFFFFu);
    EXPECT_EQ(UnpremultiplySample(100, 200, 0xFFFF), 32768u); // 32767.5 rounds up
    EXPECT_EQ(UnpremultiplySample(60000, 1, 0xFFFF), 0xFFFFu);
}

} // namespace
