#pragma once

#include <string>
#include <vector>

#include "sprtool/batch/ChildProcess.h"

// How one framesmith run went, read from its output and exit status:
// framesmith tells the outcome in its final line and its exit status; both
// must say success.
struct ConversionOutcome {
    bool succeeded = false;
    // framesmith's own messages (progress dots and the "Processing" line left
    // out); after a failure also standard error and a note on an abnormal end.
    std::vector<std::string> messages;
};

ConversionOutcome JudgeConversion(const ProcessResult& result);

// The messages in what framesmith (or the library's import) printed on
// standard output, progress and the "Processing" line left out.
std::vector<std::string> FramesmithMessages(const std::string& out);
