#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/batch/ChildProcess.h"
#include "sprtool/batch/ConversionOutcome.h"
#include "sprtool/batch/SpriteFreshness.h"

// The engine of `sprtool build`, shared with `sprtool serve`: which sprites
// are out of date, converting them with framesmith beside a `sprtool check`
// of each, and recording what each was built from.

struct BuildSettings {
    std::filesystem::path dir = ".";
    unsigned jobs = 0; // 0: one per core
    bool force = false;
    bool dryRun = false;
    bool warningsAsErrors = false;
};

struct PlannedConversion {
    SpriteScript script;
    std::string reason;
    SpriteInputs inputs; // as examined before converting, for the record
};

// What `sprtool check --json SCRIPT` reported about one sprite.
struct CheckReport {
    std::vector<std::string> lines; // as check prints them
    bool failsBuild = false;
};

struct FinishedConversion {
    const PlannedConversion* plan;
    ConversionOutcome outcome;
    CheckReport check;
};

// The out-of-date sprites of `scripts`, with their reasons; the records of
// those only touched since are refreshed (unless a dry run).
std::vector<PlannedConversion> PlanConversions(const BuildSettings& settings, const std::vector<SpriteScript>& scripts);

// What watches a run of conversions: each one's output as it ends, a tick at
// least every 0.2 s, and a question asked as often whether to stop at once.
struct ConversionObserver {
    std::function<void(const PlannedConversion&, bool succeeded, const std::string& shownOutput)> finished;
    std::function<void()> tick;
    std::function<bool()> stopRequested;
};

// Converts the planned sprites with `framesmith` (an absolute path), records
// the inputs of each converted one, and returns every conversion in plan
// order; nullopt when stopped (the running programs are ended).
std::optional<std::vector<FinishedConversion>> ConvertPlanned(const BuildSettings& settings,
                                                              const std::vector<PlannedConversion>& plan,
                                                              const std::string& framesmith,
                                                              const ConversionObserver& observer);

std::string DescribeScript(const SpriteScript& script);
