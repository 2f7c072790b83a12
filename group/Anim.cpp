/*
 * Parses an action's ANIM script block into three per-step arrays and timing fields, writes the
 * block back out, and steps playback against a clock that can be swapped. Parse frees earlier
 * arrays unless they are shared, reads keywords in one fixed order, and always ends in
 * CompleteArrays, so even a half-read block leaves numFrames entries in each array. The destructor
 * frees the arrays only when the record owns them. Advance reads whatever clock SetAnimClock last
 * installed, on each call.
 */
#include "group/Anim.h"

#include <atomic>
#include <chrono>

#include "common/Memory.h"
#include "script/KeywordTable.h"
#include "script/Point.h"
#include "script/Token.h"

namespace {

// The transparency each step gets when none is read, and what Export writes for a missing array.
constexpr uint16_t kOpaqueTransparency = 15;
// A looping animation of at most one step and no delay waits this long
// between passes.
constexpr uint32_t kSingleStepPause = 60000;

// Milliseconds since the steady clock's epoch, truncated to 32 bits, so the value wraps every 2^32
// ms, about 49.7 days.
uint32_t RealClock() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Atomic, so that a clock set on one thread reaches animations advanced on another.
std::atomic<AnimClock> currentClock{RealClock};

}  // namespace

// Passing null puts the real clock back; every later AnimClockNow call on any thread uses what was
// stored.
void SetAnimClock(AnimClock clock) { currentClock.store(clock != nullptr ? clock : RealClock); }

// Loads the pointer, then calls it, so each call reads the clock afresh.
uint32_t AnimClockNow() { return currentClock.load()(); }

// Every field starts at 0 or null: the record has no arrays until Parse and does not share any.
Anim::Anim()
    : type(0),
      numFrames(0),
      frames(nullptr),
      deltas(nullptr),
      transparencies(nullptr),
      playbackTime(0),
      delay(0),
      resumeTime(0),
      lastStepTime(0),
      unused(0),
      stopped(0),
      atEnd(0),
      pausing(0),
      sharedArrays(0),
      skipToEnd(0) {}

Anim::~Anim() {
    // Arrays held by another owner (sharedArrays set) are left alone.
    if (sharedArrays == 0) {
        MemFree(frames);
        MemFree(deltas);
        MemFree(transparencies);
    }
}

void Anim::DetachSharedArrays() {
    // On an owning record this does nothing, so its own arrays are still freed by the destructor.
    if (sharedArrays == 0) {
        return;
    }
    frames = nullptr;
    deltas = nullptr;
    transparencies = nullptr;
    sharedArrays = 0;
}

// The file writer stores numFrames entries of every array, so a block that
// broke off part way must still leave all three arrays complete.
void Anim::CompleteArrays() {
    // With 0 steps the arrays may stay null; Export and FrameAt both handle null arrays.
    if (numFrames == 0) {
        return;
    }
    if (frames == nullptr) {
        frames = MemAllocArray<uint16_t>(numFrames);
    }
    if (deltas == nullptr) {
        deltas = MemAllocArray<POINT>(numFrames);
    }
    // Only the transparencies are filled with the default; frames and deltas are left as
    // MemAllocArray gives them.
    if (transparencies == nullptr) {
        transparencies = MemAllocArray<uint16_t>(numFrames);
        for (uint16_t i = 0; i < numFrames; ++i) {
            transparencies[i] = kOpaqueTransparency;
        }
    }
}

int Anim::Parse(Token& token) {
    // Arrays of an earlier parse may not match the new step count.
    if (sharedArrays == 0) {
        MemFree(frames);
        MemFree(deltas);
        MemFree(transparencies);
    }
    // The pointers are cleared in both cases, so a shared record never frees the other owner's
    // arrays here.
    frames = nullptr;
    deltas = nullptr;
    transparencies = nullptr;
    sharedArrays = 0;

    int result = 0;
    int32_t value = 0;
    // The do-while(false) lets every failing step break to the shared CompleteArrays call at the
    // end, with result still 0.
    do {
        if (!token.ExpectKeywordInt(kw::ANIM, &value)) {
            break;
        }
        // The ANIM number only has to be nonzero; its value is not kept, and Export always writes
        // 1.
        if (value == 0) {
            token.ReportError("a number other than 0", "ANIM 0 is out of range: any number but 0 is allowed.");
            break;
        }
        if (!token.ExpectOpenBrace()) {
            break;
        }
        if (!token.ExpectKeywordInt(kw::ANIM_TYPE, &value)) {
            break;
        }
        type = static_cast<uint16_t>(value);
        if (!token.ExpectKeywordInt(kw::ANIM_NUM_FRAMES, &value)) {
            break;
        }
        numFrames = static_cast<uint16_t>(value);
        if (!token.ExpectKeywordInt(kw::ANIM_PLAYBACK_TIME, &value)) {
            break;
        }
        playbackTime = static_cast<uint16_t>(value);
        if (!token.ExpectKeywordInt(kw::ANIM_DELAY, &value)) {
            break;
        }
        delay = static_cast<uint16_t>(value);

        // Each array is allocated before its keyword is checked, so a failure at that keyword
        // still leaves numFrames entries.
        frames = MemAllocArray<uint16_t>(numFrames);
        if (!token.ExpectKeyword(kw::ANIM_FRAME_DATA)) {
            break;
        }
        bool ok = true;
        // Reading stops at the first missing number; later entries keep their allocated contents.
        for (uint16_t i = 0; i < numFrames && ok; ++i) {
            ok = token.ExpectNumber(&value) != 0;
            if (ok) {
                frames[i] = static_cast<uint16_t>(value);
            }
        }
        if (!ok) {
            break;
        }

        deltas = MemAllocArray<POINT>(numFrames);
        if (!token.ExpectKeywordInt(kw::ANIM_MOVE_DELTAS, &value)) {
            break;
        }
        // A 0 flag means no braced list follows, and the deltas stay as allocated; otherwise
        // numFrames x y pairs are read.
        if (value != 0) {
            if (!token.ExpectOpenBrace()) {
                break;
            }
            for (uint16_t i = 0; i < numFrames && ok; ++i) {
                int32_t x = 0;
                int32_t y = 0;
                // If x is missing, y is not read.
                ok = token.ExpectNumber(&x) && token.ExpectNumber(&y);
                if (ok) {
                    deltas[i].x = x;
                    deltas[i].y = y;
                }
            }
            if (!ok || !token.ExpectCloseBrace()) {
                break;
            }
        }

        // The default is filled in before the keyword is read, so a 0 flag or an early stop leaves
        // every step at 15.
        transparencies = MemAllocArray<uint16_t>(numFrames);
        for (uint16_t i = 0; i < numFrames; ++i) {
            transparencies[i] = kOpaqueTransparency;
        }
        if (!token.ExpectKeywordInt(kw::ANIM_TRANSPARENCIES, &value)) {
            break;
        }
        if (value != 0) {
            if (!token.ExpectOpenBrace()) {
                break;
            }
            for (uint16_t i = 0; i < numFrames && ok; ++i) {
                ok = token.ExpectNumber(&value) != 0;
                if (ok) {
                    transparencies[i] = static_cast<uint16_t>(value);
                }
            }
            if (!ok || !token.ExpectCloseBrace()) {
                break;
            }
        }

        if (!token.ExpectCloseBrace()) {
            break;
        }
        result = 1;
    } while (false);

    // On success every array already exists, unless numFrames is 0.
    CompleteArrays();
    return result;
}

void Anim::Export(FILE* stream) const {
    // Blocks are written in the order Parse reads them, with the ANIM number and both list flags
    // set to 1, so reading back always takes the braced lists.
    fprintf(stream, "\t%s\t1\n", KeywordName(kw::ANIM));
    fprintf(stream, "\t{\n");
    fprintf(stream, "\t\t%s\t%d\n", KeywordName(kw::ANIM_TYPE), static_cast<int>(type));
    fprintf(stream, "\t\t%s\t%d\n", KeywordName(kw::ANIM_NUM_FRAMES), static_cast<int>(numFrames));
    fprintf(stream, "\t\t%s\t%ld\n", KeywordName(kw::ANIM_PLAYBACK_TIME), static_cast<long>(playbackTime));
    fprintf(stream, "\t\t%s\t%ld\n", KeywordName(kw::ANIM_DELAY), static_cast<long>(delay));

    // A record filled by hand may lack an array; its defaults are written then.
    fprintf(stream, "\t\t%s", KeywordName(kw::ANIM_FRAME_DATA));
    // Frame numbers go five per line without braces: 7 steps give one line of 5 and one of 2.
    for (uint16_t i = 0; i < numFrames; ++i) {
        if (i % 5 == 0) {
            fprintf(stream, "\n\t\t\t");
        }
        fprintf(stream, "%d\t", frames != nullptr ? static_cast<int>(frames[i]) : 0);
    }
    fprintf(stream, "\n\n");

    fprintf(stream, "\t\t%s\t1\n\t\t{\n", KeywordName(kw::ANIM_MOVE_DELTAS));
    for (uint16_t i = 0; i < numFrames; ++i) {
        POINT delta = deltas != nullptr ? deltas[i] : POINT{0, 0};
        fprintf(stream, "\t\t\t%d %d\n", static_cast<int>(delta.x), static_cast<int>(delta.y));
    }
    fprintf(stream, "\n\t\t}\n");

    fprintf(stream, "\t\t%s\t1\n\t\t{", KeywordName(kw::ANIM_TRANSPARENCIES));
    for (uint16_t i = 0; i < numFrames; ++i) {
        if (i % 5 == 0) {
            fprintf(stream, "\n\t\t\t");
        }
        fprintf(stream, "%d\t",
                transparencies != nullptr ? static_cast<int>(transparencies[i]) : kOpaqueTransparency);
    }
    fprintf(stream, "\n\t\t}\n\n");
    fprintf(stream, "\t}\n\n");
}

uint16_t Anim::FrameAt(uint32_t step) const {
    if (numFrames == 0 || frames == nullptr) {
        return 0;
    }
    // The step wraps: with 4 steps, step 9 shows frames[1].
    return frames[step % numFrames];
}

int32_t Anim::Advance(int32_t current) {
    uint32_t now = AnimClockNow();
    if (atEnd != 0) {
        stopped = 1;
        return current;
    }
    // The first call only records the time and moves on by one step.
    if (lastStepTime == 0) {
        lastStepTime = now;
        return current + 1;
    }
    // Type 0 plays once. With 3 steps and current 2, it returns 3 and sets atEnd; every later call
    // sets stopped and keeps returning 3.
    if (type == 0) {
        int32_t next = current + 1;
        if (next >= static_cast<int32_t>(numFrames)) {
            atEnd = 1;
        }
        return next;
    }
    // Type 1 loops, and skipToEnd jumps to the last step. Past the end it returns 0. With delay
    // 500 it pauses until now + 500; with no delay and at most one step it pauses for 60000;
    // otherwise it stops.
    if (type == 1) {
        int32_t next = skipToEnd != 0 ? static_cast<int32_t>(numFrames) - 1 : current + 1;
        if (next < static_cast<int32_t>(numFrames)) {
            return next;
        }
        if (delay != 0) {
            pausing = 1;
            resumeTime = now + delay;
        } else if (numFrames <= 1) {
            pausing = 1;
            resumeTime = now + kSingleStepPause;
        } else {
            stopped = 1;
        }
        return 0;
    }
    // Any other type holds the current step.
    return current;
}
