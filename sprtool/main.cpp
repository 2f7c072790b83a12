// sprtool: shows what a sprite file holds and builds folders of sprites.
#include "sprtool/CommandLine.h"
#include "sprtool/SprtoolCommand.h"

#include <ProgramVersion.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Set at the start of main, before any command runs, and returned by SprtoolProgramPath.
std::string programPath;

void PrintUsage(std::FILE* stream)
{
    std::fprintf(stream,
                 "usage: sprtool COMMAND [ARGS...]\n"
                 "       sprtool COMMAND --help\n"
                 "       sprtool --version\n\ncommands:\n");
    // Lists every registered command with its name padded to 8 columns.
    for (const SprtoolCommand& command : SprtoolCommands())
        std::fprintf(stream, "  %-8s %s\n", command.name, command.summary);
}

} // namespace

const std::string& SprtoolProgramPath()
{
    return programPath;
}

int main(int argc, char** argv)
{
    // With argc 0 there is no argv[0], so "sprtool" is used instead.
    programPath = argc > 0 ? argv[0] : "sprtool";
    // No command given: the usage goes to stderr and main returns the usage-error status.
    if (argc < 2) {
        PrintUsage(stderr);
        return kSprtoolUsageError;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("sprtool %s\n", FRAMESMITH_VERSION_TEXT);
        return 0;
    }
    for (const SprtoolCommand& command : SprtoolCommands()) {
        if (std::strcmp(command.name, argv[1]) != 0)
            continue;
        // The command gets only the arguments after its name. An out-of-memory that escapes it is
        // reported with the first of those arguments, or an empty one.
        try {
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::bad_alloc&) {
            // Commands report it themselves with their file; this is what escaped them.
            ReportOutOfMemory(argc > 2 ? argv[2] : "");
            return kSprtoolFailure;
        }
    }
    // Reached only when no registered name matched.
    std::fprintf(stderr, "sprtool: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return kSprtoolUsageError;
}
