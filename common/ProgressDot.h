#pragma once

// One progress dot on standard output, sent at once: someone may be watching
// it, and a run that stops abruptly has shown every frame it finished.
void PrintProgressDot();
