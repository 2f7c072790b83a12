/*
 * Sends each text to the calling thread's innermost ScopedMessageSink, or else to stdout or
 * stderr. Sinks form a per-thread stack through their previous pointers, and each destructor puts
 * back the one below it.
 */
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
    // A sink holding an empty function counts as none, and the text goes to the stream.
    if (currentSink != nullptr && currentSink->sink) {
        currentSink->sink(stream, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), FileOf(stream));
}

void EmitMessageAndFlush(MessageStream stream, std::string_view text)
{
    EmitMessage(stream, text);
    if (currentSink == nullptr || !currentSink->sink)
        std::fflush(FileOf(stream));
}

void EmitFormattedMessage(MessageStream stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessageText(format, args);
    va_end(args);
    EmitMessage(stream, text);
}

std::string FormatMessageText(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    // A first pass into a null buffer measures the length; it uses a copy because args can be
    // walked only once.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra byte is for the terminator vsnprintf writes, which std::string keeps room for past
    // size().
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}
