/*
 * Formats printf-style text through FormatMessageText and passes it to the message layer. LogError
 * only prints. FatalError and StopConversion print flushed and then throw a ConversionError whose
 * what() is exactly the printed text. LogError and FatalError share the "ERR: <label><message>\n"
 * form.
 */
#include "common/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/Messages.h"

namespace {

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
    const std::string message = FormatMessageText(format, args);
    va_end(args);
    EmitMessage(MessageStream::Out, "ERR: " + std::string(label) + message + "\n");
}

void FatalError(ConversionError::Cause cause, const char* label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessageText(format, args);
    va_end(args);
    PrintAndThrow(cause, "ERR: " + std::string(label) + message + "\n");
}

void StopConversion(ConversionError::Cause cause, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessageText(format, args);
    va_end(args);
    // No "ERR: " prefix or newline is added, so "Could not open '%s'\n" arrives exactly as the
    // caller wrote it.
    PrintAndThrow(cause, message);
}

void AssertionMessage(const char* expression, const char* sourceFile, int line)
{
    EmitFormattedMessage(MessageStream::Out, "Assertion '%s' failed in %s, line %d\n", expression, sourceFile, line);
}
