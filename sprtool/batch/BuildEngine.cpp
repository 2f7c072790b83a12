/*
 * Plans and runs the conversions of a build. PlanConversions judges each script's freshness, or
 * forces it, and then either queues a conversion or only rewrites its input record. ConvertPlanned
 * turns each planned conversion into two process jobs: framesmith, then a `sprtool check --json`
 * of the same script. It runs all jobs in parallel and matches each result to its plan entry by
 * job index, even for conversions and odd for checks. Results are kept by plan index, so they come
 * back in plan order whatever order the jobs finish in, or not at all when the run is stopped.
 */
#include "sprtool/batch/BuildEngine.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/CheckDiagnostic.h"
#include "sprtool/batch/ParallelProcesses.h"

namespace {

namespace fs = std::filesystem;

// The affinity mask is tried first because it can allow fewer CPUs than are online. The online
// count is the fallback, and 1 is the last resort, so callers never get zero parallelism.
unsigned CoreCount()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cpus));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// A check that did not report counts as failed: nothing vouches for the sprite.
CheckReport CheckFindings(const ProcessResult& result, bool warningsAsErrors)
{
    // A child that never started has no output to parse, so its start error becomes the only line
    // and the build fails.
    if (!result.startError.empty())
        return {{"sprtool check could not run: " + result.startError}, true};
    CheckReport report;
    try {
        // The whole stdout must be one JSON array in the form DiagnosticsAsJson writes. Truncated
        // output, a missing key or a wrong type throws and ends in the catch below.
        for (const nlohmann::json& entry : nlohmann::json::parse(result.out)) {
            CheckDiagnostic diagnostic;
            diagnostic.file = entry.at("file").get<std::string>();
            // A null line or column means a whole-file problem; 0 makes FormatDiagnostic leave out
            // the spot, as check's own text output does.
            diagnostic.line = entry.at("line").is_null() ? 0 : entry.at("line").get<int>();
            diagnostic.column = entry.at("column").is_null() ? 0 : entry.at("column").get<int>();
            const std::string severity = entry.at("severity").get<std::string>();
            // Any severity other than "error" or "note" is read as a warning.
            diagnostic.severity = severity == "error"  ? CheckDiagnostic::Severity::Error
                                  : severity == "note" ? CheckDiagnostic::Severity::Note
                                                       : CheckDiagnostic::Severity::Warning;
            diagnostic.message = entry.at("message").get<std::string>();
            report.lines.push_back(FormatDiagnostic(diagnostic));
            // The OR sticks: once one diagnostic fails the build, the report stays failed. With
            // warningsAsErrors, a warning followed by a note leaves failsBuild true.
            report.failsBuild |= diagnostic.severity == CheckDiagnostic::Severity::Error ||
                                 (warningsAsErrors && diagnostic.severity == CheckDiagnostic::Severity::Warning);
        }
    } catch (const nlohmann::json::exception&) {
        // The status is appended only when it is non-negative, e.g. " (status 2)".
        return {{"sprtool check ended without a report" +
                 (result.exitStatus >= 0 ? " (status " + std::to_string(result.exitStatus) + ")" : std::string())},
                true};
    }
    return report;
}

// This program as a path a child started in another folder can run.
std::string SelfPath()
{
    // Children run in settings.dir, so a relative path to this program would break there. When
    // /proc/self/exe cannot be read, the fallback path is made absolute against the current
    // folder.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::absolute(SprtoolProgramPath()).string() : self.string();
}

void RecordInputs(const BuildSettings& settings, const SpriteScript& script, const SpriteInputs& inputs)
{
    std::string error;
    // A failed record only warns: without it the next build converts the sprite again, which is
    // better than failing this one.
    if (!WriteInputRecord(settings.dir, script, inputs, &error))
        std::fprintf(stderr, "sprtool build: cannot record what %s was built from (%s); it will be converted again\n",
                     script.outputName.c_str(), error.c_str());
}

// A finished conversion's output as shown while building: its command line
// and reason, then everything framesmith wrote.
std::string ShownOutput(const PlannedConversion& conversion, const ProcessResult& result)
{
    // For example "== <command line> (--force)\n", followed by the captured stdout.
    std::string shown = "== " + conversion.script.CommandLine() + " (" + conversion.reason + ")\n" + result.out;
    // A newline is added only when stderr follows stdout that lacks one, so the two do not run
    // together on one line.
    if (!result.err.empty() && shown.back() != '\n')
        shown += '\n';
    shown += result.err;
    if (!result.startError.empty())
        shown += result.startError + "\n";
    return shown;
}

} // namespace

std::string DescribeScript(const SpriteScript& script)
{
    // The kind name, the numeric id, then the script name in parentheses.
    return std::string(script.KindName()) + " " + std::to_string(script.id) + " (" + script.scriptName + ")";
}

std::vector<PlannedConversion> PlanConversions(const BuildSettings& settings, const std::vector<SpriteScript>& scripts)
{
    // Taken before any input is examined: a file modified at or after it may
    // still change without its time showing it.
    const std::int64_t clockNs = settings.dryRun ? 0 : FileClockNow(settings.dir);
    std::vector<PlannedConversion> plan;
    for (const SpriteScript& script : scripts) {
        SpriteInputs inputs = ExamineInputs(settings.dir, script);
        Freshness freshness;
        // --force gives every script a reason, so every one is planned and refreshRecord stays
        // false.
        if (settings.force)
            freshness.reason = "--force";
        else
            freshness = JudgeFreshness(settings.dir, script, inputs);
        // A dry run only lists scripts that have a reason; it hashes nothing and writes no record,
        // which is why clockNs may stay 0.
        if (settings.dryRun) {
            if (!freshness.reason.empty())
                plan.push_back({script, freshness.reason, std::move(inputs)});
            continue;
        }
        // Up-to-date scripts are skipped before any hashing, so they cost no reads.
        if (freshness.reason.empty() && !freshness.refreshRecord)
            continue;
        HashRecentInputs(settings.dir, clockNs, inputs);
        // A script with no reason but refreshRecord set only has its record rewritten; it is not
        // converted.
        if (!freshness.reason.empty())
            plan.push_back({script, freshness.reason, std::move(inputs)});
        else
            RecordInputs(settings, script, inputs);
    }
    return plan;
}

std::optional<std::vector<FinishedConversion>> ConvertPlanned(const BuildSettings& settings,
                                                              const std::vector<PlannedConversion>& plan,
                                                              const std::string& framesmith,
                                                              const ConversionObserver& observer)
{
    // Each conversion is followed by `sprtool check` of its script, run as a
    // job of its own so that the checks share the cores with the conversions.
    const std::string self = plan.empty() ? std::string() : SelfPath();
    // Job 2i is the conversion of plan[i] and job 2i+1 is its check; the callback below relies on
    // this layout.
    std::vector<ProcessJob> jobs;
    for (const PlannedConversion& conversion : plan) {
        jobs.push_back({framesmith, {conversion.script.Option(), conversion.script.IdArgument()}, settings.dir});
        // The "--" makes check take the script name as a path even if it starts with '-'.
        jobs.push_back({self, {"check", "--json", "--", conversion.script.scriptName}, settings.dir});
    }

    // Each running conversion holds two pipes; far more at once than any
    // machine has cores would only run out of file descriptors.
    constexpr unsigned kMostAtOnce = 256;
    // A setting of 0 means one job per core. For example, jobs=0 on 8 cores gives 8, and jobs=1000
    // is capped to 256.
    const unsigned atOnce = std::min(settings.jobs != 0 ? settings.jobs : CoreCount(), kMostAtOnce);
    std::vector<std::optional<ConversionOutcome>> outcomes(plan.size());
    std::vector<std::optional<CheckReport>> checked(plan.size());
    const bool finishedAll = RunProcessesInParallel(
        jobs, atOnce,
        [&](std::size_t job, ProcessResult&& result) {
            // For example, job 5 gives index 2; it is odd, so it is the check of plan[2].
            const std::size_t index = job / 2;
            if (job % 2 == 1) {
                checked[index] = CheckFindings(result, settings.warningsAsErrors);
                return;
            }
            const PlannedConversion& conversion = plan[index];
            ConversionOutcome outcome = JudgeConversion(result);
            if (observer.finished)
                observer.finished(conversion, outcome.succeeded, ShownOutput(conversion, result));
            // Inputs are recorded only after a successful conversion whose inputs were examined
            // without a problem. Otherwise the sprite stays out of date and is converted next
            // time.
            if (outcome.succeeded && conversion.inputs.problem.empty())
                RecordInputs(settings, conversion.script, conversion.inputs);
            outcomes[index] = std::move(outcome);
        },
        observer.tick, 0.2, observer.stopRequested);
    // When stopped, any partial outcomes are dropped.
    if (!finishedAll)
        return std::nullopt;

    // Every job reports exactly once.
    std::vector<FinishedConversion> finished;
    for (std::size_t index = 0; index < plan.size(); ++index)
        finished.push_back({&plan[index], std::move(*outcomes[index]), std::move(*checked[index])});
    return finished;
}
