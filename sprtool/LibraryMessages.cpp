#include "sprtool/LibraryMessages.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>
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
    std::fflush(stdout);
    char name[] = "/tmp/sprtool-messages.XXXXXX";
    captureFd_ = mkstemp(name);
    if (captureFd_ < 0)
        return;  // the messages then simply stay on standard output
    unlink(name);
    savedStdout_ = dup(STDOUT_FILENO);
    if (savedStdout_ < 0 || dup2(captureFd_, STDOUT_FILENO) < 0) {
        close(captureFd_);
        captureFd_ = -1;
    }
}

LibraryMessageCapture::~LibraryMessageCapture() { Finish(); }

std::string LibraryMessageCapture::Finish()
{
    std::string captured;
    if (captureFd_ < 0)
        return captured;
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    lseek(captureFd_, 0, SEEK_SET);
    char buffer[4096];
    ssize_t count;
    while ((count = read(captureFd_, buffer, sizeof buffer)) > 0)
        captured.append(buffer, static_cast<std::size_t>(count));
    close(captureFd_);
    captureFd_ = -1;
    return captured;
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
