#pragma once

// Every message of framesmith goes to standard output as "ERR: <label><message>\n".
// The label and the message have no separator: the tokenizer's label is its
// "<file> line <n>:" prefix.
void LogError(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Same output as LogError, then the process ends with status 255.
[[noreturn]] void FatalError(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reports a failed check and carries on.
void AssertionMessage(const char* expression, const char* sourceFile, int line);
