// sprtool unpack: a sprite file taken apart into the script and frame files
// framesmith builds it from, byte for byte.
#include <cstdio>
#include <string>

#include "group/GroupKinds.h"
#include "sprfile/SpriteFile.h"
#include "sprtool/CommandLine.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/inspect/PreviewBudget.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/SpriteUnpacker.h"
#include "sprtool/inspect/StagedFiles.h"

namespace {

// The usage text is printed for UsageError. The last two lists separate --force, read with Has,
// from --as, --format and --layout, which are read with Value.
const CommandSyntax kSyntax{
    "usage: sprtool unpack FILE.spr DIR [--as NAME] [--format tiff|png]\n"
    "                      [--layout files|sheets] [--force]\n"
    "\n"
    "Writes into DIR everything framesmith needs to build FILE again, byte for\n"
    "byte: the description script (gu03.txt, ...) and, in DIR/<number>/, every\n"
    "frame and shadow file under framesmith's names, as 8-bit RGBA with\n"
    "unassociated alpha, and beside each the half-size frame the file stores\n"
    "(NAME.half.tif). Shadows merged into the frames are split out into shadow\n"
    "files; frames missing from the file get no file. Edit, then run framesmith\n"
    "in DIR (delete the .half files of frames you changed, so their half-size\n"
    "frames are made from the new frames).\n"
    "\n"
    "  --as NAME   the sprite's name, such as gu42 or gc007, when FILE's name\n"
    "              is not one (gu03.spr names unit 3)\n"
    "  --format    tiff (default) or png frame files\n"
    "  --layout    files (default): a file per frame; sheets: one sheet per\n"
    "              action and kind of file (gu03ma.sheet.tif: a row per\n"
    "              facing, a column per frame; gu03ms.sheet.tif its shadows,\n"
    "              gu03ma.half.sheet.tif its half-size frames), single files\n"
    "              for an action with a missing frame\n"
    "  --force     replace files that are there, and remove frame files of the\n"
    "              sprite that framesmith would read but the file does not hold\n"
    "\n"
    "Nothing is written unless all of it can be: a damaged or foreign file, or\n"
    "one framesmith could not have made, leaves DIR as it was.\n",
    2,
    {"--force"},
    {"--as", "--format", "--layout"}};

// For example, "in/gu03.spr" gives "gu03.spr", and a path with no slash is returned as it is.
std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sprite a name stands for: "gu03", "gu03.spr" or "gu03.txt".
bool ParseSpriteName(std::string name, SpriteScript& script)
{
    // Each suffix is stripped at most once, in this order: "gu03.txt.spr" becomes "gu03". A name
    // that is only ".spr" is kept, because the name must be longer than the suffix.
    for (const char* suffix : {".spr", ".txt"}) {
        const std::string ending(suffix);
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            name.erase(name.size() - ending.size());
    }
    // The name is checked as a script file name, so the same rules decide as for the script
    // itself.
    return ParseSpriteScriptName(name + ".txt", &script);
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        const std::string& path = parsed.positionals[0];
        std::string dir = parsed.positionals[1];
        // Trailing slashes are dropped so that paths built from dir have no doubled slash; a lone
        // "/" is kept.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        // The script's header line names the script by its path in DIR.
        if (dir.find_first_of("\n\r") != std::string::npos)
            throw CommandFailure(dir, "a line break in the folder's name would break the script's header line");
        // framesmith's tokenizer takes a 0xFF byte as the end of the script.
        if (dir.find('\xff') != std::string::npos)
            throw CommandFailure(dir, "a 0xFF byte in the folder's name would end the script in its header line");
        const std::string formatName = parsed.Value("--format", "tiff");
        if (formatName != "tiff" && formatName != "png")
            throw UsageError("--format is tiff or png, not " + formatName);
        const FrameFileFormat format = formatName == "png" ? FrameFileFormat::Png : FrameFileFormat::Tiff;
        const std::string layoutName = parsed.Value("--layout", "files");
        if (layoutName != "files" && layoutName != "sheets")
            throw UsageError("--layout is files or sheets, not " + layoutName);
        const FrameLayout layout = layoutName == "sheets" ? FrameLayout::Sheets : FrameLayout::Files;

        SpriteScript script;
        const bool named = parsed.values.count("--as") != 0;
        // --as overrides the file name, and which of the two was used decides the error message
        // below.
        const std::string name = named ? parsed.values.at("--as") : FileName(path);
        if (!ParseSpriteName(name, script)) {
            if (named)
                throw UsageError("--as " + name + " is not a sprite's name such as gu03, gc007, gg05, gp02 or gx04");
            throw UsageError(FileName(path) +
                             " does not say which sprite it is (gu03.spr would be unit 3): name it with --as, such "
                             "as --as gu03");
        }

        auto file = LoadSpriteFile(path);
        // A single sprite file is refused before the group kind comparison, since no script can
        // describe it.
        if (file->FileKind() == FILE_KIND_SINGLE_SPRITE)
            throw CommandFailure(path, "a single sprite file has no description script to build it from");
        if (file->FileKind() != FindGroupKind(script.kind)->fileKind)
            throw CommandFailure(path, std::string("it holds a ") + file->KindName() + " group, but " +
                                           script.baseName + " names a " + script.KindName() + " (name it with --as)");

        // The frames are checked before anything is staged.
        RequireDecodableFrames(*file);
        // staged outlives the unpacker. If anything throws before Commit, its destructor removes
        // every temporary file and made folder, which leaves DIR as it was.
        StagedFiles staged(parsed.Has("--force"));
        SpriteUnpacker unpacker(*file, script, dir, format, layout, staged);
        // The check runs before Stage, so a refused file leaves nothing staged.
        unpacker.CheckRebuildable();
        unpacker.Stage();
        staged.Commit();
        // The count shown is the staged count less one, because the script is one of the staged
        // files.
        std::printf("%s/%s and %zu frame files in %s/%s/; build it again with: cd %s && framesmith %s %d\n",
                    dir.c_str(), script.scriptName.c_str(), staged.Count() - 1, dir.c_str(),
                    script.framesFolder.c_str(), dir.c_str(), script.Option().c_str(), script.id);
        return 0;
    });
}

// The command is registered during static initialization, under the name "unpack".
const SprtoolCommandRegistrar kRegistrar({"unpack", "take a sprite file apart into its script and frame files", Run});

} // namespace
