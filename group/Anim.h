#pragma once

#include <cstdint>
#include <cstdio>

class Token;
struct POINT;

// Time source of Anim::Advance, in the units of ANIM_DELAY (milliseconds for
// the real clock). Tests install their own; nullptr restores the real one.
using AnimClock = uint32_t (*)();
void SetAnimClock(AnimClock clock);
uint32_t AnimClockNow();

// The animation record of one action: which sprite frame each step shows,
// how far it moves and how transparent it is, plus the playback state. The
// three arrays are MemAllocArray blocks (their length is read back with
// MemSize) that the record releases when destroyed, unless sharedArrays is set.
class Anim {
public:
    Anim();
    virtual ~Anim();

    Anim(const Anim&) = delete;
    Anim& operator=(const Anim&) = delete;

    // Reads the ANIM block. 1 on success, 0 after the tokenizer's message. Even after a failure
    // the three arrays hold numFrames entries (defaults where not read).
    int Parse(Token& token);
    void Export(FILE* stream) const;

    uint16_t FrameAt(uint32_t step) const;
    uint16_t GetPlaybackTime() const { return playbackTime; }
    // Playback stepper: returns the step to show after `current`.
    int32_t Advance(int32_t current);
    // Forgets arrays that another owner holds (sharedArrays set) without
    // touching them, so that what fills this record next makes its own.
    void DetachSharedArrays();

    uint16_t type;
    uint16_t numFrames;
    uint16_t* frames;
    POINT* deltas;
    uint16_t* transparencies;
    uint16_t playbackTime;
    uint16_t delay;
    uint32_t resumeTime;
    uint32_t lastStepTime;
    uint32_t unused;
    int32_t stopped;
    int32_t atEnd;
    int32_t pausing;
    int32_t sharedArrays;
    int32_t skipToEnd;

private:
    void CompleteArrays();
};
