/*
 * Process and file helpers for tests. TempDir makes a fresh folder and removes it with its
 * contents on destruction. Whole files are read and written as binary. RunInChild forks, points
 * the child's stdin at /dev/null and its stdout and stderr at pipes, runs a body, and collects
 * both streams together with the exit code or the ending signal. RunProgram builds on RunInChild:
 * it changes folder, runs an optional hook, then execs a program.
 */
#include "support/RunProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fstest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(const std::string& relativePath, const std::string& contents) const
{
    std::filesystem::path target = path_ / relativePath;
    std::filesystem::create_directories(target.parent_path());
    WriteBinaryFile(target, contents);
}

std::string TempDir::ReadFile(const std::string& relativePath) const
{
    return ReadBinaryFile(path_ / relativePath);
}

bool TempDir::Exists(const std::string& relativePath) const
{
    return std::filesystem::exists(path_ / relativePath);
}

std::string ReadBinaryFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened yields an empty string, not an error.
    contents << in.rdbuf();
    return contents.str();
}

void WriteBinaryFile(const std::filesystem::path& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // One check after the write covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

RunResult RunInChild(const std::function<void()>& body)
{
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    // Flushing before fork keeps output buffered in the parent from being printed a second time by
    // the child.
    std::fflush(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // With stdin on /dev/null, a program that reads input gets end of file instead of waiting.
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        // The original pipe descriptors are closed after dup2, so the only write ends left are
        // stdout and stderr, and the parent sees end of file once they close.
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        body();
        std::fflush(nullptr);
        // _exit skips atexit handlers and static destructors in the child's copy of the test
        // process.
        _exit(0);
    }

    // The parent must close its write ends, or its reads would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Both pipes are drained together, so neither one fills up and blocks the child. The loop ends
    // once both streams are closed, or when poll fails for a reason other than EINTR.
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[65536];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    // Only one of exitCode and signal is set, depending on how the child ended; the other keeps
    // its default.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workDir, const std::function<void()>& beforeExec)
{
    return RunInChild([&] {
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        if (beforeExec)
            beforeExec();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    });
}

} // namespace testing_support
