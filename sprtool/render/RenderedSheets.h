#pragma once

#include <filesystem>

// Gathers the frame and shadow files Blender rendered into framesDir into one
// sheet per action and kind of file (gu42ma.sheet.png: a row per facing, a
// column per frame), as framesmith reads them, and removes the single files.
// The cells hold the pixels framesmith reads from the files, so the sprite
// built from the sheets is the one built from the files. Throws CommandFailure.
void GatherRenderedSheets(const std::filesystem::path& framesDir);
