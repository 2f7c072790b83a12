#include "sprtool/batch/ConversionOutcome.h"

#include <cstring>
#include <sstream>

namespace {

const char kSuccessLine[] = "Conversion completed successfully.";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Progress is " [Move" and one dot per frame, closed by "]"; a message may
// follow it on the same line (" [MoveCould not locate ..."), so only
// framesmith's own action labels are taken as progress.
std::string WithoutProgress(const std::string& line)
{
    static const char* const kLabels[] = {" [Move",    " [Attack",  " [Idle",   " [City",
                                          " [Victory", " [Work/A2", " [Effect", " [Flash"};
    std::size_t i = 0;
    for (;;) {
        const std::size_t before = i;
        for (const char* label : kLabels) {
            if (line.compare(i, std::strlen(label), label) == 0) {
                i += std::strlen(label);
                break;
            }
        }
        while (i < line.size() && line[i] == '.')
            ++i;
        if (i < line.size() && line[i] == ']')
            ++i;
        if (i == before)
            break;
    }
    return line.substr(i);
}

std::vector<std::string> MessagesOfLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        if (StartsWith(line, "Processing '") || StartsWith(line, "Good Processing '"))
            continue;
        const std::string message = WithoutProgress(line);
        if (!message.empty())
            messages.push_back(message);
    }
    return messages;
}

} // namespace

std::vector<std::string> FramesmithMessages(const std::string& out)
{
    return MessagesOfLines(Lines(out));
}

ConversionOutcome JudgeConversion(const ProcessResult& result)
{
    ConversionOutcome outcome;
    std::vector<std::string> outLines = Lines(result.out);
    // The final line may follow a message on the same line (the effect
    // group's frame-count message ends without a line break).
    const std::size_t successLength = std::strlen(kSuccessLine);
    const bool reportedSuccess =
        !outLines.empty() && outLines.back().size() >= successLength &&
        outLines.back().compare(outLines.back().size() - successLength, successLength, kSuccessLine) == 0;
    if (reportedSuccess)
        outLines.back().resize(outLines.back().size() - successLength);
    outcome.messages = MessagesOfLines(outLines);
    if (!result.startError.empty()) {
        outcome.messages.push_back(result.startError);
        return outcome;
    }
    outcome.succeeded = result.signal == 0 && result.exitStatus == 0 && reportedSuccess;
    if (outcome.succeeded)
        return outcome;
    // libtiff's own texts only matter when something went wrong: it also
    // complains about every optional shadow file that is not there.
    for (const std::string& line : Lines(result.err)) {
        if (!line.empty())
            outcome.messages.push_back(line);
    }
    if (result.signal != 0) {
        outcome.messages.push_back("framesmith was ended by signal " + std::to_string(result.signal) + " (" +
                                   strsignal(result.signal) + ")");
    } else if (result.exitStatus == 1 && !outLines.empty() && outLines.back() == "Error in conversion process.") {
        // framesmith's own word for a failed conversion; the status adds nothing.
    } else if (result.exitStatus != 0) {
        outcome.messages.push_back("framesmith exited with status " + std::to_string(result.exitStatus));
    } else if (outcome.messages.empty()) {
        outcome.messages.push_back("framesmith ended without reporting a result");
    }
    return outcome;
}
