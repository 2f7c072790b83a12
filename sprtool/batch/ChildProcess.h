#pragma once

#include <spawn.h>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// What a finished program wrote and how it ended.
struct ProcessResult {
    std::string out;        // standard output
    std::string err;        // standard error
    int exitStatus = -1;    // -1 when a signal ended it or it never started
    int signal = 0;         // the signal that ended it, or 0
    std::string startError; // why it could not be started, or ""
    double seconds = 0.0;   // wall time from start to end
};

// A program started without a shell, in its own working folder, with standard
// input from /dev/null and both output streams captured through pipes. The
// owner reads the pipes when poll says so and reaps the child once both are
// closed.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `program` is used as given (make it absolute: the child starts in
    // `workDir`). False with result().startError set when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& workDir);

    // The pipe ends still open (out first), -1 for a closed one.
    int OutFd() const { return fds_[0]; }
    int ErrFd() const { return fds_[1]; }
    // Reads what is there on `fd` (one of the two above) into the result;
    // closes it at end of stream.
    void ReadFrom(int fd);
    bool OutputClosed() const { return fds_[0] < 0 && fds_[1] < 0; }
    // Waits for the child, which has closed its output, and fills in how it ended.
    void Reap();
    // Asks a running child to end (SIGTERM); the destructor then reaps it.
    void Terminate();

    ProcessResult& Result() { return result_; }

private:
    void ClosePipes();

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
    double startSeconds_ = 0.0;
    ProcessResult result_;
};

// A monotonic clock in seconds, for elapsed times.
double MonotonicSeconds();

// Spawn attributes that start a child with no signal blocked. A parent that
// takes its stop signals through a blocked mask (serve) must not hand that
// mask on: the child would then ignore the stop.
class UnblockedSpawnAttributes {
public:
    UnblockedSpawnAttributes();
    ~UnblockedSpawnAttributes();
    UnblockedSpawnAttributes(const UnblockedSpawnAttributes&) = delete;
    UnblockedSpawnAttributes& operator=(const UnblockedSpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};
