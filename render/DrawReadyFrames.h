#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "image/EncodedFrame.h"
#include "render/DrawReadyFrame.h"

class Sprite;
class SpriteGroup;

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
// Not synchronised: make, change, install and destroy collections on the
// thread that draws and releases frames.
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
    // Every sprite of the group.
    void AddGroup(const SpriteGroup& group);

    // The form of frame at w x h, or null.
    const DrawReadyFrame* Find(const EncodedFrame* frame, int32_t w, int32_t h) const
    {
        if (forms_.empty())
            return nullptr;
        const auto found = forms_.find(frame);
        if (found == forms_.end() || found->second.Width() != w || found->second.Height() != h)
            return nullptr;
        return &found->second;
    }
    void Forget(const EncodedFrame* frame) { forms_.erase(frame); }
    void Clear() { forms_.clear(); }

    std::size_t Count() const { return forms_.size(); }
    // Bytes the forms hold besides their encoded frames.
    std::size_t MemoryBytes() const;

private:
    static void FrameReleased(const EncodedFrame* frame);

    std::unordered_map<const EncodedFrame*, DrawReadyFrame> forms_;
    // Every live collection, told of each released frame.
    DrawReadyFrames* previous_ = nullptr;
    DrawReadyFrames* next_ = nullptr;
    static DrawReadyFrames* firstLive_;
};

// The collection BlitFrame and BlitFrameMirrored of encoded frames consult.
// Set by the program that draws; null (the default) draws every frame from its
// encoded form as before. A collection destroyed while installed uninstalls
// itself.
extern DrawReadyFrames* drawReadyFrames;

// The installed collection's form of frame at w x h, or null.
inline const DrawReadyFrame* FindInstalledDrawReadyFrame(const EncodedFrame* frame, int32_t w, int32_t h)
{
    return drawReadyFrames != nullptr ? drawReadyFrames->Find(frame, w, h) : nullptr;
}
