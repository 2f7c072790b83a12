#pragma once

#include <nlohmann/json.hpp>

class AnySpriteFile;

// Everything `sprtool info` tells about a sprite file, as the JSON document
// that `info --json` prints (its fields are listed in the README). The text
// form is made from the same document.
nlohmann::ordered_json SpriteFileReport(const AnySpriteFile& file);

// The report as readable text, one fact per line.
std::string ReportText(const nlohmann::ordered_json& report);
