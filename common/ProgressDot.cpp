#include "common/ProgressDot.h"

#include <cstdio>

#include <unistd.h>

void PrintProgressDot()
{
    static const bool watched = isatty(fileno(stdout)) != 0;
    std::putchar('.');
    if (watched)
        std::fflush(stdout);
}
