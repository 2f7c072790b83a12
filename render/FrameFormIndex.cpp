/*
 * Keeps FrameFormIndex's open-addressed table keyed by frame address. Set grows the table before
 * placing, so it is never more than half full. Erase fills the hole it leaves by moving later
 * entries back instead of marking the slot.
 */
#include "render/FrameFormIndex.h"

void FrameFormIndex::MakeRoomForOne()
{
    // Keeps the table at most half full. With 16 slots and 8 used, one more gives 18 > 16, so the
    // table doubles to 32.
    if ((used_ + 1) * 2 <= slots_.size())
        return;
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    // shift_ keeps as many top bits of the hash product as the table has index bits: 32 slots give
    // 64 - 5 = 59.
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(slots_.size()));
    used_ = 0;
    for (const Slot& slot : old)
        if (slot.frame != nullptr)
            Place(slot.frame, slot.form);
}

void FrameFormIndex::Set(const EncodedFrame* frame, DrawReadyFrame* form)
{
    MakeRoomForOne();
    Place(frame, form);
}

void FrameFormIndex::Place(const EncodedFrame* frame, DrawReadyFrame* form)
{
    std::size_t i = Home(frame);
    while (slots_[i].frame != nullptr && slots_[i].frame != frame)
        i = (i + 1) & mask_;
    // Only a new key counts toward used_; replacing a frame's form leaves the count as it is.
    if (slots_[i].frame == nullptr)
        ++used_;
    slots_[i] = Slot{frame, form};
}

void FrameFormIndex::Erase(const EncodedFrame* frame)
{
    if (used_ == 0)
        return;
    std::size_t i = Home(frame);
    while (slots_[i].frame != frame) {
        if (slots_[i].frame == nullptr)
            return;
        i = (i + 1) & mask_;
    }
    // Later entries of the probe run move back into the hole when their home
    // does not lie between the hole and them, so no lookup stops short.
    for (std::size_t j = (i + 1) & mask_; slots_[j].frame != nullptr; j = (j + 1) & mask_) {
        const std::size_t home = Home(slots_[j].frame);
        if (((j - home) & mask_) >= ((j - i) & mask_)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --used_;
}

void FrameFormIndex::Clear()
{
    // With no slots, used_ == 0 makes Find and Erase return before calling Home, and the next Set
    // allocates 16 slots.
    slots_.clear();
    mask_ = 0;
    shift_ = 63;
    used_ = 0;
}
