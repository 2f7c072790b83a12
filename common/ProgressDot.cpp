#include "common/ProgressDot.h"

#include <cstdio>

void PrintProgressDot()
{
    std::putchar('.');
    std::fflush(stdout);
}
