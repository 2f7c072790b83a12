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

// Each message of the captured text as a line "sprtool: FILE: warning: MESSAGE"
// on standard error (for draws that go on after the library complained).
void ReportLibraryWarnings(const std::string& file, const std::string& captured);

// The last message of the captured text without its "ERR: " prefix and label,
// or fallback when there is none.
std::string LastLibraryMessage(const std::string& captured, const std::string& fallback);
