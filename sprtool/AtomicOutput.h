#pragma once

#include <cstdio>
#include <string>

// An output file that appears complete or not at all: everything is written to
// a temporary file beside it, which Commit moves into place. A failure before
// Commit (or an exception) removes the temporary file and leaves any file
// already at the path untouched.
class AtomicOutput {
public:
    // Creates the temporary file; throws CommandFailure naming path when it cannot.
    explicit AtomicOutput(std::string path);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    const std::string& Path() const { return path_; }
    // A path that opens the temporary file itself, never what may have been
    // put at its name in the folder since.
    const std::string& TemporaryPath() const { return temporaryPath_; }
    // The temporary file, open for writing from its start.
    FILE* Stream() { return stream_; }
    // Replaces whatever the temporary file holds with bytes.
    void WriteAll(const std::string& bytes);
    // Flushes, closes and renames; throws CommandFailure when any of it fails.
    void Commit();

private:
    std::string path_;
    std::string temporaryName_; // in the folder of path_
    std::string temporaryPath_;
    FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Creates an empty file under a free hidden name beside path (".NAME.XXXXXX"),
// with the permissions a plain fopen would give it. Returns its descriptor and
// sets name, or returns -1 with errno set.
int CreateFileBeside(const std::string& path, std::string& name);

// A path that opens the file fd is open on, never what may have been put at
// name in the folder since; name itself where /proc is missing.
std::string DescriptorPath(int fd, const std::string& name);
