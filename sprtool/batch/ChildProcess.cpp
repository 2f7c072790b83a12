/*
 * Runs one program as a child with stdin from /dev/null and stdout and stderr captured through two
 * pipes. Start spawns it and leaves the two read ends in fds_. ReadFrom reads one chunk from a
 * given end into result_ and closes that end at end of file or on error. Reap waits for the child
 * and stores its exit status or signal and run time. Terminate only sends SIGTERM; the destructor
 * closes the pipes and reaps any child still known.
 */
#include "sprtool/batch/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

// A monotonic clock is used so elapsed times are unaffected by wall-clock changes.
double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

ChildProcess::~ChildProcess()
{
    ClosePipes();
    if (pid_ > 0)
        Reap();
}

void ChildProcess::ClosePipes()
{
    for (int& fd : fds_) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir)
{
    startSeconds_ = MonotonicSeconds();
    // Close-on-exec, so children started meanwhile do not hold the write ends
    // open and delay the end of this child's output.
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        result_.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        result_.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin on /dev/null, a child that reads input gets end of file at once instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // The folder change happens in the child only, leaving this process's current folder alone.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const UnblockedSpawnAttributes attributes;
    // posix_spawn does not search PATH, so program must be a path, which is why callers pass
    // absolute ones.
    const int spawnError = posix_spawn(&pid_, program.c_str(), &actions, attributes.Get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write ends are closed here whether or not the spawn succeeded, so only the child holds
    // them and its exit alone yields end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    fds_[0] = outPipe[0];
    fds_[1] = errPipe[0];
    if (spawnError != 0) {
        pid_ = -1;
        ClosePipes();
        result_.startError = "cannot start " + program + ": " + std::strerror(spawnError);
        return false;
    }
    return true;
}

void ChildProcess::ReadFrom(int fd)
{
    // fd must be one of fds_; any value other than fds_[0] is treated as stderr.
    int& slot = fd == fds_[0] ? fds_[0] : fds_[1];
    std::string& sink = fd == fds_[0] ? result_.out : result_.err;
    char buffer[65536];
    const ssize_t got = read(slot, buffer, sizeof buffer);
    if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(slot);
        slot = -1;
    }
}

void ChildProcess::Terminate()
{
    if (pid_ > 0)
        kill(pid_, SIGTERM);
}

void ChildProcess::Reap()
{
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    result_.seconds = MonotonicSeconds() - startSeconds_;
    // If waitpid fails, the exit status and signal keep their initial values, but the run time is
    // still set.
    if (done < 0)
        return;
    if (WIFEXITED(status)) {
        result_.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.signal = WTERMSIG(status);
    }
}

// A child inherits this process's blocked signals across exec; starting it with an empty mask
// keeps SIGTERM from Terminate able to end it.
UnblockedSpawnAttributes::UnblockedSpawnAttributes()
{
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
}

UnblockedSpawnAttributes::~UnblockedSpawnAttributes()
{
    posix_spawnattr_destroy(&attributes_);
}
