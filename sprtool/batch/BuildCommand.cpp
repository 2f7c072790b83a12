// sprtool build: converts every description script of a folder with
// framesmith, only those whose .spr is out of date, several at a time.
#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/BuildEngine.h"
#include "sprtool/batch/BuildProgress.h"
#include "sprtool/batch/ProgramLookup.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: sprtool build [DIR] [-j N] [--force] [--dry-run] [--quiet]\n"
    "                     [--warnings-as-errors]\n"
    "\n"
    "Converts every description script in DIR (default: the current folder)\n"
    "named like framesmith's scripts (guNN.txt, gcNNN.txt, ggNN.txt, gpNN.txt,\n"
    "gxNN.txt) by running framesmith in DIR, as `framesmith -u 3` and so on.\n"
    "framesmith is taken from the folder of sprtool, else from PATH.\n"
    "\n"
    "A sprite is converted only when its .spr is missing or when its script, a\n"
    "script it imports, or a file in its frames folder DIR/<id>/ named like its\n"
    "frames was added, removed or changed since the last conversion, as recorded\n"
    "in DIR/.built-from/.\n"
    "\n"
    "  -j N        run up to N conversions at once (default: the number of cores)\n"
    "  --force     convert every sprite, up to date or not\n"
    "  --dry-run   list what would be converted and why; convert nothing\n"
    "  --quiet     show only the summary, with the failures' messages\n"
    "  --warnings-as-errors\n"
    "              a warning of `sprtool check` fails the sprite too\n"
    "\n"
    "Each conversion's output is shown whole once it ends. The summary names\n"
    "every failed sprite with framesmith's messages, and what `sprtool check`\n"
    "finds in each converted sprite (run beside the conversions), as\n"
    "\"check failed:\" where that fails the sprite.\n"
    "Exit status: 0 when nothing failed, 1 when a conversion failed or check\n"
    "found an error in a converted sprite (its .spr is still written), 2 for a\n"
    "usage error.\n";

// The engine's settings and how much to show.
struct BuildOptions : BuildSettings {
    bool quiet = false;
};

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "sprtool build: %s\n\n%s", message.c_str(), kUsage);
    return kSprtoolUsageError;
}

std::optional<unsigned> ParseJobCount(const std::string& text)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned count = static_cast<unsigned>(std::stoul(text));
    if (count == 0)
        return std::nullopt;
    return count;
}

// The options, or the exit status when there is nothing to build (help, errors).
std::optional<int> ParseOptions(const std::vector<std::string>& args, BuildOptions* options)
{
    bool haveDir = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-j" || arg.compare(0, 2, "-j") == 0)) {
            std::string count = arg.substr(2);
            if (count.empty()) {
                if (i + 1 == args.size())
                    return UsageError("-j needs a number");
                count = args[++i];
            }
            std::optional<unsigned> jobs = ParseJobCount(count);
            if (!jobs)
                return UsageError("-j needs a number from 1 to 9999, not '" + count + "'");
            options->jobs = *jobs;
        } else if (!optionsEnded && arg == "--force") {
            options->force = true;
        } else if (!optionsEnded && arg == "--dry-run") {
            options->dryRun = true;
        } else if (!optionsEnded && arg == "--quiet") {
            options->quiet = true;
        } else if (!optionsEnded && arg == "--warnings-as-errors") {
            options->warningsAsErrors = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        } else if (haveDir) {
            return UsageError("only one folder can be built at a time");
        } else {
            options->dir = arg;
            haveDir = true;
        }
    }
    return std::nullopt;
}

void PrintMessages(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages)
        std::printf("    %s\n", message.c_str());
}

void PrintSummary(std::size_t converted, std::size_t skipped, const std::vector<const FinishedConversion*>& failures,
                  const std::vector<const FinishedConversion*>& withMessages,
                  const std::vector<const FinishedConversion*>& findings, double seconds)
{
    std::printf("sprtool build: %zu converted, %zu skipped, %zu failed in %.1fs\n", converted, skipped, failures.size(),
                seconds);
    for (const FinishedConversion* done : withMessages) {
        std::printf("converted with messages: %s\n", DescribeScript(done->plan->script).c_str());
        PrintMessages(done->outcome.messages);
    }
    for (const FinishedConversion* failure : failures) {
        std::printf("failed: %s: %s\n", DescribeScript(failure->plan->script).c_str(),
                    failure->plan->script.CommandLine().c_str());
        PrintMessages(failure->outcome.messages);
    }
    for (const FinishedConversion* done : findings) {
        std::printf("%s: %s\n", done->check.failsBuild ? "check failed" : "check",
                    DescribeScript(done->plan->script).c_str());
        PrintMessages(done->check.lines);
    }
}

int RunBuild(const std::vector<std::string>& args)
{
    BuildOptions options;
    if (std::optional<int> status = ParseOptions(args, &options))
        return *status;

    std::error_code error;
    if (!fs::is_directory(options.dir, error))
        return UsageError("'" + options.dir.string() + "' is not a folder");

    const double startSeconds = MonotonicSeconds();
    std::vector<SpriteScript> scripts;
    try {
        scripts = FindSpriteScripts(options.dir);
    } catch (const fs::filesystem_error& failure) {
        std::fprintf(stderr, "sprtool build: cannot read '%s': %s\n", options.dir.c_str(),
                     failure.code().message().c_str());
        return kSprtoolFailure;
    }

    const std::vector<PlannedConversion> plan = PlanConversions(options, scripts);
    const std::size_t skipped = scripts.size() - plan.size();

    if (options.dryRun) {
        for (const PlannedConversion& conversion : plan)
            std::printf("would convert %s: %s\n", DescribeScript(conversion.script).c_str(), conversion.reason.c_str());
        std::printf("sprtool build: %zu to convert, %zu up to date (dry run)\n", plan.size(), skipped);
        return 0;
    }

    std::string framesmith;
    if (!plan.empty()) {
        framesmith = FindProgramBesideOrOnPath("framesmith", SprtoolProgramPath());
        if (framesmith.empty()) {
            std::fprintf(stderr, "sprtool build: framesmith is neither beside sprtool nor on PATH\n");
            return kSprtoolFailure;
        }
    }

    if (!options.quiet && !plan.empty())
        std::printf("sprtool build: %zu to convert, %zu up to date\n", plan.size(), skipped);
    std::fflush(stdout);
    std::optional<BuildProgress> progress;
    if (!options.quiet)
        progress.emplace(stdout, isatty(STDOUT_FILENO) != 0, plan.size());

    ConversionObserver observer;
    observer.finished = [&](const PlannedConversion& conversion, bool succeeded, const std::string& output) {
        if (progress)
            progress->Finished(conversion.script.scriptName, succeeded, output);
    };
    observer.tick = [&] {
        if (progress)
            progress->Tick();
    };
    const std::vector<FinishedConversion> finished = *ConvertPlanned(options, plan, framesmith, observer);
    if (progress)
        progress->Close();

    // Reported in script order, whatever order they ended in.
    std::vector<const FinishedConversion*> failures, withMessages, findings;
    bool checkFailed = false;
    for (const FinishedConversion& done : finished) {
        if (!done.outcome.succeeded)
            failures.push_back(&done);
        else if (!done.outcome.messages.empty())
            withMessages.push_back(&done);
        checkFailed |= done.check.failsBuild;
        if (!done.check.lines.empty())
            findings.push_back(&done);
    }
    PrintSummary(plan.size() - failures.size(), skipped, failures, withMessages, findings,
                 MonotonicSeconds() - startSeconds);
    return failures.empty() && !checkFailed ? 0 : kSprtoolFailure;
}

const SprtoolCommandRegistrar registerBuild({"build", "convert every out-of-date sprite of a folder with framesmith",
                                             RunBuild});

} // namespace
