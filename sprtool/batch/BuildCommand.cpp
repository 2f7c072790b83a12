// sprtool build: converts every description script of a folder with
// framesmith, only those whose .spr is out of date, several at a time.
#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/BuildProgress.h"
#include "sprtool/batch/CheckDiagnostic.h"
#include "sprtool/batch/ConversionOutcome.h"
#include "sprtool/batch/ParallelProcesses.h"
#include "sprtool/batch/ProgramLookup.h"
#include "sprtool/batch/SpriteFreshness.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// The help text, printed whole for --help and -h and after every usage error.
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

// The settings from the command line, with their defaults when an option is absent.
struct BuildOptions {
    fs::path dir = ".";
    unsigned jobs = 0; // 0: one per core
    bool force = false;
    bool dryRun = false;
    bool quiet = false;
    bool warningsAsErrors = false;
};

// Prints the message and then the whole usage text to standard error, and returns the usage status
// so callers can return it directly.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "sprtool build: %s\n\n%s", message.c_str(), kUsage);
    return kSprtoolUsageError;
}

// Accepts 1 to 4 decimal digits other than zero. For example "16" gives 16, "0" and "abc" are
// refused, and "10000" is refused by its length, so the largest count is 9999.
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
    // Parses in one pass. A word is either an option, or the folder if it comes after "--" or does
    // not start with '-'. A lone "-" is therefore taken as a folder name.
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
    // nullopt means "go on building", as opposed to an exit status.
    return std::nullopt;
}

// Counts the cores this process may run on. If the affinity mask is unavailable it falls back to
// the online core count, and then to 1.
unsigned CoreCount()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cpus));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// One sprite to convert, with the reason printed in the dry run and in the output header.
struct PlannedConversion {
    SpriteScript script;
    std::string reason;
    SpriteInputs inputs; // as examined before converting, for the record
};

// A human label such as "unit 3 (gu03.txt)", built from the kind name, the id and the script name.
std::string Describe(const SpriteScript& script)
{
    return std::string(script.KindName()) + " " + std::to_string(script.id) + " (" + script.scriptName + ")";
}

void PrintMessages(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages)
        std::printf("    %s\n", message.c_str());
}

// A conversion's verdict, pointing back into the plan vector, which outlives it.
struct FinishedConversion {
    const PlannedConversion* plan;
    ConversionOutcome outcome;
};

// What `sprtool check --json SCRIPT` reported about one sprite.
struct CheckReport {
    std::vector<std::string> lines; // as check prints them
    // True when the sprite counts as failed by check: an error, a warning under
    // --warnings-as-errors, or a check that gave no usable report.
    bool failsBuild = false;
};

// A check that did not report counts as failed: nothing vouches for the sprite.
CheckReport CheckFindings(const ProcessResult& result, bool warningsAsErrors)
{
    // A check that could not even start fails the sprite with that reason as its only line.
    if (!result.startError.empty())
        return {{"sprtool check could not run: " + result.startError}, true};
    CheckReport report;
    try {
        // Expects a JSON array of objects. Any parse failure, missing key or wrong type throws a
        // json exception and lands in the handler below.
        for (const nlohmann::json& entry : nlohmann::json::parse(result.out)) {
            CheckDiagnostic diagnostic;
            diagnostic.file = entry.at("file").get<std::string>();
            // A null line or column is stored as 0.
            diagnostic.line = entry.at("line").is_null() ? 0 : entry.at("line").get<int>();
            diagnostic.column = entry.at("column").is_null() ? 0 : entry.at("column").get<int>();
            const std::string severity = entry.at("severity").get<std::string>();
            // Any severity other than "error" or "note" is treated as a warning.
            diagnostic.severity = severity == "error"  ? CheckDiagnostic::Severity::Error
                                  : severity == "note" ? CheckDiagnostic::Severity::Note
                                                       : CheckDiagnostic::Severity::Warning;
            diagnostic.message = entry.at("message").get<std::string>();
            report.lines.push_back(FormatDiagnostic(diagnostic));
            report.failsBuild |= diagnostic.severity == CheckDiagnostic::Severity::Error ||
                                 (warningsAsErrors && diagnostic.severity == CheckDiagnostic::Severity::Warning);
        }
    } catch (const nlohmann::json::exception&) {
        // The exit status is added only when it is not negative, for example " (status 3)".
        return {{"sprtool check ended without a report" +
                 (result.exitStatus >= 0 ? " (status " + std::to_string(result.exitStatus) + ")" : std::string())},
                true};
    }
    return report;
}

void PrintSummary(std::size_t converted, std::size_t skipped, const std::vector<FinishedConversion>& failures,
                  const std::vector<FinishedConversion>& withMessages,
                  const std::vector<std::pair<const PlannedConversion*, CheckReport>>& findings, double seconds)
{
    // Prints the counts line first, then sprites converted with messages, then failures with the
    // framesmith command line to rerun, then check findings. Each group keeps plan order.
    std::printf("sprtool build: %zu converted, %zu skipped, %zu failed in %.1fs\n", converted, skipped, failures.size(),
                seconds);
    for (const FinishedConversion& done : withMessages) {
        std::printf("converted with messages: %s\n", Describe(done.plan->script).c_str());
        PrintMessages(done.outcome.messages);
    }
    for (const FinishedConversion& failure : failures) {
        std::printf("failed: %s: %s\n", Describe(failure.plan->script).c_str(),
                    failure.plan->script.CommandLine().c_str());
        PrintMessages(failure.outcome.messages);
    }
    for (const auto& [plan, report] : findings) {
        std::printf("%s: %s\n", report.failsBuild ? "check failed" : "check", Describe(plan->script).c_str());
        PrintMessages(report.lines);
    }
}

// This program as a path a child started in another folder can run.
std::string SelfPath()
{
    // The check jobs run in options.dir. A relative argv[0] would not resolve there, so
    // /proc/self/exe is tried first and argv[0] is made absolute as the fallback.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::absolute(SprtoolProgramPath()).string() : self.string();
}

// A record that cannot be written only warns. Without the record, the sprite is converted again on
// the next build.
void RecordInputs(const BuildOptions& options, const SpriteScript& script, const SpriteInputs& inputs)
{
    std::string error;
    if (!WriteInputRecord(options.dir, script, inputs, &error))
        std::fprintf(stderr, "sprtool build: cannot record what %s was built from (%s); it will be converted again\n",
                     script.outputName.c_str(), error.c_str());
}

std::vector<PlannedConversion> PlanConversions(const BuildOptions& options, const std::vector<SpriteScript>& scripts)
{
    // Taken before any input is examined: a file modified at or after it may
    // still change without its time showing it.
    const std::int64_t clockNs = options.dryRun ? 0 : FileClockNow(options.dir);
    std::vector<PlannedConversion> plan;
    for (const SpriteScript& script : scripts) {
        // The inputs are examined even under --force so that a forced conversion still records
        // what it was built from.
        SpriteInputs inputs = ExamineInputs(options.dir, script);
        Freshness freshness;
        if (options.force)
            freshness.reason = "--force";
        else
            freshness = JudgeFreshness(options.dir, script, inputs);
        // A dry run only lists sprites that have a reason. It hashes and records nothing, so the
        // clock taken above is never used in it.
        if (options.dryRun) {
            if (!freshness.reason.empty())
                plan.push_back({script, freshness.reason, std::move(inputs)});
            continue;
        }
        // A sprite that is fresh and whose record needs no refreshing is skipped without hashing
        // anything.
        if (freshness.reason.empty() && !freshness.refreshRecord)
            continue;
        // Only reached when the sprite will be converted or its record refreshed.
        HashRecentInputs(options.dir, clockNs, inputs);
        if (!freshness.reason.empty())
            plan.push_back({script, freshness.reason, std::move(inputs)});
        else
            RecordInputs(options, script, inputs);
    }
    return plan;
}

// A finished conversion's output as shown while building: its command line
// and reason, then everything framesmith wrote.
std::string ShownOutput(const PlannedConversion& conversion, const ProcessResult& result)
{
    // The output never starts empty, because of the "==" header. A newline is added between stdout
    // and stderr only when stderr has text and stdout did not already end in one.
    std::string shown = "== " + conversion.script.CommandLine() + " (" + conversion.reason + ")\n" + result.out;
    if (!result.err.empty() && shown.back() != '\n')
        shown += '\n';
    shown += result.err;
    if (!result.startError.empty())
        shown += result.startError + "\n";
    return shown;
}

int RunBuild(const std::vector<std::string>& args)
{
    BuildOptions options;
    // A status here means help was printed or the arguments were wrong, so there is nothing to
    // build.
    if (std::optional<int> status = ParseOptions(args, &options))
        return *status;

    std::error_code error;
    if (!fs::is_directory(options.dir, error))
        return UsageError("'" + options.dir.string() + "' is not a folder");

    const double startSeconds = MonotonicSeconds();
    std::vector<SpriteScript> scripts;
    try {
        // The listing can throw, and that is reported as a failure to read the folder, not as a
        // usage error.
        scripts = FindSpriteScripts(options.dir);
    } catch (const fs::filesystem_error& failure) {
        std::fprintf(stderr, "sprtool build: cannot read '%s': %s\n", options.dir.c_str(),
                     failure.code().message().c_str());
        return kSprtoolFailure;
    }

    const std::vector<PlannedConversion> plan = PlanConversions(options, scripts);
    // Skipped counts every script not planned, including those whose record was only refreshed.
    const std::size_t skipped = scripts.size() - plan.size();

    if (options.dryRun) {
        for (const PlannedConversion& conversion : plan)
            std::printf("would convert %s: %s\n", Describe(conversion.script).c_str(), conversion.reason.c_str());
        std::printf("sprtool build: %zu to convert, %zu up to date (dry run)\n", plan.size(), skipped);
        return 0;
    }

    std::string framesmith;
    // framesmith is looked up only when something will actually be converted, so an up-to-date
    // folder builds without it.
    if (!plan.empty()) {
        framesmith = FindProgramBesideOrOnPath("framesmith", SprtoolProgramPath());
        if (framesmith.empty()) {
            std::fprintf(stderr, "sprtool build: framesmith is neither beside sprtool nor on PATH\n");
            return kSprtoolFailure;
        }
    }

    // Each conversion is followed by `sprtool check` of its script, run as a
    // job of its own so that the checks share the cores with the conversions.
    const std::string self = plan.empty() ? std::string() : SelfPath();
    std::vector<ProcessJob> jobs;
    for (const PlannedConversion& conversion : plan) {
        // Job 2i is the conversion of plan[i], and job 2i+1 is its check. The callback below
        // depends on this pairing.
        jobs.push_back({framesmith, {conversion.script.Option(), conversion.script.IdArgument()}, options.dir});
        jobs.push_back({self, {"check", "--json", "--", conversion.script.scriptName}, options.dir});
    }

    // Printed before the progress display takes over standard output, and flushed with it.
    if (!options.quiet && !plan.empty())
        std::printf("sprtool build: %zu to convert, %zu up to date\n", plan.size(), skipped);
    std::fflush(stdout);
    std::optional<BuildProgress> progress;
    if (!options.quiet)
        progress.emplace(stdout, isatty(STDOUT_FILENO) != 0, plan.size());

    // Each running conversion holds two pipes; far more at once than any
    // machine has cores would only run out of file descriptors.
    constexpr unsigned kMostAtOnce = 256;
    // Defaults to the core count and is capped at 256. For example, -j 1000 runs 256 jobs at once,
    // and with no -j on an 8-core machine it runs 8.
    const unsigned atOnce = std::min(options.jobs != 0 ? options.jobs : CoreCount(), kMostAtOnce);
    // Results are slotted by plan index because jobs end in any order.
    std::vector<std::optional<FinishedConversion>> finished(plan.size());
    std::vector<std::optional<CheckReport>> checked(plan.size());
    RunProcessesInParallel(
        jobs, atOnce,
        [&](std::size_t job, ProcessResult&& result) {
            // The index is found by halving the job number. For example, job 5 is odd, so it is
            // the check of plan[2].
            const std::size_t index = job / 2;
            if (job % 2 == 1) {
                checked[index] = CheckFindings(result, options.warningsAsErrors);
                return;
            }
            const PlannedConversion& conversion = plan[index];
            ConversionOutcome outcome = JudgeConversion(result);
            if (progress)
                progress->Finished(conversion.script.scriptName, outcome.succeeded, ShownOutput(conversion, result));
            // The inputs are recorded only after a successful conversion whose inputs could all be
            // examined. A failed or unexaminable sprite is therefore converted again next time.
            if (outcome.succeeded && conversion.inputs.problem.empty())
                RecordInputs(options, conversion.script, conversion.inputs);
            // Stored after the progress and record steps, which still read the plan entry through
            // conversion.
            finished[index] = FinishedConversion{&conversion, std::move(outcome)};
        },
        [&] {
            if (progress)
                progress->Tick();
        },
        0.2);
    if (progress)
        progress->Close();

    // Every job reports exactly once. Reported in script order, whatever
    // order they ended in.
    std::vector<FinishedConversion> failures;
    std::vector<FinishedConversion> withMessages;
    // The dereference relies on every conversion job having reported, as the comment above states.
    for (std::optional<FinishedConversion>& done : finished) {
        if (!done->outcome.succeeded)
            failures.push_back(std::move(*done));
        else if (!done->outcome.messages.empty())
            withMessages.push_back(std::move(*done));
    }
    std::vector<std::pair<const PlannedConversion*, CheckReport>> findings;
    bool checkFailed = false;
    for (std::size_t index = 0; index < plan.size(); ++index) {
        // A failing check fails the build even when its conversion succeeded, but the sprite still
        // counts as converted.
        checkFailed |= checked[index]->failsBuild;
        if (!checked[index]->lines.empty())
            findings.emplace_back(&plan[index], std::move(*checked[index]));
    }
    // The converted count is taken as planned minus failed.
    PrintSummary(plan.size() - failures.size(), skipped, failures, withMessages, findings,
                 MonotonicSeconds() - startSeconds);
    // Exit status 1 if any conversion failed or any check fails the build, otherwise 0.
    return failures.empty() && !checkFailed ? 0 : kSprtoolFailure;
}

// Registers "build" at start-up, at its name-ordered place among the other commands.
const SprtoolCommandRegistrar registerBuild({"build", "convert every out-of-date sprite of a folder with framesmith",
                                             RunBuild});

} // namespace
