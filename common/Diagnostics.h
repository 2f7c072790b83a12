#pragma once

#include "common/ConversionError.h"

// Every message of the library goes to standard output (or the thread's sink,
// common/Messages.h) as "ERR: <label><message>\n".
// The label and the message have no separator: the tokenizer's label is its
// "<file> line <n>:" prefix.
void LogError(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Same output as LogError, flushed, then throws ConversionError with that text.
[[noreturn]] void FatalError(ConversionError::Cause cause, const char* label, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Prints the formatted message as it is on standard output, flushed, then
// throws ConversionError with that text.
[[noreturn]] void StopConversion(ConversionError::Cause cause, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Reports a failed check and carries on.
void AssertionMessage(const char* expression, const char* sourceFile, int line);
