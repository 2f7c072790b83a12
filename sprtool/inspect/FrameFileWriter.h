#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes frame files that framesmith reads back to the same pixels: 8-bit
// red, green, blue and alpha, alpha unassociated (colours not multiplied by it).
enum class FrameFileFormat { Tiff, Png };

// ".tif" or ".png".
const char* FrameFileExtension(FrameFileFormat format);

// Writes width x height source pixels (red in the low byte, top row first) to
// path, replacing what is there. False, with the reason, when it cannot.
bool WriteFrameFile(const std::string& path, FrameFileFormat format, uint32_t width, uint32_t height,
                    const std::vector<uint32_t>& pixels, std::string& reason);
