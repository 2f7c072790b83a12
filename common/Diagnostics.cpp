#include "common/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/Messages.h"

namespace {

std::string FormatText(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// Flushed, so that the message keeps its place before anything the caller
// prints on standard error.
[[noreturn]] void PrintAndThrow(ConversionError::Cause cause, const std::string& text)
{
    EmitMessageAndFlush(MessageStream::Out, text);
    throw ConversionError(cause, text);
}

} // namespace

void LogError(const char* label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatText(format, args);
    va_end(args);
    EmitMessage(MessageStream::Out, "ERR: " + std::string(label) + message + "\n");
}

void FatalError(ConversionError::Cause cause, const char* label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatText(format, args);
    va_end(args);
    PrintAndThrow(cause, "ERR: " + std::string(label) + message + "\n");
}

void StopConversion(ConversionError::Cause cause, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatText(format, args);
    va_end(args);
    PrintAndThrow(cause, message);
}

void AssertionMessage(const char* expression, const char* sourceFile, int line)
{
    EmitFormattedMessage(MessageStream::Out, "Assertion '%s' failed in %s, line %d\n", expression, sourceFile, line);
}
