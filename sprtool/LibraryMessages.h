#pragma once

#include <optional>
#include <string>

#include "common/Messages.h"

// The sprite library reports its errors as "ERR: <label><message>" lines meant
// for standard output. sprtool keeps standard output for its own results, so it
// collects those lines in a message sink of this thread while it calls into the
// library and reports them itself. Texts meant for standard error go there.
class LibraryMessageCapture {
public:
    LibraryMessageCapture();
    LibraryMessageCapture(const LibraryMessageCapture&) = delete;
    LibraryMessageCapture& operator=(const LibraryMessageCapture&) = delete;

    // Removes the sink and returns what was collected meanwhile.
    std::string Finish();

private:
    std::string captured_;
    std::optional<ScopedMessageSink> sink_;
};

// Each message of the captured text as a line "sprtool: FILE: warning: MESSAGE"
// on standard error (for draws that go on after the library complained).
void ReportLibraryWarnings(const std::string& file, const std::string& captured);

// The last message of the captured text without its "ERR: " prefix and label,
// or fallback when there is none.
std::string LastLibraryMessage(const std::string& captured, const std::string& fallback);
