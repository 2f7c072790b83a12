#pragma once

// One progress dot on standard output. Sent at once only to a terminal, where
// someone watches it; to a file or a pipe it waits in the buffer with the rest
// of the output, so a conversion does not make a write call per frame.
void PrintProgressDot();
