/*
 * Runs a list of child processes with bounded concurrency on one thread, watching all their output
 * pipes through a single poll. Each pass starts jobs up to the limit, polls every open pipe, reads
 * from those that are ready, reaps and reports children whose two pipes are both closed, then
 * calls tick and asks whether to stop.
 */
#include "sprtool/batch/ParallelProcesses.h"

#include <cerrno>
#include <memory>
#include <poll.h>

namespace {

struct RunningJob {
    std::size_t index;
    std::unique_ptr<ChildProcess> process;
};

} // namespace

bool RunProcessesInParallel(const std::vector<ProcessJob>& jobs, unsigned maxRunning,
                            const std::function<void(std::size_t, ProcessResult&&)>& finished,
                            const std::function<void()>& tick, double tickSeconds,
                            const std::function<bool()>& stopRequested)
{
    // A limit of 0 is treated as 1, so at least one job runs at a time.
    if (maxRunning == 0)
        maxRunning = 1;
    std::vector<RunningJob> running;
    std::size_t next = 0;
    // Example: tickSeconds 0.25 gives a 250 ms poll timeout.
    const int timeoutMillis = static_cast<int>(tickSeconds * 1000.0);

    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < maxRunning) {
            const ProcessJob& job = jobs[next];
            auto process = std::make_unique<ChildProcess>();
            // A job that cannot start is reported at once with its startError, and the next job
            // takes its slot.
            if (process->Start(job.program, job.args, job.workDir))
                running.push_back({next, std::move(process)});
            else
                finished(next, std::move(process->Result()));
            ++next;
        }
        if (running.empty())
            continue;

        std::vector<pollfd> fds;
        std::vector<ChildProcess*> owners;
        for (RunningJob& job : running) {
            for (int fd : {job.process->OutFd(), job.process->ErrFd()}) {
                if (fd >= 0) {
                    fds.push_back({fd, POLLIN, 0});
                    owners.push_back(job.process.get());
                }
            }
        }
        const int ready = poll(fds.data(), fds.size(), timeoutMillis);
        // Should poll itself fail, plain blocking reads still get every byte.
        const bool pollFailed = ready < 0 && errno != EINTR;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (pollFailed || (ready > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))))
                owners[i]->ReadFrom(fds[i].fd);
        }

        // i advances only past a job that is kept; erasing one moves the next into its place.
        for (std::size_t i = 0; i < running.size();) {
            if (!running[i].process->OutputClosed()) {
                ++i;
                continue;
            }
            running[i].process->Reap();
            const std::size_t index = running[i].index;
            ProcessResult result = std::move(running[i].process->Result());
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            finished(index, std::move(result));
        }
        if (tick)
            tick();
        if (stopRequested && stopRequested()) {
            // Each child is reaped as its owner goes, once the signal has ended it.
            for (RunningJob& job : running)
                job.process->Terminate();
            // Returning destroys `running`, whose ChildProcess destructors reap the signalled
            // children.
            return false;
        }
    }
    return true;
}
