/*
 * Checks three sheet options on the gu03 example: --zoom, --ground none and --border. The fixture
 * copies gu03.spr into a fresh temporary folder for each test. Sheet appends the options after
 * "sheet gu03.spr <out>" and expects exit code 0. The tests compare the PNGs pixel by pixel, and
 * use the layout rows that ParseSheetLayout reads from the command's output.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "SprtoolTestSupport.h"

namespace {

using sprtool_test::ConvertedExamples;
using sprtool_test::ParseSheetLayout;
using sprtool_test::ReadPng;
using sprtool_test::RgbImage;
using sprtool_test::RunSprtool;
using testing_support::RunResult;
using testing_support::TempDir;

// Four bytes per pixel, row by row: in a 10-pixel-wide image, At(3, 2) starts at byte (2 * 10 + 3)
// * 4 = 92. The row is widened to size_t before the multiply.
struct RgbaImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Uses libpng's simplified API and asks for RGBA output. If the file cannot be opened it records a
// failure and returns an empty 0 x 0 image.
RgbaImage ReadPngRgba(const std::filesystem::path& path)
{
    RgbaImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    // The stored format is checked before it is replaced by RGBA, since the conversion would add
    // an alpha channel to any image.
    EXPECT_NE(png.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "a transparent sheet has alpha";
    png.format = PNG_FORMAT_RGBA;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr))
        ADD_FAILURE() << path << ": " << png.message;
    image.width = png.width;
    image.height = png.height;
    return image;
}

// Compares red, green and blue only, ignoring any alpha byte.
bool Same(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

class SheetOptions : public testing::Test {
protected:
    void SetUp() override { std::filesystem::copy_file(ConvertedExamples() / "gu03.spr", dir / "gu03.spr"); }
    RunResult Sheet(std::vector<std::string> options, const std::string& out)
    {
        std::vector<std::string> args = {"sheet", "gu03.spr", out};
        args.insert(args.end(), options.begin(), options.end());
        RunResult result = RunSprtool(args, dir.Path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result;
    }
    TempDir dir;
};

TEST_F(SheetOptions, ZoomRepeatsEveryPixelAndScalesTheLayout)
{
    // Both sheets use the same ground, so zoom is the only difference between them.
    const RunResult plain = Sheet({"--ground", "404040"}, "plain.png");
    const RunResult zoomed = Sheet({"--ground", "404040", "--zoom", "3"}, "zoomed.png");
    const RgbImage one = ReadPng(dir / "plain.png"), three = ReadPng(dir / "zoomed.png");
    ASSERT_EQ(three.width, 3 * one.width);
    ASSERT_EQ(three.height, 3 * one.height);
    for (uint32_t y = 0; y < three.height; ++y) {
        for (uint32_t x = 0; x < three.width; ++x)
            ASSERT_TRUE(Same(three.At(x, y), one.At(x / 3, y / 3))) << x << "," << y;
    }
    const auto rows = ParseSheetLayout(plain.out), zoomedRows = ParseSheetLayout(zoomed.out);
    ASSERT_EQ(rows.size(), zoomedRows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(zoomedRows[i].y, 3 * rows[i].y);
        EXPECT_EQ(zoomedRows[i].cellWidth, 3 * rows[i].cellWidth);
        EXPECT_EQ(zoomedRows[i].hotX, 3 * rows[i].hotX);
    }
}

// Without a ground, untouched pixels are clear and opaque ones are the colours
// every ground shows; the alpha edges and shadows lie in between.
TEST_F(SheetOptions, GroundNoneLeavesTheGroundTransparent)
{
    Sheet({"--ground", "000000"}, "black.png");
    Sheet({"--ground", "FFFFFF"}, "white.png");
    Sheet({"--ground", "none"}, "none.png");
    const RgbImage black = ReadPng(dir / "black.png"), white = ReadPng(dir / "white.png");
    const RgbaImage none = ReadPngRgba(dir / "none.png");
    ASSERT_EQ(none.width, black.width);
    ASSERT_EQ(none.height, black.height);
    int clear = 0, opaque = 0, between = 0;
    for (uint32_t y = 0; y < none.height; ++y) {
        for (uint32_t x = 0; x < none.width; ++x) {
            const uint8_t* pixel = none.At(x, y);
            // A pixel that is black on the black ground and white on the white ground is bare
            // ground. One that is the same on both is fully opaque. Any other must be partly
            // transparent.
            const bool untouched = black.At(x, y)[0] == 0 && black.At(x, y)[1] == 0 && black.At(x, y)[2] == 0 &&
                                   white.At(x, y)[0] == 255 && white.At(x, y)[1] == 255 && white.At(x, y)[2] == 255;
            if (untouched) {
                ASSERT_EQ(pixel[3], 0) << x << "," << y;
                ++clear;
            } else if (Same(black.At(x, y), white.At(x, y))) {
                ASSERT_EQ(pixel[3], 255) << x << "," << y;
                ASSERT_TRUE(Same(pixel, black.At(x, y))) << x << "," << y;
                ++opaque;
            } else {
                ASSERT_GT(pixel[3], 0);
                ASSERT_LT(pixel[3], 255);
                ++between;
            }
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_GT(between, 0) << "the example's shadows are half transparent";
}

TEST_F(SheetOptions, BorderOutlinesEachFrameJustOutsideIt)
{
    const RunResult result = Sheet({"--ground", "000000", "--border"}, "border.png");
    const RgbImage image = ReadPng(dir / "border.png");
    const uint8_t cyan[3] = {0, 255, 255};
    // gu03's frames are 48 x 48 around the hot point (24, 40), unmirrored in direction 0.
    const auto row = ParseSheetLayout(result.out).front();
    ASSERT_EQ(row.direction, 0);
    // The outline sits one pixel outside the 48 x 48 frame, so it spans 50 pixels, offsets 0 to
    // 49. For example, hotX 30, y 0 and hotY 45 give left 5 and top 4, with the outline in columns
    // 5 and 54.
    const int left = row.hotX - 24 - 1, top = row.y + row.hotY - 40 - 1;
    for (int i = 0; i <= 49; ++i) {
        EXPECT_TRUE(Same(image.At(left + i, top), cyan)) << i;
        EXPECT_TRUE(Same(image.At(left + i, top + 49), cyan)) << i;
        EXPECT_TRUE(Same(image.At(left, top + i), cyan)) << i;
        EXPECT_TRUE(Same(image.At(left + 49, top + i), cyan)) << i;
    }
    // Just inside the corner the frame's own pixel must not be the border colour.
    EXPECT_FALSE(Same(image.At(left + 1, top + 1), cyan));
}

} // namespace
