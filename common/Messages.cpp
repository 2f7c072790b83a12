#include "common/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace {

thread_local ScopedMessageSink* currentSink = nullptr;

std::FILE* FileOf(MessageStream stream)
{
    return stream == MessageStream::Err ? stderr : stdout;
}

} // namespace

ScopedMessageSink::ScopedMessageSink(MessageSink sink) : sink(std::move(sink)), previous(currentSink)
{
    currentSink = this;
}

ScopedMessageSink::~ScopedMessageSink()
{
    currentSink = previous;
}

void EmitMessage(MessageStream stream, std::string_view text)
{
    if (currentSink != nullptr && currentSink->sink) {
        currentSink->sink(stream, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), FileOf(stream));
}

void EmitMessageAndFlush(MessageStream stream, std::string_view text)
{
    if (currentSink != nullptr && currentSink->sink) {
        currentSink->sink(stream, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), FileOf(stream));
    std::fflush(FileOf(stream));
}

void EmitFormattedMessage(MessageStream stream, const char* format, ...)
{
    // Most texts are a line or less: formatted on the stack, measured again
    // only when longer.
    char line[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(length) < sizeof line) {
        va_end(again);
        EmitMessage(stream, std::string_view(line, static_cast<std::size_t>(length)));
        return;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    EmitMessage(stream, text);
}
