#include "fuzz/ScriptCheck.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ConversionError.h"
#include "fuzz/FuzzSupport.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"

namespace {

namespace fs = std::filesystem;

// Each kind reads its script and frames by its own number: those of the
// bundled examples, whose frame files are copied once into the scratch folder.
struct Kind {
    const char* script;
    uint16_t number;
    int32_t groupType;
};
constexpr Kind kUnit{"gu03.txt", 3, 1};
constexpr Kind kCity{"gc004.txt", 4, 4};
constexpr Kind kGood{"gg01.txt", 1, 5};
constexpr Kind kProjectile{"gp05.txt", 5, 2};
constexpr Kind kEffect{"gx02.txt", 2, 3};
constexpr Kind kKinds[] = {kUnit, kCity, kGood, kProjectile, kEffect};

const ScratchDirectory& FrameFolder()
{
    static const ScratchDirectory* folder = [] {
        auto* made = new ScratchDirectory();
        for (const Kind& kind : kKinds) {
            const fs::path from = fs::path(EXAMPLES_DIR) / std::to_string(kind.number);
            const fs::path to = fs::path(made->Path()) / std::to_string(kind.number);
            std::error_code error;
            fs::create_directories(to, error);
            fs::copy(from, to, fs::copy_options::overwrite_existing, error);
            if (error) {
                std::fprintf(stderr, "cannot copy the example frames of %s: %s\n", kind.script,
                             error.message().c_str());
                std::abort();
            }
        }
        return made;
    }();
    return *folder;
}

int ImportKind(UnitSpriteGroup& group, const Kind& kind)
{
    return group.Import(kind.number, kind.groupType);
}
int ImportKind(GoodSpriteGroup& group, const Kind& kind)
{
    return group.Import(kind.number);
}
int ImportKind(ProjectileSpriteGroup& group, const Kind& kind)
{
    return group.Import(kind.number);
}
int ImportKind(EffectSpriteGroup& group, const Kind& kind)
{
    return group.Import(kind.number);
}

// Import, save, load back, save again.
template <typename Group>
std::string RoundTrip(const Kind& kind)
{
    const std::string first = FrameFolder().File("first.spr");
    const std::string second = FrameFolder().File("second.spr");
    Group imported(kind.groupType);
    try {
        if (ImportKind(imported, kind) != 1)
            return std::string();
    } catch (const ConversionError&) {
        return std::string(); // reported and released; the group is destroyed below
    }
    if (!imported.Save(first.c_str()))
        return std::string();
    Group loaded(kind.groupType);
    if (!loaded.LoadFull(first.c_str()))
        return std::string(kind.script) + ": a group that was imported and saved does not load back";
    std::string firstBytes, secondBytes;
    if (!loaded.Save(second.c_str()) || !ReadWholeFile(first, firstBytes) || !ReadWholeFile(second, secondBytes))
        return std::string(kind.script) + ": a loaded group does not save again";
    if (firstBytes != secondBytes)
        return std::string(kind.script) + ": a group saved, loaded and saved again changed";
    return std::string();
}

} // namespace

std::string CheckScript(const uint8_t* data, std::size_t size)
{
    const ScratchDirectory& folder = FrameFolder();
    std::error_code error;
    const fs::path saved = fs::current_path(error);
    // Imports read the script and its frames from the current directory.
    if (chdir(folder.Path().c_str()) != 0)
        return "cannot enter the scratch folder";
    std::string finding;
    for (const Kind& kind : kKinds) {
        if (!WriteWholeFile(folder.File(kind.script), data, size)) {
            finding = "the script could not be stored";
            break;
        }
        if (kind.groupType == kGood.groupType)
            finding = RoundTrip<GoodSpriteGroup>(kind);
        else if (kind.groupType == kProjectile.groupType)
            finding = RoundTrip<ProjectileSpriteGroup>(kind);
        else if (kind.groupType == kEffect.groupType)
            finding = RoundTrip<EffectSpriteGroup>(kind);
        else
            finding = RoundTrip<UnitSpriteGroup>(kind);
        if (!finding.empty())
            break;
    }
    if (!saved.empty() && chdir(saved.c_str()) != 0 && finding.empty())
        finding = "cannot return to the working directory";
    return finding;
}

void WriteScriptSeeds(const char* directory)
{
    for (const Kind& kind : kKinds) {
        std::string bytes;
        if (!ReadWholeFile((fs::path(EXAMPLES_DIR) / kind.script).string(), bytes))
            std::exit(1);
        WriteSeed(directory, kind.script, bytes);
    }
}
