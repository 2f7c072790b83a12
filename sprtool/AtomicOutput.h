#pragma once

#include <cstdio>
#include <string>

#include "common/SafeFiles.h"

// An output file that appears complete or not at all: everything is written to
// a file beside it (unnamed where the file system allows), which Commit moves
// into place. A failure before Commit (or an exception, or the process being
// killed while the file is unnamed) leaves any file already at the path
// untouched and no temporary file behind.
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
    ReplacementFile file_;
    std::string temporaryPath_;
    FILE* stream_ = nullptr;
};

// A path that opens the file fd is open on, never what may have been put at
// name in the folder since; name itself where /proc is missing.
std::string DescriptorPath(int fd, const std::string& name);
