// sprtool export: the description script of a sprite file, through the group's Export.
#include <fstream>
#include <sstream>

#include "sprtool/AtomicOutput.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/inspect/SpriteFileActions.h"

namespace {

const CommandSyntax kSyntax{
    "usage: sprtool export FILE.spr OUT.txt\n"
    "\n"
    "Writes the description script of the sprite file's group. framesmith reads\n"
    "it back: with the same frames it builds the same .spr file byte for byte.\n",
    2,
    {},
    {}};

// If the file cannot be opened, nothing is streamed and the result is empty; the header search
// below then fails.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        auto file = LoadSpriteFile(parsed.positionals[0]);
        AtomicOutput output(parsed.positionals[1]);
        LibraryMessageCapture capture;
        // Export writes to the temporary path, so the header line of the script names that path
        // until it is replaced below.
        const Result<void> exported = file->Export(output.TemporaryPath().c_str());
        // The capture is finished before the result is checked, so that its messages can supply
        // the reason when the header is missing.
        const std::string messages = capture.Finish();
        if (!exported)
            throw CommandFailure(file->Path(), exported.Reason());
        std::string script = ReadWholeFile(output.TemporaryPath());
        // The script's header line names the file it was written to: the final name.
        const std::string written = "0 # " + output.TemporaryPath() + "\n";
        const std::size_t at = script.find(written);
        if (at == std::string::npos)
            throw CommandFailure(output.Path(), LastLibraryMessage(messages, "the script could not be written"));
        // Only the first occurrence of the header is replaced, and the rest of the script is kept
        // byte for byte.
        script.replace(at, written.size(), "0 # " + output.Path() + "\n");
        // The rewritten script replaces everything Export wrote to the temporary file.
        output.WriteAll(script);
        output.Commit();
        return 0;
    });
}

const SprtoolCommandRegistrar kRegistrar({"export", "write the description script of a sprite file", Run});

} // namespace
