#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One description script that framesmith can convert, named the way framesmith
// names it (gu03.txt, gc004.txt, ...).
struct SpriteScript {
    char kind = 'u';          // framesmith's option letter: u, c, g, p or x
    int id = 0;               // 0 to 99
    std::string baseName;     // "gu03": the script, the .spr and every frame file start with it
    std::string scriptName;   // "gu03.txt"
    std::string outputName;   // "gu03.spr"
    std::string framesFolder; // "3": framesmith reads frames from ./<id>/

    const char* KindName() const;    // "unit", "city", ...
    std::string Option() const;      // "-u"
    std::string IdArgument() const;  // "3"
    std::string CommandLine() const; // "framesmith -u 3"
};

// The script a file name belongs to, if framesmith would read a file of that
// name for some kind and id; false for every other name.
bool ParseSpriteScriptName(const std::string& fileName, SpriteScript* script);

// Every regular file in `dir` (symbolic links followed) named like a
// description script, sorted by name. Throws std::filesystem::filesystem_error
// when the folder cannot be read.
std::vector<SpriteScript> FindSpriteScripts(const std::filesystem::path& dir);
