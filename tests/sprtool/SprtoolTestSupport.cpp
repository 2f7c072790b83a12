/*
 * Supports the sprtool tests. It runs the sprtool and framesmith executables and finds the example
 * scripts in EXAMPLES_DIR by name. It makes one temporary copy of that folder in which every
 * example has been converted, and it decodes the PNG, TIFF and WebP files the tools write.
 * Examples() and ConvertedExamples() each build their result on the first call and hand the same
 * object to every later call; ConvertedExamples() depends on Examples(). The decoders report a bad
 * file as a non-fatal gtest failure and return an empty or partly filled result, so one test can
 * go on checking after a bad file.
 */
#include "SprtoolTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <regex>
#include <tiffio.h>
#include <webp/demux.h>

namespace sprtool_test {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Runs the SPRTOOL_EXE binary with args, using workDir as its working folder.
RunResult RunSprtool(const std::vector<std::string>& args, const std::filesystem::path& workDir)
{
    return RunProgram(SPRTOOL_EXE, args, workDir);
}

namespace {

std::vector<Example> FindExamples()
{
    std::vector<Example> examples;
    // regex_match must match the whole name, so gu03.txt is taken and gu03.txt.bak is not. Group 1
    // is the kind letter and group 2 the number.
    const std::regex name("g([ucgpx])([0-9]+)\\.txt");
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
        const std::string file = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(file, match, name))
            continue;
        // Drops the four characters of ".txt", so gu03.txt gives the stem gu03.
        const std::string stem = file.substr(0, file.size() - 4);
        examples.push_back({match[1].str()[0], std::stoi(match[2].str()), file, stem + ".spr", stem});
    }
    // directory_iterator gives no fixed order, so the examples are sorted by script name to keep
    // the test order the same on every run.
    std::sort(examples.begin(), examples.end(), [](const Example& a, const Example& b) {
        return a.script < b.script;
    });
    return examples;
}

} // namespace

const std::vector<Example>& Examples()
{
    // Function-local static, so the folder is scanned once, on the first call.
    static const std::vector<Example> examples = FindExamples();
    return examples;
}

const TempDir& ConvertedExamples()
{
    // Built on the first call and never deleted, so the copy lasts for the whole test program. The
    // folder is copied before converting, so framesmith writes its .spr files into the copy and
    // examples/ is left as it is.
    static const TempDir* dir = [] {
        auto* made = new TempDir();
        std::filesystem::copy(EXAMPLES_DIR, made->Path(), std::filesystem::copy_options::recursive);
        for (const Example& example : Examples()) {
            RunResult result = RunProgram(
                FRAMESMITH_EXE, {std::string("-") + example.kind, std::to_string(example.number)}, made->Path());
            // A failed conversion is a non-fatal failure tagged with the script name; the copy is
            // still returned.
            EXPECT_NE(result.out.find("Conversion completed successfully."), std::string::npos) << example.script;
        }
        return made;
    }();
    return *dir;
}

nlohmann::json InfoJson(const std::filesystem::path& dir, const std::string& spr)
{
    RunResult result = RunSprtool({"info", spr, "--json"}, dir);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // With no callback and exceptions off, bad output yields a discarded JSON value instead of a
    // throw, so a failed command shows up through the EXPECT above.
    return nlohmann::json::parse(result.out, nullptr, false);
}

RgbImage ReadPng(const std::filesystem::path& path)
{
    RgbImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // libpng's simplified API: the begin call reads the header, and setting format before the
    // finish call makes it convert to packed 8-bit RGB. PNG_IMAGE_SIZE gives the buffer size for
    // that format.
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    image.width = png.width;
    image.height = png.height;
    image.rgb = std::move(pixels);
    return image;
}

bool ReadTiffRgba(const std::filesystem::path& path, RgbaImage& image)
{
    if (!std::filesystem::exists(path))
        return false;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return false;
    // The defaulted getters supply the TIFF default when a tag is absent, so a file without these
    // tags still yields values to check.
    uint16_t samples = 0, bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(samples, 4) << path;
    EXPECT_EQ(bits, 8) << path;
    // Scanlines as stored: the RGBA interface would premultiply the alpha.
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    // Row y goes to byte y*width*4. A row whose read fails stays zero, as set by the assign above.
    for (uint32_t y = 0; y < image.height; ++y)
        TIFFReadScanline(tiff, &image.rgba[static_cast<std::size_t>(y) * image.width * 4], y, 0);
    TIFFClose(tiff);
    return true;
}

std::vector<SheetRow> ParseSheetLayout(const std::string& out)
{
    std::vector<SheetRow> rows;
    const std::regex line(
        "row [0-9]+: y=([0-9]+) cell=([0-9]+)x([0-9]+) hot=(-?[0-9]+),(-?[0-9]+) frames=([0-9]+) "
        "action=([A-Za-z]+) direction=([0-7])");
    // Lines that do not match the pattern are skipped, and each match becomes one row in output
    // order. Hot points may be negative, and the direction is a single digit from 0 to 7.
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        SheetRow row;
        row.y = std::stoi(m[1]);
        row.cellWidth = std::stoi(m[2]);
        row.cellHeight = std::stoi(m[3]);
        row.hotX = std::stoi(m[4]);
        row.hotY = std::stoi(m[5]);
        row.frames = std::stoi(m[6]);
        row.action = m[7];
        row.direction = std::stoi(m[8]);
        rows.push_back(row);
    }
    return rows;
}

WebpAnimation DecodeWebpAnimation(const std::filesystem::path& path)
{
    WebpAnimation animation;
    const std::string bytes = testing_support::ReadBinaryFile(path);
    // data points into bytes, which lives until the function returns, after the decoder is
    // deleted.
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // RGBA output is 4 bytes per pixel, the size the per-frame copy below assumes.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) {
        ADD_FAILURE() << path << " is not a WebP file";
        return animation;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    animation.frameCount = static_cast<int>(info.frame_count);
    animation.loopCount = static_cast<int>(info.loop_count);
    animation.width = static_cast<int>(info.canvas_width);
    animation.height = static_cast<int>(info.canvas_height);
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp))
            break;
        // Timestamps mark where each frame ends.
        animation.durationsMs.push_back(timestamp - previous);
        previous = timestamp;
        // The decoder owns pixels and reuses the buffer on the next call, so each frame is copied
        // out.
        animation.rgba.emplace_back(pixels, pixels + static_cast<std::size_t>(animation.width) * animation.height * 4);
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}

} // namespace sprtool_test
