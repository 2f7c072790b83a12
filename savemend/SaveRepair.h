#pragma once

#include <cstddef>

// Repairs one saved game in place: checks the header, copies the leading
// blocks through, fixes every player record in the game state and moves the
// rewritten file over the input (over the file it leads to, when the path is
// a link). Returns 0 when the file was repaired, needed no repair, or was
// repaired but could not be moved; -1 on any failure.
int repair_saved_game(const char* path);

// Fixes the player records inside a decompressed game state of `length`
// bytes, reporting each one on standard output. Returns how many were fixed.
int repair_player_records(unsigned char* state, std::size_t length);
