#include "sprtool/SpriteFreshness.h"

#include <system_error>

#include "sprtool/ScriptImports.h"

namespace {

namespace fs = std::filesystem;

// Strictly newer: on a file system with coarse timestamps a frame saved in the
// same tick as the .spr is taken as older, as make does, so a rebuild right
// after a build stays empty.
bool IsNewer(const fs::path& path, fs::file_time_type than, bool* missing)
{
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    *missing = static_cast<bool>(error);
    return !error && time > than;
}

std::string Quote(const std::string& name)
{
    return "'" + name + "'";
}

std::string NewerFrameFile(const fs::path& dir, const SpriteScript& script, fs::file_time_type outputTime)
{
    const fs::path folder = dir / script.framesFolder;
    const std::string shown = script.framesFolder + "/";
    bool missing = false;
    if (IsNewer(folder, outputTime, &missing))
        return "frames folder " + Quote(shown) + " changed after " + script.outputName;
    if (missing)
        return "frames folder " + Quote(shown) + " is missing";
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return "frames folder " + Quote(shown) + " cannot be read";
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Every frame and shadow file of a sprite starts with its script's base name.
        if (name.compare(0, script.baseName.size(), script.baseName) != 0)
            continue;
        if (IsNewer(entry.path(), outputTime, &missing))
            return "frame file " + Quote(shown + name) + " is newer than " + script.outputName;
        if (missing)
            return "frame file " + Quote(shown + name) + " cannot be examined";
    }
    return std::string();
}

} // namespace

std::string ReasonToConvert(const fs::path& dir, const SpriteScript& script)
{
    std::error_code error;
    const fs::file_time_type outputTime = fs::last_write_time(dir / script.outputName, error);
    if (error)
        return script.outputName + " is missing";

    bool missing = false;
    if (IsNewer(dir / script.scriptName, outputTime, &missing))
        return script.scriptName + " is newer than " + script.outputName;

    const ScriptImports imports = FindScriptImports(dir, script.scriptName);
    for (const std::string& path : imports.paths) {
        // An empty name would stand for the folder itself; framesmith cannot open it.
        if (path.empty())
            return "imported script '' is missing";
        if (IsNewer(dir / path, outputTime, &missing))
            return "imported script " + Quote(path) + " is newer than " + script.outputName;
        if (missing)
            return "imported script " + Quote(path) + " is missing";
    }
    if (!imports.unreadablePath.empty())
        return Quote(imports.unreadablePath) + " cannot be read";

    return NewerFrameFile(dir, script, outputTime);
}
