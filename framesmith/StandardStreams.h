#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <tiffio.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

#include "common/ProgressDot.h"

// framesmith's output reaches a file or a pipe in whole buffers rather than a
// write per progress dot, while libtiff and the out-of-memory handler report
// on standard error. Where the two streams are joined, each report must land
// where it always has: after everything printed up to the last dot (which
// used to be flushed there), before what was printed since. So standard
// output is buffered in a block of our own, large enough for a conversion's
// output, from which a report first sends the part before the last dot; and
// each report goes out as one write.
namespace standard_streams {

inline char outputBuffer[1 << 20];
inline TIFFErrorHandler libtiffErrorHandler = nullptr;

// Writes the output that was waiting at the last dot, keeping the rest
// buffered. Allocates nothing: the out-of-memory handler uses it too.
inline void SendOutputUpToLastDot()
{
#if defined(__GLIBC__)
    const std::size_t sent = OutputPendingAtLastDot();
    if (sent == 0)
        return;
    // The buffer is ours and its waiting bytes start at its beginning.
    const std::size_t pending = __fpending(stdout);
    for (std::size_t done = 0; done < sent;) {
        const ssize_t n = write(STDOUT_FILENO, outputBuffer + done, sent - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    __fpurge(stdout);
    // The rest moves to the buffer's start a piece at a time, each piece
    // taken out before anything is written over it.
    char piece[512];
    for (std::size_t from = sent; from < pending;) {
        const std::size_t n = std::min(sizeof piece, pending - from);
        std::memcpy(piece, outputBuffer + from, n);
        std::fwrite(piece, 1, n, stdout);
        from += n;
    }
    OutputAtLastDotSent();
#endif
}

inline void ReportInOrder(const char* module, const char* format, va_list args)
{
    SendOutputUpToLastDot();
    if (libtiffErrorHandler != nullptr)
        libtiffErrorHandler(module, format, args);
    std::fflush(stderr);
}

} // namespace standard_streams

inline void KeepStandardStreamsInOrder()
{
#if defined(__GLIBC__)
    if (isatty(STDOUT_FILENO) == 0)
        std::setvbuf(stdout, standard_streams::outputBuffer, _IOFBF, sizeof standard_streams::outputBuffer);
    static char errorBuffer[BUFSIZ];
    std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    standard_streams::libtiffErrorHandler = TIFFSetErrorHandler(standard_streams::ReportInOrder);
#endif
}
