#pragma once

// One progress dot on standard output (or the thread's sink). Someone may be
// watching, but a write for every dot costs more than encoding a small frame,
// so dots are sent together: one that comes within kShowDotsWithinMs of the
// last sending waits for a later one, or for the program's exit.
void PrintProgressDot();

constexpr int kShowDotsWithinMs = 20;
