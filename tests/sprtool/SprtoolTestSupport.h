#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunProgram.h"

namespace sprtool_test {

testing_support::RunResult RunSprtool(const std::vector<std::string>& args, const std::filesystem::path& workDir);

// One bundled example script and the sprite file framesmith made of it.
struct Example {
    char kind; // framesmith's option letter: u, c, g, p or x
    int number;
    std::string script; // e.g. "gu03.txt"
    std::string spr;    // e.g. "gu03.spr"
    std::string stem;   // e.g. "gu03": the prefix of its frame files
};

// A temporary copy of examples/ with every example converted once per test
// program; whatever examples/ holds is what the tests look at.
const testing_support::TempDir& ConvertedExamples();
const std::vector<Example>& Examples();

// `sprtool info --json` of a file in dir, parsed.
nlohmann::json InfoJson(const std::filesystem::path& dir, const std::string& spr);

// 8-bit RGB image.
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};
// Fails the test and returns an empty image when the file is not a readable PNG.
RgbImage ReadPng(const std::filesystem::path& path);

// An RGBA TIFF frame as written by the artist (unassociated alpha), top row first.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};
// False when the file does not exist.
bool ReadTiffRgba(const std::filesystem::path& path, RgbaImage& image);

// One row of the layout that `sprtool sheet` prints.
struct SheetRow {
    int y = 0, cellWidth = 0, cellHeight = 0, hotX = 0, hotY = 0, frames = 0, direction = 0;
    std::string action;
};
std::vector<SheetRow> ParseSheetLayout(const std::string& out);

// A decoded animated WebP.
struct WebpAnimation {
    int frameCount = 0;
    int loopCount = -1;
    int width = 0, height = 0;
    std::vector<int> durationsMs;
    std::vector<std::vector<uint8_t>> rgba; // every frame as shown, width x height
};
WebpAnimation DecodeWebpAnimation(const std::filesystem::path& path);

} // namespace sprtool_test
