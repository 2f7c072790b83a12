#pragma once

#include <string>
#include <vector>

#include "sprtool/ChildProcess.h"

// How one framesmith run went, read from its output and exit status:
// framesmith exits 0 whether or not the conversion worked and tells the
// outcome in its final line.
struct ConversionOutcome {
    bool succeeded = false;
    // framesmith's own messages (progress dots and the "Processing" line left
    // out); after a failure also standard error and a note on an abnormal end.
    std::vector<std::string> messages;
};

ConversionOutcome JudgeConversion(const ProcessResult& result);
