#pragma once

#include <string>

// The sprite library reports its errors as "ERR: <label><message>" lines on
// standard output. sprtool keeps standard output for its own results, so it
// collects those lines while it calls into the library and reports them itself.
class LibraryMessageCapture {
public:
    LibraryMessageCapture();
    ~LibraryMessageCapture();
    LibraryMessageCapture(const LibraryMessageCapture&) = delete;
    LibraryMessageCapture& operator=(const LibraryMessageCapture&) = delete;

    // Restores standard output and returns what was printed meanwhile.
    std::string Finish();

private:
    int savedStdout_ = -1;
    int captureFd_ = -1;
};

// The last message of the captured text without its "ERR: " prefix and label,
// or fallback when there is none.
std::string LastLibraryMessage(const std::string& captured, const std::string& fallback);
