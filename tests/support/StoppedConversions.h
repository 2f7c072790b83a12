#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ConversionError.h"
#include "support/CapturedMessages.h"
#include "support/RunProgram.h"

namespace testing_support {

// One way for a conversion to stop at once, set up in a directory of its own.
struct StoppedConversion {
    const char* name;
    // framesmith's arguments for it.
    std::string option;
    std::string id;
    ConversionError::Cause cause;
    // Everything framesmith prints on standard output; it ends with the message.
    std::string printed;
    std::string message;
    // What framesmith prints on standard error (only exhaustion prints there).
    std::string errors;
    // The import succeeds and the save stops.
    bool stopsInSave;
    // Writes the scripts, frames and obstacles into the directory.
    std::function<void(const TempDir&)> setUp;
};

// Every cause, each once.
const std::vector<StoppedConversion>& StoppedConversions();

// What a call printed on standard output, read through the message sink, and
// whether it threw ConversionError.
struct Stop {
    bool thrown = false;
    ConversionError::Cause cause{};
    std::string message; // what()
    std::string printed;
};

template <typename Body>
Stop CatchStop(Body body)
{
    Stop stop;
    CapturedMessages messages;
    try {
        body();
    } catch (const ConversionError& error) {
        stop.thrown = true;
        stop.cause = error.GetCause();
        stop.message = error.what();
    }
    stop.printed = messages.TakeOut();
    return stop;
}

} // namespace testing_support
