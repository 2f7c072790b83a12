#pragma once

#include <cstddef>

// One progress dot on standard output. Sent at once only to a terminal, where
// someone watches it; to a file or a pipe it waits in the buffer with the rest
// of the output, so a conversion does not make a write call per frame.
void PrintProgressDot();

// The bytes of standard output's buffer that were there at the last dot:
// what a flush at each dot would have sent by now (0 when something flushed
// the buffer since). A program that stops with a report on standard error
// sends these first, so that the report keeps its place after the dots.
std::size_t OutputPendingAtLastDot();
