#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds bytes to every sprite file loader as a file. A load must fail cleanly
// or succeed; a loaded group must survive a second load over it, every way of
// drawing it into a guarded surface, a save and its destruction. Returns ""
// or a description of what went wrong.
std::string CheckSpriteFile(const uint8_t* data, std::size_t size);

// Sprite files of every kind, made by the encoder from small synthetic frames.
void WriteSpriteFileSeeds(const char* directory);
