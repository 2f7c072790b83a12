/*
 * Runs fuzzer bytes through the import, save and load path of each group kind listed in kKinds.
 * FrameFolder builds a scratch folder on first use and fills it with copies of the example frame
 * folders. CheckScript enters that folder, writes the bytes under each kind's script name and
 * calls RoundTrip. RoundTrip imports, saves, loads into a fresh group and saves again, then
 * compares the two saved files byte for byte. The loop stops at the first finding, and the
 * previous working directory is entered again afterwards.
 */
#include "fuzz/ScriptCheck.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/ConversionError.h"
#include "fuzz/FuzzSupport.h"
#include "group/GroupKinds.h"
#include "group/SpriteGroup.h"

namespace {

namespace fs = std::filesystem;

// Each kind reads its script and frames by its own number: those of the
// bundled examples, whose frame files are copied once into the scratch folder.
struct Kind {
    // File name the import reads from the current directory; the fuzz input is written under this
    // name.
    const char* script;
    // Names the frame folder copied from the examples, and is the number passed to the import.
    uint16_t number;
    // Key for FindGroupKind; it must name a registered kind, because RoundTrip dereferences the
    // lookup directly.
    char letter;
};
constexpr Kind kKinds[] = {
    {"gu03.txt", 3, 'u'}, {"gc004.txt", 4, 'c'}, {"gg01.txt", 1, 'g'}, {"gp05.txt", 5, 'p'}, {"gx02.txt", 2, 'x'},
};

const ScratchDirectory& FrameFolder()
{
    // Built once and kept for the whole process. A copy failure aborts, because no script could be
    // checked without its frames.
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

// Import, save, load back, save again.
std::string RoundTrip(const Kind& kind)
{
    const GroupKind& group = *FindGroupKind(kind.letter);
    const std::string first = FrameFolder().File("first.spr");
    const std::string second = FrameFolder().File("second.spr");
    std::unique_ptr<SpriteGroup> imported = group.make();
    try {
        // Only a result of 1 counts as an import; any other result means the script was refused,
        // which is not a finding.
        if (group.import(*imported, kind.number, nullptr) != 1)
            return std::string();
    } catch (const ConversionError&) {
        return std::string(); // reported and released; the group is destroyed below
    }
    // A group that imports but cannot be saved is skipped rather than reported.
    if (!group.save(*imported, first.c_str()))
        return std::string();
    std::unique_ptr<SpriteGroup> loaded = group.make();
    // Loading into a fresh group keeps anything left from the import out of the second save.
    if (!group.loadFull(*loaded, first.c_str()))
        return std::string(kind.script) + ": a group that was imported and saved does not load back";
    std::string firstBytes, secondBytes;
    if (!group.save(*loaded, second.c_str()) || !ReadWholeFile(first, firstBytes) ||
        !ReadWholeFile(second, secondBytes))
        return std::string(kind.script) + ": a loaded group does not save again";
    // For example, if the save writes a field that loadFull does not restore, second.spr differs
    // from first.spr here.
    if (firstBytes != secondBytes)
        return std::string(kind.script) + ": a group saved, loaded and saved again changed";
    return std::string();
}

} // namespace

std::string CheckScript(const uint8_t* data, std::size_t size)
{
    const ScratchDirectory& folder = FrameFolder();
    std::error_code error;
    // If this fails, saved is empty and the directory is not changed back at the end.
    const fs::path saved = fs::current_path(error);
    // Imports read the script and its frames from the current directory.
    if (chdir(folder.Path().c_str()) != 0)
        return "cannot enter the scratch folder";
    std::string finding;
    for (const Kind& kind : kKinds) {
        // Every kind overwrites its own script file with the same bytes; the other kinds' files
        // stay in the folder.
        if (!WriteWholeFile(folder.File(kind.script), data, size)) {
            finding = "the script could not be stored";
            break;
        }
        // A finding from one kind ends the loop, so the first problem is the one reported.
        finding = RoundTrip(kind);
        if (!finding.empty())
            break;
    }
    // A failure to go back is reported only when it would not hide an earlier finding.
    if (!saved.empty() && chdir(saved.c_str()) != 0 && finding.empty())
        finding = "cannot return to the working directory";
    return finding;
}

void WriteScriptSeeds(const char* directory)
{
    for (const Kind& kind : kKinds) {
        std::string bytes;
        // Exits rather than skipping, because a missing example script means the seed setup cannot
        // be completed.
        if (!ReadWholeFile((fs::path(EXAMPLES_DIR) / kind.script).string(), bytes))
            std::exit(1);
        WriteSeed(directory, kind.script, bytes);
    }
}
