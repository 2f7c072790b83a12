#pragma once

#include <cstdio>
#include <string>

// Takes what the library prints on standard output (progress dots, its
// messages) while it lives, so that a command can word them in its own form
// instead. Standard output is flushed and restored when it ends.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything printed so far.
    std::string Text();

private:
    std::FILE* file_ = nullptr;
    int savedFd_ = -1;
};
