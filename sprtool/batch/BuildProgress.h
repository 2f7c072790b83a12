#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The build's progress: conversions done of all to do, failures so far and the
// elapsed time. On a terminal it is one line redrawn in place below the
// finished conversions' output; elsewhere each finished conversion adds a
// plain line.
class BuildProgress {
public:
    BuildProgress(std::FILE* stream, bool terminal, std::size_t total);

    // Prints a finished conversion's output whole, then the progress.
    void Finished(const std::string& name, bool succeeded, const std::string& output);
    // Redraws the elapsed time on a terminal (at most a few times a second).
    void Tick();
    // Removes the in-place line so that what follows starts on a clean line.
    void Close();

    double ElapsedSeconds() const;

private:
    std::string Status() const;
    void ClearLine();
    void DrawLine();

    std::FILE* stream_;
    bool terminal_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    double startSeconds_;
    double lastDrawSeconds_ = 0.0;
    bool lineShown_ = false;
};
