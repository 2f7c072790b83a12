#pragma once

#include <cstdarg>
#include <cstdio>

#include <tiffio.h>

// Standard output reaches a file or a pipe in whole buffers, not a write per
// progress dot, while libtiff reports on standard error. Each report is
// preceded by everything printed before it and sent as one write, so the two
// streams keep their order wherever they are joined.
namespace standard_streams {
inline TIFFErrorHandler libtiffErrorHandler = nullptr;

inline void ReportInOrder(const char* module, const char* format, va_list args)
{
    std::fflush(stdout);
    if (libtiffErrorHandler != nullptr)
        libtiffErrorHandler(module, format, args);
    std::fflush(stderr);
}
} // namespace standard_streams

inline void KeepStandardStreamsInOrder()
{
    static char errorBuffer[BUFSIZ];
    std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    standard_streams::libtiffErrorHandler = TIFFSetErrorHandler(standard_streams::ReportInOrder);
}
