/*
 * Shows the build's counts and elapsed time. On a terminal, one status line is erased with a
 * carriage return and erase-to-end escape before each output, then redrawn after it and on ticks
 * at most every 0.2 s. Elsewhere, Finished appends one plain status line per conversion. Close
 * erases the line before other output follows.
 */
#include "sprtool/batch/BuildProgress.h"

#include "sprtool/batch/ChildProcess.h"

namespace {

constexpr double kRedrawSeconds = 0.2;

} // namespace

BuildProgress::BuildProgress(std::FILE* stream, bool terminal, std::size_t total)
    : stream_(stream), terminal_(terminal), total_(total), startSeconds_(MonotonicSeconds())
{
    // The initial "[0/N]" is drawn only when there is something to do.
    if (terminal_ && total_ > 0)
        DrawLine();
}

double BuildProgress::ElapsedSeconds() const
{
    return MonotonicSeconds() - startSeconds_;
}

std::string BuildProgress::Status() const
{
    char text[160];
    // For example "[3/10] 1 failed, 4.2s".
    std::snprintf(text, sizeof text, "[%zu/%zu] %zu failed, %.1fs", done_, total_, failed_, ElapsedSeconds());
    return text;
}

void BuildProgress::ClearLine()
{
    // lineShown_ is never set off a terminal, so no escape codes reach a file or pipe.
    if (lineShown_)
        std::fputs("\r\033[K", stream_);
    lineShown_ = false;
}

void BuildProgress::DrawLine()
{
    ClearLine();
    std::fputs(Status().c_str(), stream_);
    std::fflush(stream_);
    lineShown_ = true;
    lastDrawSeconds_ = ElapsedSeconds();
}

void BuildProgress::Finished(const std::string& name, bool succeeded, const std::string& output)
{
    ++done_;
    if (!succeeded)
        ++failed_;
    ClearLine();
    std::fputs(output.c_str(), stream_);
    if (!output.empty() && output.back() != '\n')
        std::fputc('\n', stream_);
    if (terminal_) {
        DrawLine();
    } else {
        std::fprintf(stream_, "%s %s %s\n", Status().c_str(), succeeded ? "converted" : "FAILED", name.c_str());
        std::fflush(stream_);
    }
}

void BuildProgress::Tick()
{
    // DrawLine resets lastDrawSeconds_, including when called from Finished, so a tick right after
    // a finished conversion does not redraw.
    if (terminal_ && ElapsedSeconds() - lastDrawSeconds_ >= kRedrawSeconds)
        DrawLine();
}

void BuildProgress::Close()
{
    ClearLine();
    std::fflush(stream_);
}
