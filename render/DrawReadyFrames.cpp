#include "render/DrawReadyFrames.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

DrawReadyFrames* drawReadyFrames = nullptr;
DrawReadyFrames* DrawReadyFrames::firstLive_ = nullptr;

namespace {

// Guards the list of live collections and every collection's forms: frames
// are released on whichever thread destroys or refills their sprites.
// Constant-initialised with no destructor to run, so frames released by
// static objects' destructors at exit still find it.
constinit std::mutex formsLock;

// Counts the changes after which a form found before may no longer be the
// one to draw: a form destroyed (forgotten, cleared, replaced, its collection
// gone) or one added by the program rather than by a first draw. Draws check
// it to use what they found before without the lock (RecentForms).
constinit std::atomic<uint64_t> formsChanged{0};

void NoteFormsChanged()
{
    formsChanged.fetch_add(1, std::memory_order_release);
}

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

DrawReadyFrames::DrawReadyFrames()
{
    const std::lock_guard<std::mutex> lock(formsLock);
    next_ = firstLive_;
    if (next_ != nullptr)
        next_->previous_ = this;
    firstLive_ = this;
    encodedFrameReleaseObserver.store(FrameReleased, std::memory_order_release);
}

DrawReadyFrames::~DrawReadyFrames()
{
    if (drawReadyFrames == this)
        drawReadyFrames = nullptr;
    const std::lock_guard<std::mutex> lock(formsLock);
    NoteFormsChanged();
    (previous_ != nullptr ? previous_->next_ : firstLive_) = next_;
    if (next_ != nullptr)
        next_->previous_ = previous_;
    if (firstLive_ == nullptr)
        encodedFrameReleaseObserver.store(nullptr, std::memory_order_release);
}

void DrawReadyFrames::FrameReleased(const EncodedFrame* frame)
{
    const std::lock_guard<std::mutex> lock(formsLock);
    for (DrawReadyFrames* forms = firstLive_; forms != nullptr; forms = forms->next_)
        forms->ForgetLocked(frame);
}

void DrawReadyFrames::Add(const EncodedFrame* frame, int32_t w, int32_t h)
{
    if (frame == nullptr)
        return;
    DrawReadyFrame form(frame, w, h);
    const std::lock_guard<std::mutex> lock(formsLock);
    NoteFormsChanged();
    if (form.Drawable())
        Insert(frame, std::move(form));
    else
        ForgetLocked(frame);
}

void DrawReadyFrames::Insert(const EncodedFrame* frame, DrawReadyFrame&& form)
{
    ForgetLocked(frame);
    // Room first, so that a throwing allocation leaves map and index agreeing.
    index_.MakeRoomForOne();
    DrawReadyFrame* held = &forms_.emplace(frame, std::move(form)).first->second;
    index_.Set(frame, held);
    bytesAtMost_ += held->MemoryBytesAtMost();
}

const DrawReadyFrame* DrawReadyFrames::Find(const EncodedFrame* frame, int32_t w, int32_t h) const
{
    const std::lock_guard<std::mutex> lock(formsLock);
    return FindLocked(frame, w, h);
}

const DrawReadyFrame* DrawReadyFrames::FindLocked(const EncodedFrame* frame, int32_t w, int32_t h) const
{
    const DrawReadyFrame* form = index_.Find(frame);
    if (form == nullptr || form->Width() != w || form->Height() != h)
        return nullptr;
    return form;
}

const DrawReadyFrame* DrawReadyFrames::AddWithin(const EncodedFrame* frame, int32_t w, int32_t h, std::size_t budget)
{
    const std::lock_guard<std::mutex> lock(formsLock);
    NoteFormsChanged();
    return AddWithinLocked(frame, w, h, budget);
}

const DrawReadyFrame* DrawReadyFrames::AddWithinLocked(const EncodedFrame* frame, int32_t w, int32_t h,
                                                       std::size_t budget)
{
    if (frame == nullptr || (full_ && budget <= fullAtBudget_))
        return nullptr;
    DrawReadyFrame form(frame, w, h);
    if (!form.Drawable())
        return nullptr;
    const auto found = forms_.find(frame);
    const std::size_t replaced = found != forms_.end() ? found->second.MemoryBytesAtMost() : 0;
    if (bytesAtMost_ - replaced + form.MemoryBytesAtMost() > budget) {
        full_ = true;
        fullAtBudget_ = budget;
        return nullptr;
    }
    Insert(frame, std::move(form));
    return index_.Find(frame);
}

const DrawReadyFrame* DrawReadyFrames::FindOrAddWithin(const EncodedFrame* frame, int32_t w, int32_t h,
                                                       std::size_t budget)
{
    const std::lock_guard<std::mutex> lock(formsLock);
    // A held form is never replaced here: another thread may be drawing it.
    if (frame != nullptr && index_.Find(frame) != nullptr)
        return FindLocked(frame, w, h);
    return AddWithinLocked(frame, w, h, budget);
}

void DrawReadyFrames::Forget(const EncodedFrame* frame)
{
    const std::lock_guard<std::mutex> lock(formsLock);
    ForgetLocked(frame);
}

void DrawReadyFrames::ForgetLocked(const EncodedFrame* frame)
{
    const auto found = forms_.find(frame);
    if (found == forms_.end())
        return;
    NoteFormsChanged();
    bytesAtMost_ -= found->second.MemoryBytesAtMost();
    index_.Erase(frame);
    forms_.erase(found);
    full_ = false;
}

void DrawReadyFrames::Clear()
{
    const std::lock_guard<std::mutex> lock(formsLock);
    ClearLocked();
}

void DrawReadyFrames::ClearLocked()
{
    NoteFormsChanged();
    forms_.clear();
    index_.Clear();
    bytesAtMost_ = 0;
    full_ = false;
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

void DrawReadyFrames::AddGroup(const HeldSprites& group)
{
    for (const Sprite* sprite : group.sprites)
        AddSprite(*sprite);
}

std::size_t DrawReadyFrames::Count() const
{
    const std::lock_guard<std::mutex> lock(formsLock);
    return forms_.size();
}

std::size_t DrawReadyFrames::MemoryBytesAtMost() const
{
    const std::lock_guard<std::mutex> lock(formsLock);
    return bytesAtMost_;
}

std::size_t DrawReadyFrames::MemoryBytes() const
{
    const std::lock_guard<std::mutex> lock(formsLock);
    std::size_t bytes = 0;
    for (const auto& [frame, form] : forms_)
        bytes += form.MemoryBytes();
    return bytes;
}

namespace {

std::atomic<std::size_t> firstDrawFormBudget = kDefaultFirstDrawFormBudget;

// Made at the first draw that builds a form and kept to the end of the
// program: frames released by other static objects' destructors still reach it.
std::atomic<DrawReadyFrames*> firstDrawForms = nullptr;
std::once_flag firstDrawFormsMade;

DrawReadyFrames& FirstDrawForms()
{
    std::call_once(firstDrawFormsMade, [] {
        firstDrawForms.store(new DrawReadyFrames(), std::memory_order_release);
    });
    return *firstDrawForms.load(std::memory_order_acquire);
}

DrawReadyFrames* FirstDrawFormsIfMade()
{
    return firstDrawForms.load(std::memory_order_acquire);
}

} // namespace

void SetFirstDrawFormBudget(std::size_t bytes)
{
    firstDrawFormBudget.store(bytes, std::memory_order_relaxed);
    // Held forms beyond a lowered budget are let go all at once; the frames
    // drawn next build theirs again.
    DrawReadyFrames* forms = FirstDrawFormsIfMade();
    if (forms != nullptr && forms->MemoryBytesAtMost() > bytes)
        forms->Clear();
}

std::size_t FirstDrawFormBudget()
{
    return firstDrawFormBudget.load(std::memory_order_relaxed);
}

std::size_t FirstDrawFormBytes()
{
    DrawReadyFrames* forms = FirstDrawFormsIfMade();
    return forms != nullptr ? forms->MemoryBytes() : 0;
}

std::size_t FirstDrawFormCount()
{
    DrawReadyFrames* forms = FirstDrawFormsIfMade();
    return forms != nullptr ? forms->Count() : 0;
}

void ForgetFirstDrawForm(const EncodedFrame* frame)
{
    if (DrawReadyFrames* forms = FirstDrawFormsIfMade())
        forms->Forget(frame);
}

namespace {

// The forms this thread found lately, so that drawing a frame again takes no
// lock. An entry holds while formsChanged is as it was when it was found and
// the same collection is installed: until then its form is not destroyed, as
// a form goes only when forgotten or cleared, and the frame being drawn is not
// released meanwhile. A frame at the address of a released one never finds
// the old form: the release changed the count first.
struct RecentForm {
    const EncodedFrame* frame = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    const DrawReadyFrames* installed = nullptr;
    uint64_t changes = 0;
    bool fromInstalled = false;
    const DrawReadyFrame* form = nullptr;
};

constexpr std::size_t kRecentForms = 256; // a scene's frames, at 48 bytes each
thread_local RecentForm recentForms[kRecentForms];

RecentForm& RecentSlot(const EncodedFrame* frame, int32_t w)
{
    const auto address = reinterpret_cast<std::uintptr_t>(frame);
    return recentForms[(address >> 4 ^ address >> 12 ^ static_cast<std::uintptr_t>(w)) % kRecentForms];
}

} // namespace

const DrawReadyFrame* DrawReadyFormFor(const SurfaceRecord& target, const EncodedFrame* frame, int32_t x, int32_t y,
                                       int32_t w, int32_t h, uint16_t flags)
{
    const DrawReadyFrames* installed = drawReadyFrames;
    const std::size_t budget = firstDrawFormBudget.load(std::memory_order_relaxed);
    const uint64_t changes = formsChanged.load(std::memory_order_acquire);
    RecentForm& recent = RecentSlot(frame, w);
    if (frame != nullptr && recent.frame == frame && recent.w == w && recent.h == h && recent.installed == installed &&
        recent.changes == changes) {
        if (recent.fromInstalled)
            return recent.form;
        if (budget != 0 && DrawReadyFormDraws(target, x, y, w, h, flags))
            return recent.form;
    }

    const DrawReadyFrame* form = FindInstalledDrawReadyFrame(frame, w, h);
    const bool fromInstalled = form != nullptr;
    if (form == nullptr) {
        if (budget == 0 || frame == nullptr || !DrawReadyFormDraws(target, x, y, w, h, flags))
            return nullptr;
        form = FirstDrawForms().FindOrAddWithin(frame, w, h, budget);
    }
    if (form != nullptr)
        recent = RecentForm{frame, w, h, installed, changes, fromInstalled, form};
    return form;
}
