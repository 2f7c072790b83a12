#include "common/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void PrintError(const char* label, const char* format, va_list args)
{
    std::printf("ERR: %s", label);
    std::vprintf(format, args);
    std::printf("\n");
}

} // namespace

void LogError(const char* label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintError(label, format, args);
    va_end(args);
}

void FatalError(const char* label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintError(label, format, args);
    va_end(args);
    std::fflush(stdout);
    std::exit(255);
}

void AssertionMessage(const char* expression, const char* sourceFile, int line)
{
    std::printf("Assertion '%s' failed in %s, line %d\n", expression, sourceFile, line);
}
