#include "render/DrawReadyFrames.h"

#include <utility>

#include "group/GroupSprites.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

DrawReadyFrames* drawReadyFrames = nullptr;
DrawReadyFrames* DrawReadyFrames::firstLive_ = nullptr;

namespace {

void AddArray(DrawReadyFrames& forms, EncodedFrame* const* array, int32_t w, int32_t h)
{
    const std::size_t length = FrameArrayLength(array);
    for (std::size_t i = 0; i < length; ++i)
        forms.Add(array[i], w, h);
}

// A full-size array and its half-size companion.
void AddArrays(DrawReadyFrames& forms, const Sprite& sprite, EncodedFrame* const* full, EncodedFrame* const* half)
{
    AddArray(forms, full, sprite.width, sprite.height);
    AddArray(forms, half, sprite.width >> 1, sprite.height >> 1);
}

} // namespace

DrawReadyFrames::DrawReadyFrames() : next_(firstLive_)
{
    if (next_ != nullptr)
        next_->previous_ = this;
    firstLive_ = this;
    encodedFrameReleaseObserver.store(FrameReleased, std::memory_order_release);
}

DrawReadyFrames::~DrawReadyFrames()
{
    if (drawReadyFrames == this)
        drawReadyFrames = nullptr;
    (previous_ != nullptr ? previous_->next_ : firstLive_) = next_;
    if (next_ != nullptr)
        next_->previous_ = previous_;
    if (firstLive_ == nullptr)
        encodedFrameReleaseObserver.store(nullptr, std::memory_order_release);
}

void DrawReadyFrames::FrameReleased(const EncodedFrame* frame)
{
    for (DrawReadyFrames* forms = firstLive_; forms != nullptr; forms = forms->next_)
        forms->Forget(frame);
}

void DrawReadyFrames::Add(const EncodedFrame* frame, int32_t w, int32_t h)
{
    if (frame == nullptr)
        return;
    DrawReadyFrame form(frame, w, h);
    if (form.Drawable())
        forms_.insert_or_assign(frame, std::move(form));
    else
        forms_.erase(frame);
}

void DrawReadyFrames::AddSprite(const Sprite& sprite)
{
    if (const auto* shadowed = dynamic_cast<const FacedSpriteWshadow*>(&sprite)) {
        for (int facing = 0; facing < kStoredFacings; ++facing) {
            AddArrays(*this, sprite, shadowed->facingFrames[facing], shadowed->facingHalfFrames[facing]);
            // Shadow frames are drawn only while hasShadows is set.
            if (shadowed->hasShadows != 0)
                AddArrays(*this, sprite, shadowed->facingShadows[facing], shadowed->facingHalfShadows[facing]);
        }
    } else if (const auto* faced = dynamic_cast<const FacedSprite*>(&sprite)) {
        for (int facing = 0; facing < kStoredFacings; ++facing)
            AddArrays(*this, sprite, faced->facingFrames[facing], faced->facingHalfFrames[facing]);
    } else {
        AddArrays(*this, sprite, sprite.frames, sprite.halfFrames);
    }
}

void DrawReadyFrames::AddGroup(const SpriteGroup& group)
{
    for (const Sprite* sprite : GroupSprites(group))
        AddSprite(*sprite);
}

std::size_t DrawReadyFrames::MemoryBytes() const
{
    std::size_t bytes = 0;
    for (const auto& [frame, form] : forms_)
        bytes += form.MemoryBytes();
    return bytes;
}
