#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class AnySpriteFile;

// Everything the viewer page shows of one sprite file: per action and size the
// cells the library draws (as draw effects, so the page can lay them over any
// ground exactly), the cell geometry of the sheet and of the animation, the
// frame rectangles, the missing frames, the animation steps and the pass the
// game plays, and the `info --json` report. name is what the page calls it.
nlohmann::ordered_json ViewerModel(const AnySpriteFile& file, const std::string& name);
// The same without the pictures (each size's "png"), for a page that fetches
// them one action at a time.
nlohmann::ordered_json ViewerOutline(const AnySpriteFile& file, const std::string& name);
// The "png" of one action at one size, as ViewerModel has it; nullopt when the
// file has no shown action of that name.
std::optional<std::string> ViewerActionPicture(const AnySpriteFile& file, const std::string& actionName, bool half);
