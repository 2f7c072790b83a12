#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void WriteFile(const std::string& relativePath, const std::string& contents) const;
    std::string ReadFile(const std::string& relativePath) const;
    bool Exists(const std::string& relativePath) const;

private:
    std::filesystem::path path_;
};

struct RunResult {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int exitCode = -1; // exit status, or -1 when a signal ended the program
    int signal = 0;    // the signal that ended it, or 0
};

// Runs a program with the given arguments in workDir, with no standard input,
// and collects both output streams. beforeExec runs in the child just before the
// program starts (for resource limits and the like).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workDir, const std::function<void()>& beforeExec = {});

// Runs body in a forked copy of this process, with no standard input, and
// collects what it writes. The child ends with status 0 when body returns, so
// exit codes and signals of code that ends the process are seen as they are.
RunResult RunInChild(const std::function<void()>& body);

// Reads a whole file as bytes; an empty string when it cannot be opened.
std::string ReadBinaryFile(const std::filesystem::path& path);
void WriteBinaryFile(const std::filesystem::path& path, const std::string& contents);

} // namespace testing_support
