#pragma once

#include <filesystem>
#include <string>

#include "sprtool/SpriteScriptFolder.h"

// Why the sprite must be converted again, or "" when its .spr in `dir` is newer
// than everything the conversion reads: the script, every script it imports,
// and every file in the frames folder named like the sprite's frames. A
// change of the frames folder itself (a frame added, removed or renamed) counts
// too, and anything that cannot be examined means converting.
std::string ReasonToConvert(const std::filesystem::path& dir, const SpriteScript& script);
