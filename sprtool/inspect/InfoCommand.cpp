// sprtool info: what a sprite file holds, as text or as one JSON document.
#include <cstdio>

#include "sprtool/CommandLine.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/SpriteFileReport.h"

namespace {

// One positional argument (the sprite file), a single flag --json, and no options that take a
// value.
const CommandSyntax kSyntax{
    "usage: sprtool info FILE.spr [--json]\n"
    "\n"
    "Shows the group kind and format version of a sprite file; per action the\n"
    "sprite class, size, hot points, frame count, stored facings, shadows, the\n"
    "bytes its frames take and the animation record; and the group's fire\n"
    "points, move offsets, shield points and flags.\n"
    "\n"
    "  --json   one JSON document instead of text (fields listed in sprtool(1))\n",
    1,
    {"--json"},
    {}};

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        // LoadSpriteFile handles a file that cannot be loaded before this lambda builds any
        // report.
        auto file = LoadSpriteFile(parsed.positionals[0]);
        const nlohmann::ordered_json report = SpriteFileReport(*file);
        // The text form is rendered from the same report as the JSON. The dump indents by 2, keeps
        // non-ASCII as UTF-8, and replaces invalid UTF-8 instead of throwing.
        const std::string text =
            parsed.Has("--json") ? report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n"
                                 : ReportText(report);
        // Both forms go to stdout, and the command returns 0 once the text is written.
        std::fputs(text.c_str(), stdout);
        return 0;
    });
}

// Registers the command under the name "info" during static initialisation.
const SprtoolCommandRegistrar kRegistrar({"info", "show what a sprite file holds (text or --json)", Run});

} // namespace
