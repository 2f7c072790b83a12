#pragma once

#include <cstdint>
#include <vector>

class Anim;

// One shown state of an animation: the step index (its sprite frame is
// Anim::FrameAt(step)) and how long it stays on screen.
struct PlaybackFrame {
    uint32_t step;
    uint32_t durationMs;
};

struct Playback {
    std::vector<PlaybackFrame> frames;
    bool loops = false;  // the pass repeats (a loop record); otherwise it ends on its last frame
};

// One pass of the animation as the game plays it: Anim::Advance is called
// every step time (playbackTime / steps) of a simulated clock, and its
// playback state decides when the pass ends and how long the pause between
// passes lasts; the pause shows the step Advance returned. The record's
// playback state is reset first and left as the pass ends.
Playback PlayOnePass(Anim& anim);

// The draw level and flags of a step: alpha edges blended; a transparency
// below 15 (opaque) mixes the frame with the ground at transparency / 15.
void StepDrawing(const Anim& anim, uint32_t step, uint16_t& level, uint16_t& flags);
