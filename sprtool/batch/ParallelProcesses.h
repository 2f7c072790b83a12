#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sprtool/batch/ChildProcess.h"

struct ProcessJob {
    std::string program;
    std::vector<std::string> args;
    std::filesystem::path workDir;
};

// Runs the jobs in list order, at most `maxRunning` at a time, on this thread.
// `finished` gets each job's index and result once its program has ended, in
// the order they end, so each result arrives whole. `tick` runs whenever the
// loop wakes, at least every `tickSeconds`. When `stopRequested` (asked as
// often) says so, the running programs are ended and false is returned with
// the rest unreported; true once every job has reported.
bool RunProcessesInParallel(const std::vector<ProcessJob>& jobs, unsigned maxRunning,
                            const std::function<void(std::size_t, ProcessResult&&)>& finished,
                            const std::function<void()>& tick, double tickSeconds,
                            const std::function<bool()>& stopRequested = {});
