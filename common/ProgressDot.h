#pragma once

// One progress dot on standard output (or the thread's sink), sent at once: someone may be watching
// it, and a run that stops abruptly has shown every frame it finished.
void PrintProgressDot();
