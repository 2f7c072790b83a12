#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Repairs bytes as a saved game, through savemend's own repair of a file on
// tmpfs. A failure must leave the input file as it was; a repaired file must
// hold the input's blocks, the marker, and a state that inflates again to the
// input's state with every player record repaired (checked against a plain
// reading of the repair rule). Returns "" or what went wrong.
std::string CheckSavedGame(const uint8_t* data, std::size_t size);

// Saved games with and without player records, grids and entries, already
// repaired, and with bytes after the state.
void WriteSavedGameSeeds(const char* directory);
