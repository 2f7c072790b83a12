#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds bytes to both frame loaders as a file, then halves and encodes what
// loads at the size its header gives, with both encoders, as a sprite import
// does. A refusal must be clean; every encoded frame must pass the sprite file
// reader's frame check. Returns "" or what went wrong.
std::string CheckTiffFrame(const uint8_t* data, std::size_t size);

// Frame files in the layouts libtiff writes: strips and tiles, contiguous and
// separate planes, several compressions, grey and RGB as well as RGBA.
void WriteTiffFrameSeeds(const char* directory);
