#include "sprtool/inspect/AnimPlayback.h"

#include "group/Anim.h"
#include "render/Surface.h"

namespace {

uint32_t simulatedNow = 0;

uint32_t SimulatedClock() { return simulatedNow; }

// Installs the simulated clock for one pass and puts the real one back.
class SimulatedClockScope {
public:
    SimulatedClockScope()
    {
        simulatedNow = 1;  // Advance takes a last-step time of 0 for "not started"
        SetAnimClock(SimulatedClock);
    }
    ~SimulatedClockScope() { SetAnimClock(nullptr); }
    SimulatedClockScope(const SimulatedClockScope&) = delete;
    SimulatedClockScope& operator=(const SimulatedClockScope&) = delete;
};

void ResetPlaybackState(Anim& anim)
{
    anim.resumeTime = 0;
    anim.lastStepTime = 0;
    anim.stopped = 0;
    anim.atEnd = 0;
    anim.pausing = 0;
    anim.skipToEnd = 0;
}

} // namespace

Playback PlayOnePass(Anim& anim)
{
    Playback playback;
    playback.loops = anim.type == 1;
    if (anim.numFrames == 0)
        return playback;
    const uint32_t stepTime = anim.playbackTime / anim.numFrames;
    ResetPlaybackState(anim);
    SimulatedClockScope clock;

    uint32_t current = 0;
    playback.frames.push_back({current, stepTime});
    // Advance moves at most one step per call, so a pass takes at most one
    // call per step, plus the first call that only starts the clock.
    for (uint32_t calls = 0; calls <= anim.numFrames + 1u; ++calls) {
        simulatedNow += stepTime;
        const int32_t next = anim.Advance(static_cast<int32_t>(current));
        if (anim.atEnd != 0 || anim.stopped != 0)
            break;
        if (anim.pausing != 0) {
            playback.frames.push_back({static_cast<uint32_t>(next), anim.resumeTime - simulatedNow});
            break;
        }
        if (next < 0 || static_cast<uint32_t>(next) == current)
            break;  // a record type that does not step
        current = static_cast<uint32_t>(next);
        playback.frames.push_back({current, stepTime});
    }
    return playback;
}

void StepDrawing(const Anim& anim, uint32_t step, uint16_t& level, uint16_t& flags)
{
    constexpr uint16_t kOpaqueTransparency = 15;
    constexpr uint16_t kOpaqueLevel = 32;
    flags = DRAW_ALPHA_EDGES;
    level = kOpaqueLevel;
    const uint16_t transparency =
        anim.transparencies != nullptr ? anim.transparencies[step % anim.numFrames] : kOpaqueTransparency;
    if (transparency < kOpaqueTransparency) {
        flags |= DRAW_TRANSLUCENT;
        level = static_cast<uint16_t>((transparency * kOpaqueLevel + kOpaqueTransparency / 2) / kOpaqueTransparency);
    }
}
