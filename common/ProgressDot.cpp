#include "common/ProgressDot.h"

#include <cstdio>

#include <unistd.h>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

namespace {

std::size_t pendingAtLastDot = 0;

} // namespace

void PrintProgressDot()
{
    static const bool watched = isatty(fileno(stdout)) != 0;
    std::putchar('.');
#if defined(__GLIBC__)
    if (!watched) {
        pendingAtLastDot = __fpending(stdout);
        return;
    }
#endif
    std::fflush(stdout);
}

std::size_t OutputPendingAtLastDot()
{
#if defined(__GLIBC__)
    // Less waiting now than at the dot: the buffer was flushed since.
    return pendingAtLastDot <= __fpending(stdout) ? pendingAtLastDot : 0;
#else
    return 0;
#endif
}
