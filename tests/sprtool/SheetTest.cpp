/*
 * Checks the sheet command's PNG against the TIFF frames framesmith converted from. For every
 * layout row and frame it models how the encoder keeps each source pixel. Classify does this with
 * MergedFrame or WhiteTransparentFrame, and Composite lays the result over the default checker
 * ground. Each cell pixel must match within a tolerance for 5:6:5 rounding. The other tests check
 * that directions above 4 mirror their stored facing about the hot point's column. They also check
 * that a --half sheet has the same rows, with smaller cells drawn exactly where the full-size
 * cells are.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "SprtoolTestSupport.h"
#include "script/Point.h"

namespace {

using nlohmann::json;
using sprtool_test::ConvertedExamples;
using sprtool_test::Example;
using sprtool_test::Examples;
using sprtool_test::InfoJson;
using sprtool_test::ReadPng;
using sprtool_test::ReadTiffRgba;
using sprtool_test::RgbaImage;
using sprtool_test::RgbImage;
using sprtool_test::RunSprtool;
using sprtool_test::SheetRow;
using testing_support::RunResult;
using testing_support::TempDir;

// The default ground as documented: 8-pixel squares, light at (0, 0).
struct Rgb {
    double r, g, b;
};
// Squares are 8 pixels and alternate light and dark: (0, 0) and (8, 8) are light, while (8, 0) is
// dark.
Rgb CheckerGround(int x, int y)
{
    return (x / 8 + y / 8) % 2 == 0 ? Rgb{206, 207, 206} : Rgb{156, 154, 156};
}

// How the encoder keeps a source pixel: see the frame format (colours in 5:6:5).
enum class Kind { Transparent, Shadow, Opaque, Alpha };
struct Pixel {
    Kind kind;
    Rgb colour;
    double alpha;
};

uint16_t To565(const uint8_t* p)
{
    // Keeps the top 5 bits of red, 6 of green and 5 of blue, so (255, 0, 255) gives 0xF800 | 0x1F
    // = 0xF81F, the shadow key.
    return static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
}
constexpr uint16_t kShadowKey = 0xF81F;

// A pixel is transparent only when both its 5:6:5 colour and its alpha are 0; any other zero-alpha
// colour falls through to Alpha. The key is tested before alpha, so a key-coloured pixel is a
// shadow whatever its alpha.
Pixel Classify(const uint8_t* p)
{
    const uint16_t c = To565(p);
    if (c == 0 && p[3] == 0)
        return {Kind::Transparent, {}, 0};
    if (c == kShadowKey)
        return {Kind::Shadow, {}, 0};
    return {p[3] == 255 ? Kind::Opaque : Kind::Alpha, {double(p[0]), double(p[1]), double(p[2])}, p[3] / 255.0};
}

// A frame of a plain or faced sprite: the shadow file is merged into the image
// (shadow pixels where it differs from its own background and the image is not
// fully opaque).
std::vector<Pixel> MergedFrame(const RgbaImage& image, const RgbaImage* shadow)
{
    std::vector<Pixel> pixels;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            uint8_t p[4] = {image.At(x, y)[0], image.At(x, y)[1], image.At(x, y)[2], image.At(x, y)[3]};
            if (shadow != nullptr && p[3] != 255) {
                const uint8_t* s = shadow->At(x, y);
                const uint8_t* background = shadow->At(0, 0);
                const bool whiteGround = background[0] == 255 && background[1] == 255 && background[2] == 255;
                const bool differs = s[0] != background[0] || s[1] != background[1] || s[2] != background[2];
                if (differs && whiteGround) {
                    p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 0;
                } else if (differs) {
                    p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = 0;
                }
            }
            pixels.push_back(Classify(p));
        }
    }
    return pixels;
}

// A frame of a faced sprite with separate shadows: white that starts a run is
// transparent, white inside an opaque run stays white.
std::vector<Pixel> WhiteTransparentFrame(const RgbaImage& image)
{
    std::vector<Pixel> pixels;
    for (uint32_t y = 0; y < image.height; ++y) {
        bool inOpaqueRun = false;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            Pixel pixel = Classify(p);
            if (To565(p) == 0xFFFF && !(inOpaqueRun && p[3] == 255))
                pixel = {Kind::Transparent, {}, 0};
            inOpaqueRun = pixel.kind == Kind::Opaque;
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

// Composites one pixel over what lies below; returns the error the 5:6:5
// quantisation may add.
double Composite(const Pixel& pixel, Rgb& below)
{
    switch (pixel.kind) {
    case Kind::Transparent:
        return 0;
    case Kind::Shadow:
        below = {below.r / 2, below.g / 2, below.b / 2};
        return 10;
    case Kind::Opaque:
        below = pixel.colour;
        return 10;
    case Kind::Alpha:
        below = {pixel.alpha * pixel.colour.r + (1 - pixel.alpha) * below.r,
                 pixel.alpha * pixel.colour.g + (1 - pixel.alpha) * below.g,
                 pixel.alpha * pixel.colour.b + (1 - pixel.alpha) * below.b};
        return 24;
    }
    return 0;
}

// Frame file names of an example's action, as framesmith reads them.
std::string FrameFile(const Example& example, const std::string& action, int facing, int number, bool shadow)
{
    const std::string dir = std::to_string(example.number) + "/" + example.stem;
    const std::string index = "." + std::to_string(number) + ".tif";
    const char tag = shadow ? 's' : 'a';
    switch (example.kind) {
    case 'u': {
        const std::map<std::string, char> letters = {
            {"Move", 'm'}, {"Attack", 'a'}, {"Idle", 'i'}, {"Victory", 'v'}, {"Work", 'w'}};
        const bool plain = action == "Idle" || action == "Victory";
        return dir + letters.at(action) + tag + std::to_string(plain ? 4 : facing + 1) + index;
    }
    case 'p':
        return dir + "m" + tag + std::to_string(facing + 1) + index;
    case 'x':
        return shadow && action == "Flash" ? "" : dir + (action == "Effect" ? "e" : "f") + tag + index;
    default:
        return dir + tag + index;
    }
}

POINT HotPoint(const json& action, int facing)
{
    // A sprite with one hot point uses it for every facing; otherwise the facing indexes the five
    // stored points.
    const json& hot = action.contains("hotPoint") ? action.at("hotPoint") : action.at("hotPoints").at(facing);
    return POINT{hot.at("x").get<int32_t>(), hot.at("y").get<int32_t>()};
}

// Throws when no action has the name, so a layout row naming an unknown action ends the test with
// an error.
const json& ActionNamed(const json& info, const std::string& name)
{
    for (const json& action : info.at("actions")) {
        if (action.at("name") == name)
            return action;
    }
    throw std::runtime_error("no action " + name);
}

RunResult Sheet(const Example& example, const TempDir& out, const std::vector<std::string>& options)
{
    // The output path is made absolute because sprtool runs in the converted examples folder.
    std::vector<std::string> args = {"sheet", example.spr, (out / (example.stem + ".png")).string()};
    args.insert(args.end(), options.begin(), options.end());
    RunResult result = RunSprtool(args, ConvertedExamples().Path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result;
}

TEST(SprtoolSheet, CellsAreTheSourceFramesCompositedOverTheGround)
{
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.spr);
        TempDir out;
        const RunResult result = Sheet(example, out, {});
        const std::vector<SheetRow> rows = sprtool_test::ParseSheetLayout(result.out);
        const RgbImage sheet = ReadPng(out / (example.stem + ".png"));
        const json info = InfoJson(ConvertedExamples().Path(), example.spr);
        ASSERT_FALSE(rows.empty());
        // The sheet must end exactly at the bottom of its last row.
        ASSERT_EQ(sheet.height, static_cast<uint32_t>(rows.back().y + rows.back().cellHeight));

        for (const SheetRow& row : rows) {
            SCOPED_TRACE(row.action + " direction " + std::to_string(row.direction));
            const json& action = ActionNamed(info, row.action);
            const int w = action.at("width"), h = action.at("height");
            const bool separateShadows = action.at("spriteType") == 2;
            const bool mirrored = row.direction > 4;
            // Directions above 4 reuse facing 8 - direction drawn mirrored, e.g. direction 6 uses
            // facing 2.
            const int facing = mirrored ? 8 - row.direction : row.direction;
            const POINT hot = HotPoint(action, facing);
            // With w 48, hot.x 20 and hotX 30, an unmirrored frame starts at column 10 and a
            // mirrored one at 30 - 28 = 2.
            const int left = mirrored ? row.hotX - (w - hot.x) : row.hotX - hot.x;
            const int top = row.hotY - hot.y;
            ASSERT_EQ(row.frames, action.at("frameCount").get<int>());
            for (int frame = 0; frame < row.frames; ++frame) {
                const int number = action.at("firstFrame").get<int>() + frame;
                RgbaImage image, shadow;
                const std::string base = ConvertedExamples().Path().string() + "/";
                ASSERT_TRUE(ReadTiffRgba(base + FrameFile(example, row.action, facing, number, false), image));
                ASSERT_EQ(image.width, static_cast<uint32_t>(w));
                ASSERT_EQ(image.height, static_cast<uint32_t>(h));
                const std::string shadowFile = FrameFile(example, row.action, facing, number, true);
                // A missing or unreadable shadow file is not a failure; the frame is then drawn
                // without a shadow layer.
                const bool hasShadow = !shadowFile.empty() && ReadTiffRgba(base + shadowFile, shadow);
                std::vector<std::vector<Pixel>> layers;
                if (separateShadows) {
                    layers.push_back(WhiteTransparentFrame(image));
                    if (hasShadow)
                        layers.push_back(WhiteTransparentFrame(shadow)); // drawn after the image
                } else {
                    layers.push_back(MergedFrame(image, hasShadow ? &shadow : nullptr));
                }

                int mismatches = 0;
                std::string first;
                const int cellX = frame * row.cellWidth;
                for (int cy = 0; cy < row.cellHeight; ++cy) {
                    for (int cx = 0; cx < row.cellWidth; ++cx) {
                        const int x = cellX + cx, y = row.y + cy;
                        Rgb expected = CheckerGround(x, y);
                        double tolerance = 0;
                        // Mirrored cells read the frame right to left: with left 2 and w 48, cell
                        // column 3 reads frame column 47, and cell column 2 falls outside the
                        // frame.
                        const int j = mirrored ? left + w - cx : cx - left, i = cy - top;
                        if (j >= 0 && j < w && i >= 0 && i < h) {
                            // Layers are composited in order onto the same ground value, and the
                            // largest tolerance of any layer drawn applies.
                            for (const auto& layer : layers)
                                tolerance = std::max(tolerance, Composite(layer[i * w + j], expected));
                        }
                        const uint8_t* actual = sheet.At(x, y);
                        const double error =
                            std::max({std::abs(actual[0] - expected.r), std::abs(actual[1] - expected.g),
                                      std::abs(actual[2] - expected.b)});
                        // Every pixel beyond its tolerance is counted, but only the first is
                        // described, to keep the failure message short.
                        if (error > tolerance + 1e-9 && mismatches++ == 0)
                            first = "cell pixel " + std::to_string(cx) + "," + std::to_string(cy) + " is " +
                                    std::to_string(actual[0]) + "," + std::to_string(actual[1]) + "," +
                                    std::to_string(actual[2]);
                    }
                }
                EXPECT_EQ(mismatches, 0) << "frame " << frame << ": " << first;
            }
        }
    }
}

TEST(SprtoolSheet, MirroredDirectionsAreMirrorImagesOfTheirStoredFacings)
{
    int mirroredRows = 0;
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.spr);
        TempDir out;
        const std::vector<SheetRow> rows =
            sprtool_test::ParseSheetLayout(Sheet(example, out, {"--ground", "336699"}).out);
        const RgbImage sheet = ReadPng(out / (example.stem + ".png"));
        for (const SheetRow& row : rows) {
            if (row.direction <= 4)
                continue;
            ++mirroredRows;
            const SheetRow* stored = nullptr;
            for (const SheetRow& other : rows) {
                if (other.action == row.action && other.direction == 8 - row.direction)
                    stored = &other;
            }
            ASSERT_NE(stored, nullptr);
            for (int frame = 0; frame < row.frames; ++frame) {
                int differences = 0;
                for (int cy = 0; cy < row.cellHeight; ++cy) {
                    for (int cx = 0; cx < row.cellWidth; ++cx) {
                        // Mirrored about the hot point's column.
                        const int sx = 2 * row.hotX - cx;
                        const uint8_t* m = sheet.At(frame * row.cellWidth + cx, row.y + cy);
                        const uint8_t ground[3] = {0x31, 0x65, 0x9C}; // 336699 in 5:6:5, widened
                        const uint8_t* s = sx >= 0 && sx < row.cellWidth
                                               ? sheet.At(frame * row.cellWidth + sx, stored->y + cy)
                                               : ground;
                        differences += m[0] != s[0] || m[1] != s[1] || m[2] != s[2];
                    }
                }
                EXPECT_EQ(differences, 0) << row.action << " direction " << row.direction << " frame " << frame;
            }
        }
    }
    EXPECT_GT(mirroredRows, 0) << "some example has faced sprites";
}

TEST(SprtoolSheet, HalfSizeSheetDrawsTheSameCellsSmaller)
{
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.spr);
        TempDir full, half;
        const auto fullRows = sprtool_test::ParseSheetLayout(Sheet(example, full, {"--ground", "000000"}).out);
        const auto halfRows =
            sprtool_test::ParseSheetLayout(Sheet(example, half, {"--half", "--ground", "000000"}).out);
        const RgbImage fullSheet = ReadPng(full / (example.stem + ".png"));
        const RgbImage halfSheet = ReadPng(half / (example.stem + ".png"));
        ASSERT_EQ(halfRows.size(), fullRows.size());
        for (std::size_t r = 0; r < fullRows.size(); ++r) {
            EXPECT_EQ(halfRows[r].action, fullRows[r].action);
            EXPECT_EQ(halfRows[r].frames, fullRows[r].frames);
            // A shadowed faced sprite places mirrored half-size frames from its full width.
            EXPECT_LE(halfRows[r].cellWidth, fullRows[r].cellWidth);
            EXPECT_LT(halfRows[r].cellHeight, fullRows[r].cellHeight);
            // A cell shows something at half size exactly when it does at full size.
            for (int frame = 0; frame < fullRows[r].frames; ++frame) {
                // A cell counts as drawn when any of its pixels differs from the black ground.
                const auto drawn = [frame](const RgbImage& sheet, const SheetRow& row) {
                    for (int cy = 0; cy < row.cellHeight; ++cy) {
                        for (int cx = 0; cx < row.cellWidth; ++cx) {
                            const uint8_t* p = sheet.At(frame * row.cellWidth + cx, row.y + cy);
                            if (p[0] != 0 || p[1] != 0 || p[2] != 0)
                                return true;
                        }
                    }
                    return false;
                };
                EXPECT_EQ(drawn(halfSheet, halfRows[r]), drawn(fullSheet, fullRows[r]))
                    << fullRows[r].action << " frame " << frame;
            }
        }
    }
}

} // namespace
