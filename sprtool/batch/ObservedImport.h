#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "script/ScriptErrorRecord.h"
#include "sprite/Sprite.h"
#include "sprtool/SpriteScriptFolder.h"

// check's runs of framesmith's own group import, from the sprite's folder,
// with an observer that copies what each sprite would read instead of
// encoding it. The current folder is never changed: everything is named as in
// the sprite's folder ("gu03.txt", "./3/gu03ma1.0.tif"), as framesmith run
// there names it.

// A spot in a script: the file being read (the script or an import) and where.
struct ScriptSpot {
    std::string file;
    int line = 0;
    int column = 0;
};

// What one sprite's import would read.
struct ObservedSprite {
    int scriptWidth = 0; // -1 for a frame attributed by its name alone: no block gives its size
    int scriptHeight = 0;
    std::vector<POINT> hotPoints;
    std::vector<std::vector<std::string>> images;  // [facing][frame]
    std::vector<std::vector<std::string>> shadows; // empty when the sprite takes no shadows
    bool whiteTransparent = false;
    bool missingImageStops = false;
};

// One run of the group import: what it read, and where in the script each
// block and ANIM frame list stands.
struct ImportRun {
    std::vector<ObservedSprite> sprites;
    std::vector<ScriptSpot> blocks;
    std::vector<ScriptSpot> animFrames;
    std::vector<std::pair<int, std::vector<uint16_t>>> anims; // sprite frames, ANIM frame numbers
    int result = 0;                                           // framesmith's: 1, 0, or -1 for a script of another kind
    std::string stopped;                                      // the message of a stop, when the import stopped
    std::string printed;                                      // what it printed
    std::optional<ScriptErrorRecord> error;
};

// Runs the import of `script` in `folder` (the sprite's folder, or a stand-in
// for it), with everything named as in the sprite's folder, messages included.
ImportRun RunImport(const SpriteScript& script, const std::string& folder);

// A folder in which a repaired copy of the script is read in its place:
// every other entry of the sprite's folder is linked into it, so that the
// script's imports and frame names resolve as they do there. Removed with it.
class StandInFolder {
public:
    StandInFolder(const std::string& folder, const std::string& scriptName);
    ~StandInFolder();
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }
    std::string ScriptPath() const { return path_ + "/" + scriptName_; }
    bool Write(const std::string& text) const;

private:
    std::string scriptName_;
    std::string path_;
    bool made_ = false;
};
