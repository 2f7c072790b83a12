#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "image/EncodedFrame.h"
#include "render/DrawReadyFrame.h"
#include "render/FrameFormIndex.h"
#include "render/Surface.h"
#include "sprite/HeldSprites.h"

class Sprite;

// Draw-ready forms of the frames a program draws, kept beside the encoded
// frames its sprites hold, so that every 1:1 draw of those frames (a sprite's
// or group's Draw included) goes through the faster form once the collection
// is installed. Opt-in: each form costs memory besides its encoded frame
// (MemoryBytes), about one and a half times the encoded frame for a typical
// anti-aliased figure.
//
// A form is keyed by its frame's address and built from the frame's words as
// they are when it is added; a frame changed in place must be added again.
// While a collection exists it forgets every frame released through
// ReleaseEncodedFrame, as sprites, groups and sprite-file reads release theirs
// (destruction, SetFrame, a new import or load), so a new frame at a freed
// address never finds an old form. A frame freed any other way must be
// forgotten (Forget) by its holder first.
//
// Frames may be released on any thread (a group imported, loaded or destroyed
// on another one): every collection's forms are guarded by one lock, taken by
// each call below. Draws may run on several threads at once (each with its own
// DrawContext); fill, install and destroy a collection while none of them
// draws. A form handed out stays valid until its frame is released, which its
// owner does not do while drawing it.
class DrawReadyFrames {
public:
    DrawReadyFrames();
    // Uninstalls itself if installed.
    ~DrawReadyFrames();

    DrawReadyFrames(const DrawReadyFrames&) = delete;
    DrawReadyFrames& operator=(const DrawReadyFrames&) = delete;

    // The form of frame drawn w x h, replacing one of the frame at another
    // size. Nothing is kept for no frame or one the blitters would not draw at
    // that size (a height other than the stored one).
    void Add(const EncodedFrame* frame, int32_t w, int32_t h);
    // Every frame the sprite holds, at full size (width x height) and half
    // size (width >> 1 x height >> 1): a plain sprite's frames, a faced
    // sprite's facings, and a shadowed sprite's images and shadows.
    void AddSprite(const Sprite& sprite);
    // Every sprite of the group (a SpriteGroup converts to HeldSprites).
    void AddGroup(const HeldSprites& group);

    // The form of frame at w x h, or null.
    const DrawReadyFrame* Find(const EncodedFrame* frame, int32_t w, int32_t h) const;
    void Forget(const EncodedFrame* frame);
    void Clear();

    std::size_t Count() const;
    // Bytes the forms hold besides their encoded frames.
    std::size_t MemoryBytes() const;
    // What MemoryBytes can grow to as the forms are drawn.
    std::size_t MemoryBytesAtMost() const;

    // Adds the form of frame at w x h only while every form held stays within
    // budget bytes however it is drawn (DrawReadyFrame::MemoryBytesAtMost);
    // the form, or null when it would not fit or the frame gives none.
    const DrawReadyFrame* AddWithin(const EncodedFrame* frame, int32_t w, int32_t h, std::size_t budget);
    // The form held for frame at w x h, else AddWithin's, in one step; a form
    // held at another size is kept (and null returned), as a draw on another
    // thread may be going through it.
    const DrawReadyFrame* FindOrAddWithin(const EncodedFrame* frame, int32_t w, int32_t h, std::size_t budget);

private:
    static void FrameReleased(const EncodedFrame* frame);
    // The Locked calls expect the lock held.
    const DrawReadyFrame* FindLocked(const EncodedFrame* frame, int32_t w, int32_t h) const;
    const DrawReadyFrame* AddWithinLocked(const EncodedFrame* frame, int32_t w, int32_t h, std::size_t budget);
    void ForgetLocked(const EncodedFrame* frame);
    void ClearLocked();
    void Insert(const EncodedFrame* frame, DrawReadyFrame&& form);

    std::unordered_map<const EncodedFrame*, DrawReadyFrame> forms_;
    FrameFormIndex index_;        // the same forms, for lookups at draw time
    std::size_t bytesAtMost_ = 0; // the forms' MemoryBytesAtMost summed
    // Set when a form did not fit the budget, cleared when forms go or the
    // budget grows: spares a full collection building, at every draw, forms
    // it cannot keep.
    bool full_ = false;
    std::size_t fullAtBudget_ = 0;
    // Every live collection, told of each released frame.
    DrawReadyFrames* previous_ = nullptr;
    DrawReadyFrames* next_ = nullptr;
    static DrawReadyFrames* firstLive_;
};

// The collection BlitFrame and BlitFrameMirrored of encoded frames consult
// first. Set by the program that draws, while no draw runs; with null (the
// default) draws go through the forms built on first draw below, or the
// encoded frame where no form is held. A collection destroyed while installed
// uninstalls itself.
extern DrawReadyFrames* drawReadyFrames;

// The installed collection's form of frame at w x h, or null.
inline const DrawReadyFrame* FindInstalledDrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h)
{
    return drawReadyFrames != nullptr ? drawReadyFrames->Find(frame, w, h) : nullptr;
}

// Forms built on first draw, so that a program draws fast without doing
// anything. A 1:1 draw of a frame that neither the installed collection nor
// this one holds, and that a form would draw (wholly inside the surface, not
// darkened or grey), builds the frame's form into a collection of the
// library's own and draws through it; later draws find it. The forms stay
// within a budget of bytes besides the encoded frames; once it is reached,
// frames without a form are drawn from the encoded frame until released
// frames make room. Like every collection it forgets released frames; a frame
// changed in place after being drawn, or freed without ReleaseEncodedFrame,
// must be forgotten first (ForgetFirstDrawForm). Draws on several threads
// share these forms: the first to draw a frame builds its form under the
// collections' lock, and the others find it. Lower the budget while no draw
// runs, as that lets go of held forms.
inline constexpr std::size_t kDefaultFirstDrawFormBudget = std::size_t{32} << 20;
// 0 builds no more forms and lets go of those held.
void SetFirstDrawFormBudget(std::size_t bytes);
std::size_t FirstDrawFormBudget();
// Bytes the forms built on first draw hold now, besides their encoded frames.
std::size_t FirstDrawFormBytes();
std::size_t FirstDrawFormCount();
void ForgetFirstDrawForm(const EncodedFrame* frame);

// The form a 1:1 draw of frame at w x h at (x, y) on target with flags is to
// go through: the installed collection's, else one built on first draw, else
// null (draw the encoded frame). A thread that found the frame's form before
// finds it again without the lock, as long as no form was forgotten or added
// by the program since.
const DrawReadyFrame* DrawReadyFormFor(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y,
                                       int32_t w, int32_t h, uint16_t flags);
