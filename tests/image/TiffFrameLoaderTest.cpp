/*
 * Tests LoadTiffFrame, which loads a frame in its stored layout, and LoadTiffFrameRGBA, which uses
 * libtiff's RGBA conversion. The tests write generated TIFFs through the fixture helpers and then
 * damage or edit them. Pixels are compared with SamplePixels, and the tests check what each loader
 * leaves in the caller's width and height on failure. Output and error text are checked by running
 * loads in a child process, and also through a ScopedMessageSink.
 */
#include "image/TiffFrameLoader.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "common/Messages.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::RunInChild;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TiffCompression;
using testing_support::TiffOptions;

using Image = testing_support::LoadedImage;

// A 7 x 10 frame with every pixel different, soft alpha and a fully clear corner.
std::vector<uint32_t> SamplePixels(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t alpha = x == 0 && y == 0 ? 0 : (x * 37 + y * 11) % 256;
            pixels.push_back(x == 0 && y == 0 ? 0 : (x * 30) | (y * 25) << 8 | ((x + y) * 9) << 16 | alpha << 24);
        }
    return pixels;
}

std::vector<uint32_t> Pixels(const Image& image, uint16_t width, uint16_t height)
{
    // width is widened to size_t before the multiply, and the image must hold at least
    // width*height pixels.
    return std::vector<uint32_t>(image.get(), image.get() + std::size_t{width} * height);
}

std::string WriteSample(const TempDir& dir, const std::string& name, const TiffOptions& options, uint32_t width = 7,
                        uint32_t height = 10)
{
    const std::string path = (dir / name).string();
    testing_support::WriteTiffRGBA(path, width, height, testing_support::PixelBytes(SamplePixels(width, height)),
                                   options);
    return path;
}

TEST(LoadTiffFrame, StoredFramesInEveryCompressionAndStripLayout)
{
    TempDir dir;
    const std::pair<const char*, TiffCompression> compressions[] = {{"none", TiffCompression::None},
                                                                    {"lzw", TiffCompression::Lzw},
                                                                    {"deflate", TiffCompression::Deflate},
                                                                    {"packbits", TiffCompression::PackBits}};
    for (const auto& [name, compression] : compressions) {
        // With 10 rows, 4 per strip gives strips of 4, 4 and 2. 1 gives one strip per row, 10 fits
        // the frame exactly, and 99 is larger than the frame.
        for (uint32_t rowsPerStrip : {0u, 4u, 1u, 10u, 99u}) {
            TiffOptions options;
            options.compression = compression;
            options.rowsPerStrip = rowsPerStrip;
            const std::string path =
                WriteSample(dir, std::string(name) + std::to_string(rowsPerStrip) + ".tif", options);
            // These wrong starting values show that a success writes the file's real sizes.
            uint16_t width = 1, height = 2;
            Image image(LoadTiffFrame(path.c_str(), width, height));
            ASSERT_NE(image, nullptr) << name << " " << rowsPerStrip;
            EXPECT_EQ(width, 7);
            EXPECT_EQ(height, 10);
            EXPECT_EQ(Pixels(image, width, height), SamplePixels(7, 10)) << name << " rows per strip " << rowsPerStrip;
        }
    }
}

TEST(LoadTiffFrame, RowsPerStripMissingOrZero)
{
    TempDir dir;
    const std::string missing = WriteSample(dir, "missing.tif", {});
    // Without the tag the frame still loads whole.
    testing_support::RemoveTiffRowsPerStrip(missing);
    uint16_t width = 0, height = 0;
    Image image(LoadTiffFrame(missing.c_str(), width, height));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image, width, height), SamplePixels(7, 10));

    // libtiff itself refuses to open a file whose RowsPerStrip is 0: no stall, no image.
    TiffOptions options;
    options.rowsPerStrip = 4;
    const std::string zero = WriteSample(dir, "zero.tif", options);
    testing_support::SetTiffRowsPerStrip(zero, 0);
    width = 3;
    height = 4;
    // Here the sizes are left as the caller set them.
    EXPECT_EQ(LoadTiffFrame(zero.c_str(), width, height), nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 4);
}

TEST(LoadTiffFrame, FailuresAndTheSizesTheyLeave)
{
    TempDir dir;
    {
        // Missing file: the caller's sizes stay as they were.
        uint16_t width = 12, height = 34;
        EXPECT_EQ(LoadTiffFrame((dir / "absent.tif").c_str(), width, height), nullptr);
        EXPECT_EQ(width, 12);
        EXPECT_EQ(height, 34);
        dir.WriteFile("text.tif", "not a tiff at all");
        EXPECT_EQ(LoadTiffFrame((dir / "text.tif").c_str(), width, height), nullptr);
        EXPECT_EQ(width, 12);
        EXPECT_EQ(height, 34);
    }
    // A strip that cannot be read, first or last, in a stored or converted layout.
    for (unsigned strip : {0u, 2u}) {
        for (auto alpha : {testing_support::TiffAlpha::Unassociated, testing_support::TiffAlpha::None}) {
            TiffOptions options;
            options.rowsPerStrip = 4;
            options.alpha = alpha;
            const std::string path = WriteSample(dir, "damaged.tif", options);
            testing_support::DamageTiffStrip(path, strip);
            uint16_t width = 1, height = 1;
            EXPECT_EQ(LoadTiffFrame(path.c_str(), width, height), nullptr) << strip;
            // A strip that fails to read sets both sizes to 0xFFFF, unlike a file that fails to
            // open.
            EXPECT_EQ(width, 0xFFFF);
            EXPECT_EQ(height, 0xFFFF);
        }
    }
}

TEST(LoadTiffFrame, SidesBeyondSixteenBitsAreRefused)
{
    // 70000 would be stored as 4464, a size that does not describe the buffer.
    TempDir dir;
    const std::string path = (dir / "wide.tif").string();
    testing_support::WriteTiffRGBA(path, 70000, 1, std::vector<uint8_t>(70000 * 4, 0xFF));
    uint16_t width = 1, height = 1;
    EXPECT_EQ(LoadTiffFrame(path.c_str(), width, height), nullptr);
    // LoadTiffFrame marks the refusal with 0xFFFF. The RGBA loader below instead leaves 70000 &
    // 0xFFFF, which is 4464, and a height of 1.
    EXPECT_EQ(width, 0xFFFF);
    EXPECT_EQ(height, 0xFFFF);
    EXPECT_EQ(LoadTiffFrameRGBA(path.c_str(), width, height), nullptr);
    EXPECT_EQ(width, 70000 & 0xFFFF);
    EXPECT_EQ(height, 1);
}

TEST(LoadTiffFrame, WarningsAreNotPrinted)
{
    TempDir dir;
    TiffOptions options;
    options.unknownTag = true;
    const std::string path = WriteSample(dir, "warns.tif", options);
    // libtiff's own handler would write a warning to the descriptor, past any
    // sink: the loads run in a child whose streams are read whole.
    const RunResult printed = RunInChild([&] {
        uint16_t width = 0, height = 0;
        Image image(LoadTiffFrame(path.c_str(), width, height));
        Image converted(LoadTiffFrameRGBA(path.c_str(), width, height));
    });
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, "");
    // The same file, loaded in this process, still gives the full sample frame despite the
    // warning.
    uint16_t width = 0, height = 0;
    Image image(LoadTiffFrame(path.c_str(), width, height));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image, width, height), SamplePixels(7, 10));
}

// The error texts the two loaders let through are libtiff's own, as its
// default handler prints them: on standard error, or whole in the thread's sink.
TEST(LoadTiffFrame, ErrorTextsAreLibtiffsOnStandardErrorOrInTheSink)
{
    TempDir dir;
    dir.WriteFile("text.tif", "not a tiff at all");
    const std::string path = (dir / "text.tif").string();
    // The reference text is what libtiff's default handler prints for this file.
    const RunResult libtiff = RunInChild([&] {
        TIFFOpen(path.c_str(), "r");
    });
    ASSERT_NE(libtiff.err, "");
    for (auto load : {LoadTiffFrame, LoadTiffFrameRGBA}) {
        uint16_t width = 0, height = 0;
        const RunResult printed = RunInChild([&] {
            Image image(load(path.c_str(), width, height));
        });
        // Without a sink, each loader's error output must equal libtiff's own text exactly.
        EXPECT_EQ(printed.err, libtiff.err);
        EXPECT_EQ(printed.out, "");
        std::vector<std::pair<MessageStream, std::string>> received;
        {
            ScopedMessageSink sink([&](MessageStream stream, std::string_view text) {
                received.emplace_back(stream, text);
            });
            Image image(load(path.c_str(), width, height));
        }
        // With a sink in scope, exactly one message arrives, on the error stream, holding the same
        // text that would have been printed.
        EXPECT_EQ(received, (std::vector<std::pair<MessageStream, std::string>>{{MessageStream::Err, libtiff.err}}));
    }
}

TEST(LoadTiffFrameRGBA, TopRowFirstAndFailures)
{
    TempDir dir;
    std::vector<uint32_t> pixels = SamplePixels(7, 10);
    // Every pixel is made fully opaque before writing, so both loaders are expected to return
    // these exact values.
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000;
    const std::string path = (dir / "frame.tif").string();
    TiffOptions options;
    options.compression = TiffCompression::Lzw;
    options.rowsPerStrip = 3;
    testing_support::WriteTiffRGBA(path, 7, 10, testing_support::PixelBytes(pixels), options);
    uint16_t width = 0, height = 0;
    Image image(LoadTiffFrameRGBA(path.c_str(), width, height));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 10);
    // Pixel 0 of the result is pixel 0 of the input, so the top row comes first.
    EXPECT_EQ(image.get()[0], pixels[0]);
    EXPECT_EQ(Pixels(image, width, height), pixels);

    width = 5;
    height = 6;
    EXPECT_EQ(LoadTiffFrameRGBA((dir / "absent.tif").c_str(), width, height), nullptr);
    // The RGBA loader zeroes the sizes for a missing file, whereas LoadTiffFrame leaves them
    // unchanged.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // A photometric interpretation the conversion does not know: it fails with the
    // file's sizes, while the stored-layout loader never looks at that tag.
    testing_support::SetTiffTagValue(path, 262, 99);
    width = height = 0;
    EXPECT_EQ(LoadTiffFrameRGBA(path.c_str(), width, height), nullptr);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 10);
    width = height = 0;
    image.reset(LoadTiffFrame(path.c_str(), width, height));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image, width, height), pixels);

    // Headers that would have far more decoded than the image are refused like
    // a failed conversion, as the frame loader refuses them.
    for (const TiffOptions& refused :
         {TiffOptions{.extraMasks = 13}, TiffOptions{.compression = TiffCompression::Deflate, .tileSide = 2048}}) {
        testing_support::WriteTiffRGBA(path, 7, 10, testing_support::PixelBytes(pixels), refused);
        width = height = 0;
        EXPECT_EQ(LoadTiffFrameRGBA(path.c_str(), width, height), nullptr) << refused.extraMasks;
        // Even when refused, the RGBA loader reports the file's 7 by 10 sizes.
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 10);
    }
}

} // namespace
