/*
 * Redirects the sprite library's messages while a capture lives: text meant for standard output is
 * collected, and text meant for standard error goes straight to stderr. Finish ends the
 * redirection, and ReportLibraryWarnings and LastLibraryMessage both split the collected text with
 * LibraryMessages.
 */
#include "sprtool/LibraryMessages.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace {

const char* const kLabels[] = {"SpriteFile", "Sprite Export", "FacedSpriteWshadow"};

// The captured lines, each without its "ERR: " prefix and label.
std::vector<std::string> LibraryMessages(const std::string& captured)
{
    std::vector<std::string> messages;
    std::istringstream lines(captured);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that begin "ERR: " lose a prefix, plus at most one label, the first in
        // kLabels that matches. Other lines are kept whole, and empty results are dropped. For
        // example, "ERR: SpriteFilebad frame" becomes "bad frame".
        if (line.rfind("ERR: ", 0) == 0) {
            line.erase(0, 5);
            for (const char* label : kLabels) {
                const std::string prefix(label);
                if (line.rfind(prefix, 0) == 0) {
                    line.erase(0, prefix.size());
                    break;
                }
            }
        }
        if (!line.empty())
            messages.push_back(line);
    }
    return messages;
}

} // namespace

LibraryMessageCapture::LibraryMessageCapture()
{
    sink_.emplace([this](MessageStream stream, std::string_view text) {
        if (stream == MessageStream::Out)
            captured_.append(text);
        else
            std::fwrite(text.data(), 1, text.size(), stderr);
    });
}

std::string LibraryMessageCapture::Finish()
{
    // The sink is removed before the string is moved out, so nothing can be appended to captured_
    // after it has been handed over.
    sink_.reset();
    return std::move(captured_);
}

void ReportLibraryWarnings(const std::string& file, const std::string& captured)
{
    for (const std::string& message : LibraryMessages(captured))
        std::fprintf(stderr, "sprtool: %s: warning: %s\n", file.c_str(), message.c_str());
}

std::string LastLibraryMessage(const std::string& captured, const std::string& fallback)
{
    const std::vector<std::string> messages = LibraryMessages(captured);
    return messages.empty() ? fallback : messages.back();
}
