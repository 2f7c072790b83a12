#pragma once

#include <cstddef>
#include <cstdio>

#include <unistd.h>

#include "common/ProgressDot.h"

// To a file or a pipe, framesmith's output goes out in whole buffers rather
// than a write per progress dot. The buffer is framesmith's own, so that when
// memory runs out it can still send exactly what a flush at every dot would
// have sent by then, and drop the rest as it always has.
inline char standardOutputBuffer[1 << 16];
inline bool standardOutputInOwnBuffer = false;

inline void BufferStandardOutput()
{
    if (isatty(STDOUT_FILENO) == 0)
        standardOutputInOwnBuffer = std::setvbuf(stdout, standardOutputBuffer, _IOFBF, sizeof standardOutputBuffer) == 0;
}

// Allocates nothing: the out-of-memory handler calls it. The C library keeps
// the waiting bytes at the start of the buffer.
inline void SendOutputUpToLastDot()
{
    if (!standardOutputInOwnBuffer)
        return;
    const std::size_t pending = OutputPendingAtLastDot();
    for (std::size_t sent = 0; sent < pending;) {
        const ssize_t n = write(STDOUT_FILENO, standardOutputBuffer + sent, pending - sent);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}
