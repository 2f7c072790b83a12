#include "sprtool/SpriteScriptFolder.h"

#include <algorithm>
#include <cstring>

#include "group/GroupKinds.h"

namespace {

constexpr int kMaxSpriteId = 99;

bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

} // namespace

const char* SpriteScript::KindName() const
{
    const GroupKind* found = FindGroupKind(kind);
    return found != nullptr ? found->name : "sprite";
}

std::string SpriteScript::Option() const
{
    return std::string("-") + kind;
}

std::string SpriteScript::IdArgument() const
{
    return std::to_string(id);
}

std::string SpriteScript::CommandLine() const
{
    return "framesmith " + Option() + " " + IdArgument();
}

bool ParseSpriteScriptName(const std::string& fileName, SpriteScript* script)
{
    static const std::string kSuffix = ".txt";
    if (fileName.size() < 2 + kSuffix.size() || fileName[0] != 'g' ||
        fileName.compare(fileName.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    const GroupKind* kind = FindGroupKind(fileName[1]);
    if (kind == nullptr)
        return false;
    const std::string digits = fileName.substr(2, fileName.size() - 2 - kSuffix.size());
    // framesmith pads to exactly this width and ids stop at 99, so "gu5.txt"
    // and "gc100.txt" are no script of any sprite.
    if (static_cast<int>(digits.size()) != kind->idDigits || !AllDigits(digits))
        return false;
    const int id = std::stoi(digits);
    if (id > kMaxSpriteId)
        return false;
    script->kind = kind->letter;
    script->id = id;
    script->baseName = fileName.substr(0, fileName.size() - kSuffix.size());
    script->scriptName = fileName;
    script->outputName = script->baseName + ".spr";
    script->framesFolder = std::to_string(id);
    return true;
}

std::vector<SpriteScript> FindSpriteScripts(const std::filesystem::path& dir)
{
    std::vector<SpriteScript> scripts;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
        SpriteScript script;
        std::error_code ignored;
        if (ParseSpriteScriptName(entry.path().filename().string(), &script) && entry.is_regular_file(ignored))
            scripts.push_back(script);
    }
    std::sort(scripts.begin(), scripts.end(), [](const SpriteScript& a, const SpriteScript& b) {
        return a.scriptName < b.scriptName;
    });
    return scripts;
}
