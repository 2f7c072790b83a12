#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs sprtool's previews (sheet, anim, view, unpack) on bytes stored as a
// sprite file, each in a child with a time limit and (outside
// AddressSanitizer) a memory limit. Each must end by itself within them with
// status 0 and its output, or status 1 and a `sprtool: ...` line, and leave
// nothing else in its folder. Returns "" or what went wrong.
std::string CheckPreviews(const uint8_t* data, std::size_t size);
