/*
 * Places sprite frames for drawing and hit testing. Each entry point turns (x, y), a facing and a
 * scale into a top-left corner by subtracting the scaled hot point in 64-bit arithmetic. Faced
 * sprites fold facings 5 to 7 onto stored facings 3 to 1. The stored full or half frame, or the
 * full frame rescaled, then goes to DrawChosenFrame or HitChosenFrame, which pick the blitter or
 * hit test. Member Draw functions first refresh the sprite's drawTarget and draw into it, while
 * member HitTest functions read drawTarget as it stands, so a hit test sees the surface of the
 * sprite's last draw. The free functions dispatch on dynamic type to the plain, faced or shadowed
 * rules.
 */
#include <cstdint>

#include "common/Diagnostics.h"
#include "render/BlitFlash.h"
#include "render/BlitFrame.h"
#include "render/BlitScaled.h"
#include "render/DrawContext.h"
#include "render/HitTestFrame.h"
#include "render/Surface.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

// The sprites' draw and hit-test operations: each turns a position, a direction
// and a scale into a stored frame, a top-left corner and a blitter.

namespace {

// Truncation toward zero, saturating instead of overflowing on absurd scales.
int32_t Trunc(double v)
{
    // NaN fails both comparisons here and yields 0, and anything at or below -2^31 - 1 yields
    // INT32_MIN; a value just above, such as -2147483648.5, passes and truncates to INT32_MIN
    // through the cast.
    if (!(v > -2147483649.0))
        return v != v ? 0 : INT32_MIN;
    // 2^31 and above saturate; 2147483647.9 still passes and truncates to INT32_MAX.
    if (!(v < 2147483648.0))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Truncation toward zero of a placement offset. Hot points come from files
// unchecked, so offsets are formed in 64 bits, where even a scale-2 multiple of
// any 32-bit value minus a width stays exact; beyond 2^62 it saturates.
int64_t TruncOffset(double v)
{
    constexpr double limit = 4611686018427387904.0; // 2^62
    // NaN gives 0 and values at or beyond plus or minus 2^62 give plus or minus 2^62, so Corner's
    // 64-bit subtraction from a 32-bit coordinate cannot overflow and such a result falls outside
    // 32 bits, where Corner refuses it.
    if (!(v > -limit))
        return v != v ? 0 : -(int64_t{1} << 62);
    if (!(v < limit))
        return int64_t{1} << 62;
    return static_cast<int64_t>(v);
}

// Top-left corner of a frame whose offsets from (x, y) are xOffset and yOffset;
// false when it cannot be expressed in 32 bits (and then nothing is drawn or hit).
bool Corner(int32_t x, int32_t y, int64_t xOffset, int64_t yOffset, int32_t& left, int32_t& top)
{
    // Both differences are formed in 64 bits: x = INT32_MAX with xOffset = -1 gives 2^31, which is
    // refused rather than wrapping to INT32_MIN.
    const int64_t l = int64_t{x} - xOffset, t = int64_t{y} - yOffset;
    if (l < INT32_MIN || l > INT32_MAX || t < INT32_MIN || t > INT32_MAX)
        return false;
    left = static_cast<int32_t>(l);
    top = static_cast<int32_t>(t);
    return true;
}

// Facings 5 to 7 are drawn mirrored.
bool DrawRuleMirrors(int32_t direction)
{
    // Facing 4 and below, negative values included, are drawn as stored.
    return direction > 4;
}

// Only facings 1 to 3 are drawn as stored.
bool DirectionalRuleMirrors(int32_t direction)
{
    // Under this rule facings 0 and 4 mirror as well as 5 to 7, unlike DrawRuleMirrors.
    return !(direction >= 1 && direction <= 3);
}

int32_t StoredFacing(int32_t direction)
{
    // Facings 5, 6 and 7 reuse the stored frames and hot points of 3, 2 and 1; callers check the
    // range first, since the result indexes the per-facing arrays.
    return direction <= 4 ? direction : 8 - direction;
}

bool ValidDirection(int32_t direction)
{
    return direction >= 0 && direction <= 7;
}

// The x offset of a plain sprite, and of a faced sprite's Draw and HitTest: a
// mirrored frame measures the hot point from its right edge.
int64_t MirroredHotOffset(int32_t direction, double scale, int32_t width, int32_t hotX)
{
    // Worked in 64 bits so width - hotX cannot overflow: width 40, hotX 10, scale 1 give 10 for
    // facings up to 4 and 30 for facings 5 to 7, putting the mirrored frame's left edge 30 pixels
    // left of x.
    return direction <= 4 ? TruncOffset(scale * hotX) : TruncOffset(scale * (int64_t{width} - hotX));
}

// The whole scaled frame must lie on the surface.
bool WholeFrameOutside(const SurfaceRecord& target, int32_t left, int32_t top, double scale, int32_t w, int32_t h)
{
    // Compared in double, and a frame ending exactly on the right or bottom edge still counts as
    // inside: on a 640-wide target at scale 1.5 with w 100, left may be at most 490.
    return left < 0 || top < 0 || left > target.width - scale * w || top > target.height - scale * h;
}

// Entry `index` of a facing's frame array, or nullptr when the array is absent
// or the index is beyond the sprite's frames or the array itself (numFrames
// can be set above the arrays' length).
EncodedFrame* FacingEntry(EncodedFrame** const* arrays, int32_t facing, uint16_t index, uint16_t numFrames)
{
    // facing must already be a stored facing; index is tested against both bounds before the array
    // is read.
    EncodedFrame** array = arrays[facing];
    return index < numFrames && index < FrameArrayLength(array) ? array[index] : nullptr;
}

// Frame selects the BlitFrame family and Flash the BlitFlash family; each has plain, mirrored and
// scaled forms.
enum class Blitters { Frame, Flash };

// The two scales at which a stored frame is drawn 1:1: full picks the full-size frame, half the
// half-size one.
struct Scales {
    double full;
    double half;
};

// A frame's placed corner plus its draw parameters; left and top start at 0 and are filled in by
// Corner.
struct DrawRequest {
    int32_t left;
    int32_t top;
    double scale;
    bool mirrored;
    uint16_t level;
    uint16_t color;
    uint16_t flags;
};

// 1:1 at the full or half scale, otherwise the full-size frame scaled.
void DrawChosenFrame(const SurfaceRecord& target, const Sprite& sprite, Blitters blitters, const Scales& scales,
                     EncodedFrame* full, EncodedFrame* half, const DrawRequest& r)
{
    const int32_t w = sprite.width, h = sprite.height;
    // Scales match by exact double equality: any other value, such as 0.75 against 1.0 and 0.5,
    // takes the scaled path, which rescales the full-size frame and never reads the half one.
    if (r.scale != scales.full && r.scale != scales.half) {
        if (full == nullptr)
            return;
        // The output size truncates toward zero: w 40 and h 60 at scale 0.75 give 30 x 45.
        const int32_t sw = Trunc(r.scale * w), sh = Trunc(r.scale * h);
        if (blitters == Blitters::Flash)
            BlitFlashScaled(target, full, w, h, r.left, r.top, sw, sh, r.level, r.color, r.flags, r.mirrored);
        else
            BlitFrameScaled(target, full, w, h, r.left, r.top, sw, sh, r.level, r.color, r.flags, r.mirrored);
        return;
    }
    // Were full and half equal, the full-size frame would win.
    const bool atFull = r.scale == scales.full;
    EncodedFrame* frame = atFull ? full : half;
    if (frame == nullptr)
        return;
    // The half frame's size is the sprite's halved, rounding down: a width of 41 gives 20.
    const int32_t fw = atFull ? w : w >> 1, fh = atFull ? h : h >> 1;
    if (blitters == Blitters::Flash) {
        // Only the mirrored flash blitter is passed level, colour and flags; the unmirrored one
        // takes the frame and its placement alone.
        if (r.mirrored)
            BlitFlashMirrored(target, frame, r.left, r.top, fw, fh, r.level, r.color, r.flags);
        else
            BlitFlash(target, frame, r.left, r.top, fw, fh);
    } else {
        if (r.mirrored)
            BlitFrameMirrored(target, frame, r.left, r.top, fw, fh, r.level, r.color, r.flags);
        else
            BlitFrame(target, frame, r.left, r.top, fw, fh, r.level, r.color, r.flags);
    }
}

// Picks the frame and placement exactly as DrawChosenFrame does, so a point is tested against what
// that call would draw; a missing frame is never hit.
int HitChosenFrame(const SurfaceRecord& target, const Sprite& sprite, const Scales& scales, EncodedFrame* full,
                   EncodedFrame* half, int32_t px, int32_t py, const DrawRequest& r)
{
    const int32_t w = sprite.width, h = sprite.height;
    if (r.scale != scales.full && r.scale != scales.half) {
        if (full == nullptr)
            return 0;
        // Level, colour and flags pass through, but the scaled hit test does not use them.
        return HitTestFrameScaled(target, px, py, full, w, h, r.left, r.top, Trunc(r.scale * w), Trunc(r.scale * h),
                                  r.level, r.color, r.flags, r.mirrored);
    }
    const bool atFull = r.scale == scales.full;
    EncodedFrame* frame = atFull ? full : half;
    if (frame == nullptr)
        return 0;
    const int32_t fw = atFull ? w : w >> 1, fh = atFull ? h : h >> 1;
    return r.mirrored ? HitTestFrameMirrored(target, px, py, frame, r.left, r.top, fw, fh)
                      : HitTestFrame(target, px, py, frame, r.left, r.top, fw, fh);
}

// Read from the context on every call, so the current display scales decide which stored frame is
// drawn 1:1.
Scales ContextScales(const DrawContext& context)
{
    return Scales{context.Scales().fullSizeScale, context.Scales().halfSizeScale};
}

// FacedSpriteWshadow draws at fixed scales, whatever the display settings say.
constexpr Scales kShadowSpriteScales{1.0, 0.5};

// Directional kinds mirror by DirectionalRuleMirrors, shadow kinds read the shadow arrays, and
// only DrawFlashEffect uses the flash blitters.
enum class ShadowSpriteDraw { Draw, DirectionalDraw, DrawShadow, DirectionalDrawShadow, DrawFlashEffect };

void DrawShadowSprite(const DrawContext& context, const FacedSpriteWshadow& sprite, ShadowSpriteDraw kind, int32_t x,
                      int32_t y, int32_t direction, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    // An invalid facing draws nothing and logs nothing.
    if (!ValidDirection(direction))
        return;
    const bool directional =
        kind == ShadowSpriteDraw::DirectionalDraw || kind == ShadowSpriteDraw::DirectionalDrawShadow;
    const bool shadow = kind == ShadowSpriteDraw::DrawShadow || kind == ShadowSpriteDraw::DirectionalDrawShadow;

    const int32_t w = sprite.width, h = sprite.height;
    const POINT hot = sprite.hotPoints[StoredFacing(direction)];
    // The mirrored offset is the unscaled width less the scaled hot x, not MirroredHotOffset's
    // scaled distance from the right edge: w 40, hot.x 10, scale 2 give 40 - 20 = 20 here and 60
    // there. The same offset serves both mirroring rules.
    const int64_t xOffset = direction <= 4 ? TruncOffset(scale * hot.x) : w - TruncOffset(scale * hot.x);
    DrawRequest r{0, 0, scale, false, level, color, flags};
    if (!Corner(x, y, xOffset, TruncOffset(scale * hot.y), r.left, r.top))
        return;

    // Shadow arrays exist only while hasShadows is set.
    EncodedFrame** const* fullArrays = shadow ? sprite.facingShadows : sprite.facingFrames;
    EncodedFrame** const* halfArrays = shadow ? sprite.facingHalfShadows : sprite.facingHalfFrames;
    // Without shadows a shadow kind finds no frame for either facing and returns at the facing-0
    // check.
    const bool arraysExist = !shadow || sprite.hasShadows != 0;
    const auto fullFrameOf = [&](int32_t facing) {
        return arraysExist ? FacingEntry(fullArrays, facing, sprite.currentFrame, sprite.numFrames) : nullptr;
    };
    if (fullFrameOf(StoredFacing(direction)) == nullptr) {
        if (fullFrameOf(0) == nullptr) {
            // Only the three non-shadow kinds log a missing base facing; the shadow kinds return
            // silently.
            if (kind == ShadowSpriteDraw::Draw)
                LogError("FacedSpriteWshadow", "base sprite facing is missing or invalid for Draw");
            else if (kind == ShadowSpriteDraw::DirectionalDraw)
                LogError("FacedSpriteWshadow", "base sprite facing is missing or invalid for Directional Draw");
            else if (kind == ShadowSpriteDraw::DrawFlashEffect)
                LogError("FacedSpriteWshadow", "base sprite facing is missing or invalid Draw Flash Effect");
            return;
        }
        // Facing 0 stands in, at the corner already placed for the wanted facing.
        direction = 0;
    }

    // Every kind here, directional or not, skips a frame that is not wholly on the target, which
    // the plain and faced Draw do not.
    if (WholeFrameOutside(context.Target(), r.left, r.top, scale, w, h))
        return;
    const int32_t facing = StoredFacing(direction);
    // After the facing-0 fallback, the draw rule leaves the frame unmirrored while the directional
    // rule mirrors it.
    r.mirrored = directional ? DirectionalRuleMirrors(direction) : DrawRuleMirrors(direction);
    EncodedFrame* full = fullFrameOf(facing);
    // The half frame is looked up on its own and may be absent while the full one exists; then
    // nothing is drawn at scale 0.5.
    EncodedFrame* half = arraysExist ? FacingEntry(halfArrays, facing, sprite.currentFrame, sprite.numFrames) : nullptr;
    // The DRAW_FLASH bit of flags plays no part here, unlike in DrawPlainSprite.
    const Blitters blitters = kind == ShadowSpriteDraw::DrawFlashEffect ? Blitters::Flash : Blitters::Frame;
    // Fixed scales: 1.0 draws the full frame, 0.5 the half one, and any other value the full frame
    // rescaled, whatever the context's scales are.
    DrawChosenFrame(context.Target(), sprite, blitters, kShadowSpriteScales, full, half, r);
}

void DrawPlainSprite(const DrawContext& context, const Sprite& sprite, int32_t x, int32_t y, int32_t facing,
                     double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    // No facing check: any value is accepted, and facing only decides mirroring and the hot
    // offset, since a plain sprite has a single frame set and one hot point.
    DrawRequest r{0, 0, scale, DrawRuleMirrors(facing), level, color, flags};
    if (!Corner(x, y, MirroredHotOffset(facing, scale, sprite.width, sprite.hotPoint.x),
                TruncOffset(scale * sprite.hotPoint.y), r.left, r.top))
        return;
    // The DRAW_FLASH bit of flags picks the flash blitters.
    const Blitters blitters = (flags & DRAW_FLASH) ? Blitters::Flash : Blitters::Frame;
    DrawChosenFrame(context.Target(), sprite, blitters, ContextScales(context), sprite.GetFrame(sprite.currentFrame),
                    sprite.GetHalfFrame(sprite.currentFrame), r);
}

void DirectionalDrawPlainSprite(const DrawContext& context, const Sprite& sprite, int32_t x, int32_t y, int32_t facing,
                                double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    DrawRequest r{0, 0, scale, DirectionalRuleMirrors(facing), level, color, flags};
    if (!Corner(x, y, MirroredHotOffset(facing, scale, sprite.width, sprite.hotPoint.x),
                TruncOffset(scale * sprite.hotPoint.y), r.left, r.top))
        return;
    // Unlike Draw, the directional draw skips a frame that is not wholly on the target.
    if (WholeFrameOutside(context.Target(), r.left, r.top, scale, sprite.width, sprite.height))
        return;
    // Only the frame blitters are used here, whatever flags holds.
    DrawChosenFrame(context.Target(), sprite, Blitters::Frame, ContextScales(context),
                    sprite.GetFrame(sprite.currentFrame), sprite.GetHalfFrame(sprite.currentFrame), r);
}

int HitTestPlainSprite(const DrawContext& context, const Sprite& sprite, int32_t px, int32_t py, int32_t x, int32_t y,
                       int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    // Placed as DrawPlainSprite places it, with the draw rule's mirroring, so the test follows
    // Draw rather than DirectionalDraw; no whole-frame check is made here.
    DrawRequest r{0, 0, scale, DrawRuleMirrors(facing), level, color, flags};
    if (!Corner(x, y, MirroredHotOffset(facing, scale, sprite.width, sprite.hotPoint.x),
                TruncOffset(scale * sprite.hotPoint.y), r.left, r.top))
        return 0;
    return HitChosenFrame(context.Target(), sprite, ContextScales(context), sprite.GetFrame(sprite.currentFrame),
                          sprite.GetHalfFrame(sprite.currentFrame), px, py, r);
}

void DrawFacedSprite(const DrawContext& context, const FacedSprite& sprite, int32_t x, int32_t y, int32_t facing,
                     double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    if (!ValidDirection(facing))
        return;
    // No facing-0 fallback: a missing entry for the stored facing draws nothing.
    const int32_t stored = StoredFacing(facing);
    const POINT hot = sprite.hotPoints[stored];
    DrawRequest r{0, 0, scale, DrawRuleMirrors(facing), level, color, flags};
    if (!Corner(x, y, MirroredHotOffset(facing, scale, sprite.width, hot.x), TruncOffset(scale * hot.y), r.left, r.top))
        return;
    DrawChosenFrame(context.Target(), sprite, Blitters::Frame, ContextScales(context),
                    FacingEntry(sprite.facingFrames, stored, sprite.currentFrame, sprite.numFrames),
                    FacingEntry(sprite.facingHalfFrames, stored, sprite.currentFrame, sprite.numFrames), r);
}

void DirectionalDrawFacedSprite(const DrawContext& context, const FacedSprite& sprite, int32_t x, int32_t y,
                                int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    if (!ValidDirection(facing))
        return;
    const int32_t stored = StoredFacing(facing);
    const POINT hot = sprite.hotPoints[stored];
    // The mirrored offset is the width less the scaled distance from the right edge: width 40 and
    // hot.x 10 give 10 at scale 1 and 40 - 60 = -20 at scale 2. Facing 4 takes the first form
    // although the directional rule mirrors it.
    const int64_t xOffset =
        facing <= 4 ? TruncOffset(scale * hot.x) : sprite.width - TruncOffset(scale * (int64_t{sprite.width} - hot.x));
    DrawRequest r{0, 0, scale, DirectionalRuleMirrors(facing), level, color, flags};
    if (!Corner(x, y, xOffset, TruncOffset(scale * hot.y), r.left, r.top))
        return;
    // As in DrawShadowSprite, the directional draw skips frames not wholly on the target.
    if (WholeFrameOutside(context.Target(), r.left, r.top, scale, sprite.width, sprite.height))
        return;
    DrawChosenFrame(context.Target(), sprite, Blitters::Frame, ContextScales(context),
                    FacingEntry(sprite.facingFrames, stored, sprite.currentFrame, sprite.numFrames),
                    FacingEntry(sprite.facingHalfFrames, stored, sprite.currentFrame, sprite.numFrames), r);
}

int HitTestFacedSprite(const DrawContext& context, const FacedSprite& sprite, int32_t px, int32_t py, int32_t x,
                       int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    if (!ValidDirection(facing))
        return 0;
    const int32_t stored = StoredFacing(facing);
    const POINT hot = sprite.hotPoints[stored];
    // Uses the draw rule's mirroring and offset, as DrawFacedSprite does.
    DrawRequest r{0, 0, scale, DrawRuleMirrors(facing), level, color, flags};
    if (!Corner(x, y, MirroredHotOffset(facing, scale, sprite.width, hot.x), TruncOffset(scale * hot.y), r.left, r.top))
        return 0;
    return HitChosenFrame(context.Target(), sprite, ContextScales(context),
                          FacingEntry(sprite.facingFrames, stored, sprite.currentFrame, sprite.numFrames),
                          FacingEntry(sprite.facingHalfFrames, stored, sprite.currentFrame, sprite.numFrames), px, py,
                          r);
}

// The context the virtual draws use: currentSurface, copied into the sprite's
// drawTarget first, where hit tests find it.
DrawContext RefreshedContext(Sprite& sprite)
{
    // The refresh comes first so that the draw and any later HitTest on this sprite see the same
    // surface.
    RefreshDrawTarget(sprite.drawTarget);
    return DrawContext(sprite.drawTarget);
}

} // namespace

// Dispatch on the library's sprite classes, whose virtual calls are thin
// calls of these: a shadowed sprite draws by its own rules, hit-tests as a
// plain one.
void DrawSprite(const DrawContext& context, const Sprite& sprite, int32_t x, int32_t y, int32_t facing, double scale,
                uint16_t level, uint16_t color, uint16_t flags)
{
    // The shadowed class is tried first, so that if it would also pass the FacedSprite cast, its
    // fixed scales and facing-0 fallback still apply.
    if (const auto* shadowed = dynamic_cast<const FacedSpriteWshadow*>(&sprite))
        DrawShadowSprite(context, *shadowed, ShadowSpriteDraw::Draw, x, y, facing, scale, level, color, flags);
    else if (const auto* faced = dynamic_cast<const FacedSprite*>(&sprite))
        DrawFacedSprite(context, *faced, x, y, facing, scale, level, color, flags);
    else
        DrawPlainSprite(context, sprite, x, y, facing, scale, level, color, flags);
}

void DirectionalDrawSprite(const DrawContext& context, const Sprite& sprite, int32_t x, int32_t y, int32_t facing,
                           double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    if (const auto* shadowed = dynamic_cast<const FacedSpriteWshadow*>(&sprite))
        DrawShadowSprite(context, *shadowed, ShadowSpriteDraw::DirectionalDraw, x, y, facing, scale, level, color,
                         flags);
    else if (const auto* faced = dynamic_cast<const FacedSprite*>(&sprite))
        DirectionalDrawFacedSprite(context, *faced, x, y, facing, scale, level, color, flags);
    else
        DirectionalDrawPlainSprite(context, sprite, x, y, facing, scale, level, color, flags);
}

int HitTestSprite(const DrawContext& context, const Sprite& sprite, int32_t px, int32_t py, int32_t x, int32_t y,
                  int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    // No shadowed branch: a FacedSpriteWshadow hit-tests through whichever cast it passes, with
    // the context's scales and without the facing-0 fallback its draws use.
    if (const auto* faced = dynamic_cast<const FacedSprite*>(&sprite))
        return HitTestFacedSprite(context, *faced, px, py, x, y, facing, scale, level, color, flags);
    return HitTestPlainSprite(context, sprite, px, py, x, y, facing, scale, level, color, flags);
}

// These three entry points accept only the shadowed class and go straight to DrawShadowSprite,
// without dispatch.
void DrawSpriteShadow(const DrawContext& context, const FacedSpriteWshadow& sprite, int32_t x, int32_t y,
                      int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    DrawShadowSprite(context, sprite, ShadowSpriteDraw::DrawShadow, x, y, facing, scale, level, color, flags);
}

void DirectionalDrawSpriteShadow(const DrawContext& context, const FacedSpriteWshadow& sprite, int32_t x, int32_t y,
                                 int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    DrawShadowSprite(context, sprite, ShadowSpriteDraw::DirectionalDrawShadow, x, y, facing, scale, level, color,
                     flags);
}

void DrawSpriteFlashEffect(const DrawContext& context, const FacedSpriteWshadow& sprite, int32_t x, int32_t y,
                           int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    DrawShadowSprite(context, sprite, ShadowSpriteDraw::DrawFlashEffect, x, y, facing, scale, level, color, flags);
}

void Sprite::Draw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags)
{
    // Draws into the sprite's freshly refreshed drawTarget, not into a context supplied by the
    // caller.
    DrawPlainSprite(RefreshedContext(*this), *this, x, y, facing, scale, level, color, flags);
}

void Sprite::DirectionalDraw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                             uint16_t flags)
{
    DirectionalDrawPlainSprite(RefreshedContext(*this), *this, x, y, facing, scale, level, color, flags);
}

// Against the surface of the sprite's last draw, not currentSurface.
int Sprite::HitTest(int32_t px, int32_t py, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                    uint16_t color, uint16_t flags)
{
    // Not refreshed here: a sprite that was never drawn tests against whatever drawTarget already
    // holds.
    return HitTestPlainSprite(DrawContext(drawTarget), *this, px, py, x, y, facing, scale, level, color, flags);
}

void FacedSprite::Draw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                       uint16_t flags)
{
    DrawFacedSprite(RefreshedContext(*this), *this, x, y, facing, scale, level, color, flags);
}

void FacedSprite::DirectionalDraw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                                  uint16_t flags)
{
    DirectionalDrawFacedSprite(RefreshedContext(*this), *this, x, y, facing, scale, level, color, flags);
}

int FacedSprite::HitTest(int32_t px, int32_t py, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                         uint16_t color, uint16_t flags)
{
    // As in Sprite::HitTest, the test runs against the target of the last draw.
    return HitTestFacedSprite(DrawContext(drawTarget), *this, px, py, x, y, facing, scale, level, color, flags);
}

void FacedSpriteWshadow::Draw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                              uint16_t flags)
{
    // All five shadowed members refresh drawTarget before drawing, so each one changes the surface
    // a later hit test reads.
    DrawShadowSprite(RefreshedContext(*this), *this, ShadowSpriteDraw::Draw, x, y, facing, scale, level, color, flags);
}

void FacedSpriteWshadow::DirectionalDraw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                                         uint16_t color, uint16_t flags)
{
    DrawShadowSprite(RefreshedContext(*this), *this, ShadowSpriteDraw::DirectionalDraw, x, y, facing, scale, level,
                     color, flags);
}

void FacedSpriteWshadow::DrawShadow(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                                    uint16_t flags)
{
    DrawShadowSprite(RefreshedContext(*this), *this, ShadowSpriteDraw::DrawShadow, x, y, facing, scale, level, color,
                     flags);
}

void FacedSpriteWshadow::DirectionalDrawShadow(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                                               uint16_t color, uint16_t flags)
{
    DrawShadowSprite(RefreshedContext(*this), *this, ShadowSpriteDraw::DirectionalDrawShadow, x, y, facing, scale,
                     level, color, flags);
}

void FacedSpriteWshadow::DrawFlashEffect(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                                         uint16_t color, uint16_t flags)
{
    DrawShadowSprite(RefreshedContext(*this), *this, ShadowSpriteDraw::DrawFlashEffect, x, y, facing, scale, level,
                     color, flags);
}
