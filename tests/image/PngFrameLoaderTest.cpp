/*
 * Checks that PNG frames load to the same pixels as TIFF frames and convert to byte-identical
 * sprites. Each entry of kCases pairs a PngForm with a function that turns the SoftDisc image into
 * what that form can hold exactly; the result is written as TIFF and PNG, both are loaded and
 * compared, and framesmith then converts a one-frame trade good from each through ConvertGood.
 * Further tests cover clear pixels whose colour is ignored, a TIFF winning over a PNG of the same
 * name, damaged files refused with exact reasons, libpng warnings kept off the output, and a
 * damaged PNG converting like an unreadable TIFF.
 */
#include "image/PngFrameLoader.h"
#include "image/TiffFrameLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include "support/PngFixture.h"
#include "support/RunProgram.h"
#include "support/SoftDisc.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::Grey;
using testing_support::Opaque;
using testing_support::OpaqueGrey;
using testing_support::PngColour;
using testing_support::PngForm;
using testing_support::Same;
using testing_support::SoftDisc;
using testing_support::TempDir;
using testing_support::Transformed;

constexpr uint32_t kWidth = testing_support::kSoftDiscWidth;
constexpr uint32_t kHeight = testing_support::kSoftDiscHeight;

// A transparent colour key holds only fully opaque or fully clear pixels, so alpha 128 and above
// becomes opaque and anything lower becomes clear black (alpha 127 gives 0).
uint32_t Keyed(uint32_t pixel)
{
    return pixel >> 24 >= 128 ? Opaque(pixel) : 0;
}
uint32_t KeyedGrey(uint32_t pixel)
{
    return Keyed(Grey(pixel));
}
// Alpha in four steps: at most 3 x 81 + 1 pixel values, for an 8-bit palette.
uint32_t SteppedAlpha(uint32_t pixel)
{
    // Rounds alpha down to 0, 85, 170 or 255, so 200 gives 170 and 84 gives a fully clear pixel,
    // stored as 0.
    const uint32_t alpha = (pixel >> 24) / 85 * 85;
    return alpha == 0 ? 0 : (pixel & 0xFFFFFF) | alpha << 24;
}

template <int Depth>
uint32_t GreyLevels(uint32_t pixel)
{
    // Quantises the low byte to 2^Depth levels and expands it back by the exact factor 255 / top;
    // for Depth 2, 100 gives (300 + 127) / 255 = 1, then 1 x 85 = 85, as opaque grey.
    constexpr uint32_t top = (1u << Depth) - 1;
    const uint32_t level = ((pixel & 0xFF) * top + 127) / 255 * (255 / top);
    return level * 0x010101 | 0xFF000000;
}

constexpr uint32_t kFewColours[] = {0x2040E0, 0xE04020, 0x20E040, 0xF0F0F0, 0x808000, 0x008080, 0x800080, 0x4080C0,
                                    0xC08040, 0x80C040, 0x1010A0, 0xA01010, 0x10A010, 0x606060, 0xB0B0F0, 0xF0B0B0};

uint32_t FewColour(uint32_t pixel, uint32_t count)
{
    // The index mixes the low and second bytes and is reduced modulo count, which is at most 16,
    // the table's size.
    return kFewColours[((pixel & 0xFF) / 22 + (pixel >> 8 & 0xFF) / 25) % count];
}

// Palettes of 2^Depth entries: all opaque, or one clear, one soft edge and the rest opaque.
template <int Depth>
uint32_t FewOpaque(uint32_t pixel)
{
    return FewColour(pixel, 1u << Depth) | 0xFF000000;
}

template <int Depth>
uint32_t FewWithClear(uint32_t pixel)
{
    // With two entries (Depth 1) the palette is one clear entry and one opaque colour, since soft
    // edges turn opaque and FewColour is given a count of 1; from four entries up, one entry is
    // kept for the single soft-edge colour.
    constexpr uint32_t entries = 1u << Depth;
    const uint32_t alpha = pixel >> 24;
    if (alpha == 0)
        return 0;
    if (entries > 2 && alpha < 255)
        return 0x80FFC040;
    return FewColour(pixel, entries > 2 ? entries - 2 : 1) | 0xFF000000;
}

// A PNG form and the mapping that makes the disc representable in it exactly.
struct Case {
    PngForm form;
    uint32_t (*source)(uint32_t);
};

// Fields left out take PngForm's defaults, so bitDepth is given only where it differs from the
// default.
const Case kCases[] = {
    {{.colour = PngColour::Rgba}, Same},
    {{.colour = PngColour::Rgba, .colourChunks = true}, Same},
    {{.colour = PngColour::Rgba, .bitDepth = 16, .roundingNoise = true}, Same},
    {{.colour = PngColour::Rgb}, Opaque},
    {{.colour = PngColour::Rgb, .bitDepth = 16, .roundingNoise = true}, Opaque},
    {{.colour = PngColour::RgbKey}, Keyed},
    {{.colour = PngColour::RgbKey, .bitDepth = 16}, Keyed},
    {{.colour = PngColour::Grey, .bitDepth = 1}, GreyLevels<1>},
    {{.colour = PngColour::Grey, .bitDepth = 2}, GreyLevels<2>},
    {{.colour = PngColour::Grey, .bitDepth = 4}, GreyLevels<4>},
    {{.colour = PngColour::Grey}, OpaqueGrey},
    {{.colour = PngColour::Grey, .bitDepth = 16, .roundingNoise = true}, OpaqueGrey},
    {{.colour = PngColour::GreyKey}, KeyedGrey},
    {{.colour = PngColour::GreyKey, .bitDepth = 16}, KeyedGrey},
    {{.colour = PngColour::GreyAlpha}, Grey},
    {{.colour = PngColour::GreyAlpha, .bitDepth = 16, .roundingNoise = true}, Grey},
    {{.colour = PngColour::Palette, .bitDepth = 1}, FewOpaque<1>},
    {{.colour = PngColour::Palette, .bitDepth = 2}, FewOpaque<2>},
    {{.colour = PngColour::Palette, .bitDepth = 4}, FewOpaque<4>},
    {{.colour = PngColour::Palette}, Opaque},
    {{.colour = PngColour::Palette, .colourChunks = true}, Opaque},
    {{.colour = PngColour::PaletteAlpha, .bitDepth = 1}, FewWithClear<1>},
    {{.colour = PngColour::PaletteAlpha, .bitDepth = 2}, FewWithClear<2>},
    {{.colour = PngColour::PaletteAlpha, .bitDepth = 4}, FewWithClear<4>},
    {{.colour = PngColour::PaletteAlpha}, SteppedAlpha},
};

// Every case plain and interlaced.
std::vector<PngForm> BothInterlacings(PngForm form)
{
    PngForm interlaced = form;
    interlaced.interlaced = true;
    return {form, interlaced};
}

std::vector<uint32_t> LoadPng(const std::filesystem::path& path)
{
    // A missing file is a success with no value, and a refusal is a failure with a reason; both
    // are recorded here, and the empty vector makes the caller's comparison fail too.
    const Result<std::optional<FrameImage>> load = LoadPngFrame(path.c_str());
    EXPECT_TRUE(load && load.Value()) << path << ": " << load.Reason();
    if (!load || !load.Value())
        return {};
    const FrameImage& frame = *load.Value();
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.height, kHeight);
    return std::vector<uint32_t>(frame.pixels.get(), frame.pixels.get() + std::size_t{frame.width} * frame.height);
}

std::vector<uint32_t> LoadTiff(const std::filesystem::path& path)
{
    // Unlike LoadPng, this records nothing on failure; the caller asserts on the pixels it gets
    // back.
    uint16_t width = 0, height = 0;
    testing_support::LoadedImage image(LoadTiffFrame(path.c_str(), width, height));
    if (image == nullptr)
        return {};
    return std::vector<uint32_t>(image.get(), image.get() + std::size_t{width} * height);
}

// A shadow below the disc's lower right, black on white; in the keyed forms,
// which cannot hold opaque black, its pixels are clear black.
std::vector<uint32_t> Shadow(bool keyed)
{
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            // An ellipse centred at (22, 19) with half-axes 12 and 6.
            const double dx = (x - 22.0) / 12.0, dy = (y - 19.0) / 6.0;
            pixels.push_back(dx * dx + dy * dy <= 1 ? (keyed ? 0 : 0xFF000000) : 0xFFFFFFFF);
        }
    return pixels;
}

// The forms with a transparent colour key.
bool KeyedForm(const PngForm& form)
{
    return form.colour == PngColour::RgbKey || form.colour == PngColour::GreyKey;
}

// One idle frame, frame 0, played once; the converter finds its frames through the -g 7 arguments
// below.
constexpr char kGoodScript[] =
    "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 "
    "SPRITE_WIDTH 37 SPRITE_HEIGHT 29 SPRITE_HOT_POINT 18 20 } "
    "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 "
    "ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } }";
// The exact standard output of a successful conversion of this script.
constexpr char kConverted[] = "Good Processing 'gg07.txt'\n [Idle.]\nConversion completed successfully.\n";

struct Conversion {
    testing_support::RunResult run;
    std::string sprite; // empty when none was written
};

// Converts a one-frame trade good whose frame folder `write` fills with
// gg07a.0 (the frame) and gg07s.0 (its shadow), as .tif or .png.
template <typename Write>
Conversion ConvertGood(Write write)
{
    // Each conversion runs in its own temporary directory, so no file from one call reaches
    // another.
    TempDir dir;
    dir.WriteFile("gg07.txt", kGoodScript);
    std::filesystem::create_directory(dir / "7");
    write(dir / "7");
    Conversion conversion{testing_support::RunProgram(FRAMESMITH_EXE, {"-g", "7"}, dir.Path()), ""};
    if (dir.Exists("gg07.spr"))
        conversion.sprite = dir.ReadFile("gg07.spr");
    return conversion;
}

// The 16-bit form adds the same rounding noise as the 16-bit PNGs, so both are compared with the
// same pixel values.
void WriteTiff(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, bool sixteenBit = false)
{
    testing_support::TiffOptions options;
    if (sixteenBit)
        options = {.bitsPerSample = 16, .roundingNoise = true};
    testing_support::WriteTiffRGBA(path, kWidth, kHeight, testing_support::PixelBytes(pixels), options);
}

TEST(PngFrames, EveryColourTypeDepthAndInterlacingGivesTheTiffPixelsAndSprite)
{
    TempDir dir;
    const std::vector<uint32_t> disc = SoftDisc();
    for (const Case& c : kCases)
        for (const PngForm& form : BothInterlacings(c.form)) {
            const std::vector<uint32_t> source = Transformed(disc, c.source);
            const std::vector<uint32_t> shadow = Shadow(KeyedForm(form));
            // The 16-bit forms against the 16-bit TIFF, both off b * 257 by rounding.
            const bool sixteenBit = form.bitDepth == 16;
            WriteTiff(dir / "frame.tif", source, sixteenBit);
            testing_support::WritePng(dir / "frame.png", kWidth, kHeight, source, form);
            const std::vector<uint32_t> fromTiff = LoadTiff(dir / "frame.tif");
            // The TIFF round trip is asserted exact first, so a mismatch below is due to the PNG
            // alone.
            ASSERT_EQ(fromTiff, source) << Describe(form);
            EXPECT_EQ(LoadPng(dir / "frame.png"), fromTiff) << Describe(form);

            const Conversion fromTiffs = ConvertGood([&](const std::filesystem::path& folder) {
                WriteTiff(folder / "gg07a.0.tif", source, sixteenBit);
                WriteTiff(folder / "gg07s.0.tif", shadow);
            });
            ASSERT_EQ(fromTiffs.run.out, kConverted) << Describe(form);
            const Conversion fromPngs = ConvertGood([&](const std::filesystem::path& folder) {
                testing_support::WritePng(folder / "gg07a.0.png", kWidth, kHeight, source, form);
                testing_support::WritePng(folder / "gg07s.0.png", kWidth, kHeight, shadow, form);
            });
            EXPECT_EQ(fromPngs.run.out, kConverted) << Describe(form);
            EXPECT_EQ(fromPngs.sprite, fromTiffs.sprite) << Describe(form);
        }
}

// PNG's alpha is unassociated: a clear pixel's colour carries nothing, and
// paint programs leave white there. Every form that can hold a clear pixel
// (alpha, palette alpha, a transparent colour) loads it as clear black.
TEST(PngFrameLoader, ClearPixelsAreClearWhateverColourTheyHold)
{
    TempDir dir;
    const std::vector<uint32_t> disc = SoftDisc();
    // Counts the forms that can hold a clear pixel; 26 is thirteen cases, each plain and
    // interlaced.
    int forms = 0;
    for (const Case& c : kCases)
        for (const PngForm& form : BothInterlacings(c.form)) {
            const std::vector<uint32_t> source = Transformed(disc, c.source);
            // Forms with no clear pixel in their source have nothing to test here and are skipped.
            if (std::none_of(source.begin(), source.end(), [](uint32_t pixel) {
                    return pixel == 0;
                }))
                continue;
            std::vector<uint32_t> painted = source;
            // Grey colour types store equal channels only, so they get a grey rather than white
            // under their clear pixels.
            const bool grey = form.colour == PngColour::GreyKey || form.colour == PngColour::GreyAlpha;
            for (uint32_t& pixel : painted)
                if (pixel == 0)
                    pixel = grey ? 0x00B0B0B0 : 0x00FFFFFF;
            testing_support::WritePng(dir / "frame.png", kWidth, kHeight, painted, form);
            EXPECT_EQ(LoadPng(dir / "frame.png"), source) << Describe(form);
            ++forms;
        }
    EXPECT_EQ(forms, 26);
}

TEST(PngFrames, ATiffBesideThePngWins)
{
    const std::vector<uint32_t> disc = SoftDisc();
    // A grey version of the disc, so a conversion that read the PNG would give a different sprite.
    const std::vector<uint32_t> other = Transformed(disc, OpaqueGrey);
    const Conversion tiffOnly = ConvertGood([&](const std::filesystem::path& folder) {
        WriteTiff(folder / "gg07a.0.tif", disc);
        WriteTiff(folder / "gg07s.0.tif", Shadow(false));
    });
    // Beside the TIFFs, the PNG frame differs and the PNG shadow is not a PNG at all, so reading
    // either would change the output or fail.
    const Conversion both = ConvertGood([&](const std::filesystem::path& folder) {
        WriteTiff(folder / "gg07a.0.tif", disc);
        WriteTiff(folder / "gg07s.0.tif", Shadow(false));
        testing_support::WritePng(folder / "gg07a.0.png", kWidth, kHeight, other);
        testing_support::WriteBinaryFile(folder / "gg07s.0.png", "not even a PNG");
    });
    const Conversion pngOnly = ConvertGood([&](const std::filesystem::path& folder) {
        testing_support::WritePng(folder / "gg07a.0.png", kWidth, kHeight, other);
    });
    EXPECT_EQ(both.run.out, kConverted);
    EXPECT_EQ(both.sprite, tiffOnly.sprite);
    // Shows the PNG frame would change the sprite, so the equality above means it was not read.
    EXPECT_NE(pngOnly.sprite, tiffOnly.sprite);
}

// Chunks as stored: length, name, data, CRC.
std::string Chunk(const std::string& name, const std::string& data)
{
    // Four-byte big-endian data length, then the type and data, then a CRC over the type and data
    // only (hence skipping the first 4 bytes).
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>(data.size() >> shift & 0xFF);
    chunk += name + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>(crc >> shift & 0xFF);
    return chunk;
}

std::string DiscPng()
{
    return testing_support::EncodePng(kWidth, kHeight, SoftDisc());
}

// The disc with its IHDR claiming other sizes (and a CRC to match).
std::string ClaimingSize(uint32_t width, uint32_t height)
{
    // After the 8-byte signature comes IHDR: 4 bytes of length, 4 of type, 13 of data starting at
    // offset 16 and 4 of CRC, 25 bytes in all; width and height are the data's first two
    // big-endian words.
    std::string png = DiscPng();
    std::string header = png.substr(16, 13);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<char>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return png.replace(8, 25, Chunk("IHDR", header));
}

enum class IdatChange { Crc, DeflateHeader };

std::string WithIdatChanged(IdatChange change)
{
    std::string png = DiscPng();
    // The length is read from the two bytes just before the name, which holds only while the IDAT
    // chunk is shorter than 65536 bytes.
    const std::size_t idat = png.find("IDAT");
    const std::size_t length =
        static_cast<unsigned char>(png[idat - 2]) << 8 | static_cast<unsigned char>(png[idat - 1]);
    if (change == IdatChange::Crc) {
        // Flips one bit of the CRC's first byte and leaves the data intact, so only the CRC check
        // can fail.
        png[idat + 4 + length] = static_cast<char>(png[idat + 4 + length] ^ 0x10);
        return png;
    }
    std::string data = png.substr(idat + 4, length);
    // Flips bits of the zlib header's first byte and rebuilds the chunk with a matching CRC, so
    // the failure comes from inflating; the replaced span of length + 12 covers the length field,
    // type, data and CRC.
    data[0] = static_cast<char>(data[0] ^ 0x0F);
    return png.replace(idat - 4, length + 12, Chunk("IDAT", data));
}

struct DamagedPng {
    const char* name;
    std::string bytes;
    const char* reason;
};

// Each entry gives a name, the file bytes and the exact reason LoadPngFrame must give.
std::vector<DamagedPng> DamagedPngs()
{
    return {
        {"truncated in the image data", DiscPng().substr(0, DiscPng().size() / 2),
         "damaged PNG data: the file ends early"},
        {"without IEND", DiscPng().substr(0, DiscPng().size() - 12), "damaged PNG data: the file ends early"},
        {"bad CRC", WithIdatChanged(IdatChange::Crc), "damaged PNG data: IDAT: CRC error"},
        {"broken deflate stream, CRC matching", WithIdatChanged(IdatChange::DeflateHeader),
         "damaged PNG data: IDAT: incorrect header check"},
        {"a text file", "This is not an image.\n", "not a PNG file: it is a text file"},
        {"empty", "", "not a PNG file: the file is empty"},
        {"100000 x 100000", ClaimingSize(100000, 100000),
         "the image is 100000 x 100000 pixels, larger than a frame can be"},
        {"60000 x 60000 in a small file", ClaimingSize(60000, 60000),
         "the file is too short to hold a 60000 x 60000 image"},
        {"width 0", ClaimingSize(0, 29), "damaged PNG data: Invalid IHDR data"},
    };
}

TEST(PngFrameLoader, DamagedFilesAreRefusedWithTheirReason)
{
    // A missing file must not be an error: it loads as success with no frame, while a directory
    // and a FIFO are refused before any reading.
    TempDir dir;
    for (const DamagedPng& c : DamagedPngs()) {
        testing_support::WriteBinaryFile(dir / "frame.png", c.bytes);
        const auto frame = LoadPngFrame((dir / "frame.png").c_str());
        EXPECT_FALSE(frame) << c.name;
        EXPECT_EQ(frame.Reason(), c.reason) << c.name;
    }
    const auto missing = LoadPngFrame((dir / "none.png").c_str());
    ASSERT_TRUE(missing) << missing.Reason();
    EXPECT_FALSE(missing.Value().has_value());
    const auto directory = LoadPngFrame(dir.Path().c_str());
    EXPECT_FALSE(directory);
    EXPECT_EQ(directory.Reason(), "not a regular file");
    // Refused at once rather than waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    const auto pipe = LoadPngFrame((dir / "pipe.png").c_str());
    EXPECT_FALSE(pipe);
    EXPECT_EQ(pipe.Reason(), "not a regular file");
}

// A damaged chunk that cannot change the pixels costs libpng a warning, which
// must not reach the output; the frame still loads.
TEST(PngFrameLoader, WarningsStayQuiet)
{
    // Inserts at offset 33, just after IHDR, a tEXt chunk with one CRC bit flipped, a gAMA chunk
    // of two bytes where four are expected, and an unknown ancillary chunk.
    std::string png = DiscPng();
    std::string brokenText = Chunk("tEXt", std::string("Comment\0drawn by hand", 21));
    brokenText.back() = static_cast<char>(brokenText.back() ^ 1);
    png.insert(33, brokenText + Chunk("gAMA", "\1\2") + Chunk("ruSt", "private"));
    // The decode runs in a child whose output is captured; printing the reason also proves the
    // frame loaded, since a success has an empty reason.
    const auto run = testing_support::RunInChild([&] {
        const Result<FrameImage> frame = DecodePngFrame(reinterpret_cast<const unsigned char*>(png.data()), png.size());
        std::printf("%s", frame.Reason().c_str());
    });
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// The reason names what is wrong with each file; the rest of the output is the same.
std::string WithoutReason(const std::string& out)
{
    // Cuts from "cannot be read: " up to the next ".\n", so "x cannot be read: bad.\n" becomes "x
    // .\n"; output without that phrase is returned whole.
    const std::size_t start = out.find("cannot be read: ");
    if (start == std::string::npos)
        return out;
    return out.substr(0, start) + out.substr(out.find(".\n", start));
}

TEST(PngFrames, DamagedPngsConvertAsAnUnreadableTiff)
{
    // The reference run fails on a TIFF that holds text.
    const Conversion unreadableTiff = ConvertGood([](const std::filesystem::path& folder) {
        testing_support::WriteBinaryFile(folder / "gg07a.0.tif", "This is not an image.\n");
    });
    ASSERT_NE(unreadableTiff.run.out.find("cannot be read: "), std::string::npos) << unreadableTiff.run.out;
    // The message names the file read.
    std::string unreadablePng = WithoutReason(unreadableTiff.run.out);
    // With the reason removed and the TIFF's name replaced by the PNG's (11 characters each), the
    // expected output differs from the TIFF run's only where the file type shows.
    const std::size_t tiffName = unreadablePng.find("gg07a.0.tif");
    ASSERT_NE(tiffName, std::string::npos) << unreadablePng;
    unreadablePng.replace(tiffName, 11, "gg07a.0.png");
    for (const DamagedPng& c : DamagedPngs()) {
        const Conversion png = ConvertGood([&](const std::filesystem::path& folder) {
            testing_support::WriteBinaryFile(folder / "gg07a.0.png", c.bytes);
        });
        // Apart from the reason, a damaged PNG must give the same output, exit code and sprite as
        // the unreadable TIFF, with nothing on standard error.
        EXPECT_EQ(WithoutReason(png.run.out), unreadablePng) << c.name;
        EXPECT_EQ(png.run.exitCode, unreadableTiff.run.exitCode) << c.name;
        EXPECT_EQ(png.run.err, "") << c.name;
        EXPECT_EQ(png.sprite, unreadableTiff.sprite) << c.name;
        // The reason in the output is the same text that LoadPngFrame gave for that file.
        EXPECT_NE(
            png.run.out.find(std::string("Could not find ./7/gg07a.0.png.  The file is there but cannot be read: ") +
                             c.reason + ".\n"),
            std::string::npos)
            << png.run.out;
    }
}

} // namespace
