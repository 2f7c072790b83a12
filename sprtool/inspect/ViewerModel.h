#pragma once

#include <string>

#include <nlohmann/json.hpp>

class AnySpriteFile;

// Everything the viewer page shows of one sprite file: per action and size the
// cells the library draws (as draw effects, so the page can lay them over any
// ground exactly), the cell geometry of the sheet and of the animation, the
// frame rectangles, the missing frames, the animation steps and the pass the
// game plays, and the `info --json` report. name is what the page calls it.
nlohmann::ordered_json ViewerModel(const AnySpriteFile& file, const std::string& name);
