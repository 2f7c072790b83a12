/*
 * Runs one worker thread that sleeps on a condition variable until Request or Stop. Requests
 * arriving during a rebuild only set pending_ and OR in their convert flag, so several collapse
 * into one following pass that converts if any of them asked to. A converting pass plans
 * conversions for the folder's scripts, runs them with framesmith and turns each result into
 * catalog findings. Every pass then refreshes the catalog and publishes the changed names as one
 * JSON message. Stop sets the atomic stopping_, which both the loop and the running conversion's
 * observer read, then joins.
 */
#include "sprtool/serve/LiveRebuild.h"

#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/BuildEngine.h"
#include "sprtool/batch/ProgramLookup.h"
#include "sprtool/serve/ChangeFeed.h"
#include "sprtool/serve/SpriteCatalog.h"

LiveRebuild::LiveRebuild(const std::filesystem::path& dir, SpriteCatalog& catalog, ChangeFeed& feed)
    : dir_(dir), catalog_(catalog), feed_(feed), thread_([this] {
          Loop();
      })
{
}

LiveRebuild::~LiveRebuild()
{
    Stop();
}

void LiveRebuild::Request(bool convert)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
        convert_ |= convert;
    }
    wake_.notify_one();
}

void LiveRebuild::Stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the loop cannot test its predicate and then miss this wake.
        stopping_ = true;
    }
    wake_.notify_one();
    // The joinable check lets Stop run twice, as the destructor calls it again after an explicit
    // Stop.
    if (thread_.joinable())
        thread_.join();
}

void LiveRebuild::Loop()
{
    for (;;) {
        bool convert = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] {
                return stopping_ || pending_;
            });
            if (stopping_)
                return;
            // Taken and cleared together under the lock, so a Request made during Rebuild is kept
            // for the next pass, not lost.
            convert = convert_;
            pending_ = convert_ = false;
        }
        Rebuild(convert);
    }
}

void LiveRebuild::Rebuild(bool convert)
{
    std::map<std::string, SpriteCatalog::Findings> converted;
    std::vector<std::string> upToDate;
    // Without convert, converted and upToDate stay empty and only the catalog refresh runs.
    if (convert) {
        BuildSettings settings;
        settings.dir = dir_;
        std::vector<SpriteScript> scripts;
        try {
            // A folder that cannot be listed skips this whole pass, catalog refresh included,
            // until the next request.
            scripts = FindSpriteScripts(dir_);
        } catch (const std::filesystem::filesystem_error& failure) {
            std::fprintf(stderr, "sprtool serve: cannot read '%s': %s\n", dir_.c_str(),
                         failure.code().message().c_str());
            return;
        }
        const double start = MonotonicSeconds();
        const std::vector<PlannedConversion> plan = PlanConversions(settings, scripts);
        std::set<std::string> planned;
        for (const PlannedConversion& conversion : plan)
            planned.insert(conversion.script.baseName);
        // Scripts left out of the plan are handed to the catalog as up to date.
        for (const SpriteScript& script : scripts) {
            if (planned.count(script.baseName) == 0)
                upToDate.push_back(script.baseName);
        }
        if (!plan.empty()) {
            const std::string framesmith = FindProgramBesideOrOnPath("framesmith", SprtoolProgramPath());
            // An empty result means framesmith was found neither beside sprtool nor on PATH; the
            // pass ends with no conversion or refresh.
            if (framesmith.empty()) {
                std::fprintf(stderr, "sprtool serve: framesmith is neither beside sprtool nor on PATH\n");
                return;
            }
            ConversionObserver observer;
            // Lets ConvertPlanned end early when Stop is called during it; the atomic is read
            // without the mutex.
            observer.stopRequested = [this] {
                return stopping_.load();
            };
            const auto finished = ConvertPlanned(settings, plan, framesmith, observer);
            // An empty result skips the summary and the catalog refresh.
            if (!finished)
                return;
            std::size_t failed = 0;
            for (const FinishedConversion& done : *finished) {
                SpriteCatalog::Findings findings;
                // A conversion that ran can still be marked failed when check's findings fail the
                // build.
                findings.failed = !done.outcome.succeeded || done.check.failsBuild;
                // check's findings name the spot; framesmith's own words stand in
                // for a failure check did not see.
                findings.lines = done.check.lines;
                if (findings.lines.empty() && !done.outcome.succeeded)
                    findings.lines = done.outcome.messages;
                failed += findings.failed ? 1 : 0;
                converted[done.plan->script.baseName] = findings;
            }
            // The converted count is the planned count minus the failures: for example, 5 planned
            // with 1 failed prints 4 converted, 1 failed.
            std::printf("sprtool serve: build: %zu converted, %zu failed in %.1fs\n", plan.size() - failed, failed,
                        MonotonicSeconds() - start);
            for (const auto& [name, findings] : converted) {
                for (const std::string& line : findings.lines)
                    std::printf("    %s\n", line.c_str());
            }
            std::fflush(stdout);
        }
    }
    try {
        // Refresh runs on every pass, converting or not, and only a non-empty list of names is
        // published.
        const std::vector<std::string> changed = catalog_.Refresh(converted, upToDate);
        // The replace handler turns invalid UTF-8 in a name into replacement characters instead of
        // throwing, and dump(-1) keeps the message on one line for the event stream.
        if (!changed.empty())
            feed_.Publish(
                nlohmann::json{{"changed", changed}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "sprtool serve: cannot read '%s': %s\n", dir_.c_str(), failure.code().message().c_str());
    }
}
