/*
 * Works out where the library puts a drawn frame and whether the file stores that frame at all.
 * DrawnFrameRect scales the hot point for half-size frames and, for directions 5 to 7, measures
 * the x offset from the mirrored side. IsFrameMissing maps those directions onto stored facing 8 -
 * direction and checks the sprite class that the sprite's type number selects.
 */
#include "sprtool/inspect/FramePlacement.h"

#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "sprtool/inspect/SpriteFileActions.h"

FrameRect DrawnFrameRect(const Sprite& sprite, int32_t direction, bool half, int32_t hotX, int32_t hotY)
{
    // Half-size widths use a shift, so an odd side rounds down: a 31-pixel frame is 15 wide at
    // half size.
    const double scale = half ? 0.5 : 1.0;
    const int32_t w = sprite.GetWidth(), h = sprite.GetHeight();
    const POINT hot = HotPointFor(sprite, direction);
    FrameRect rect;
    rect.width = half ? w >> 1 : w;
    rect.height = half ? h >> 1 : h;
    rect.y = hotY - static_cast<int32_t>(scale * hot.y);
    // Directions 0 to 4 are drawn as stored, so the frame starts the scaled hot x to the left of
    // the hot point.
    if (direction <= 4) {
        rect.x = hotX - static_cast<int32_t>(scale * hot.x);
        return rect;
    }
    // The shadowed faced sprite measures its mirrored offset from the full width at every scale.
    const int32_t offset = sprite.GetSpriteType() == 2 ? w - static_cast<int32_t>(scale * hot.x)
                                                       : static_cast<int32_t>(scale * (w - hot.x));
    // Example at full size with w = 40 and hot.x = 10: a type other than 2 gives offset 30 and x =
    // hotX - 29. Type 2 at half size gives offset 40 - 5 = 35.
    rect.x = hotX - offset + 1;
    return rect;
}

bool IsFrameMissing(const Sprite& sprite, int32_t direction, uint16_t frame, bool half)
{
    // A frame number past the sprite's count is missing for every class.
    if (frame >= sprite.GetNumFrames())
        return true;
    // Mirrored directions read the facing on the other side, so direction 6 reads stored facing 2.
    const uint16_t facing = static_cast<uint16_t>(direction <= 4 ? direction : 8 - direction);
    // Type 1 is read as a FacedSprite and type 2 as a FacedSpriteWshadow, so the type number must
    // match the object's real class for these casts to hold.
    switch (sprite.GetSpriteType()) {
    case 1: {
        const auto& faced = static_cast<const FacedSprite&>(sprite);
        // The facing's frame table is checked first, before asking for a frame inside it.
        if ((half ? faced.facingHalfFrames[facing] : faced.facingFrames[facing]) == nullptr)
            return true;
        return (half ? faced.GetFacingHalfFrame(facing, frame) : faced.GetFacingFrame(facing, frame)) == nullptr;
    }
    case 2: {
        const auto& shadowed = static_cast<const FacedSpriteWshadow&>(sprite);
        if ((half ? shadowed.facingHalfFrames[facing] : shadowed.facingFrames[facing]) == nullptr)
            return true;
        return (half ? shadowed.GetFacingHalfFrame(facing, frame) : shadowed.GetFacingFrame(facing, frame)) == nullptr;
    }
    default:
        return (half ? sprite.GetHalfFrame(frame) : sprite.GetFrame(frame)) == nullptr;
    }
}
