#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/EncodedFrame.h"

class DrawReadyFrame;

// Finds a frame's draw-ready form with one probe into a flat table, usually
// already in cache: a node-based map walks two nodes per lookup, each a cache
// miss at every draw of a scene with many frames. Open addressing with linear
// probing, at most half full; the forms themselves are owned elsewhere.
class FrameFormIndex {
public:
    DrawReadyFrame* Find(const EncodedFrame* frame) const
    {
        if (used_ == 0)
            return nullptr;
        for (std::size_t i = Home(frame);; i = (i + 1) & mask_) {
            if (slots_[i].frame == frame)
                return slots_[i].form;
            if (slots_[i].frame == nullptr)
                return nullptr;
        }
    }
    // Grows the table, if need be, so that one more Set allocates nothing:
    // called first, an allocation that throws leaves the index as it was.
    void MakeRoomForOne();
    // Sets or replaces frame's form; frame is not null.
    void Set(const EncodedFrame* frame, DrawReadyFrame* form);
    void Erase(const EncodedFrame* frame);
    void Clear();
    std::size_t Count() const { return used_; }

private:
    struct Slot {
        const EncodedFrame* frame = nullptr;
        DrawReadyFrame* form = nullptr;
    };
    std::size_t Home(const EncodedFrame* frame) const
    {
        // Fibonacci hashing: the top bits of the product mix every bit of the address.
        return static_cast<std::size_t>((reinterpret_cast<uintptr_t>(frame) * uint64_t{0x9E3779B97F4A7C15}) >> shift_) &
               mask_;
    }
    void Place(const EncodedFrame* frame, DrawReadyFrame* form);

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 63;
    std::size_t used_ = 0;
};
