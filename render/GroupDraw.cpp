/*
 * Draws a sprite group into a DrawContext by forwarding to the per-sprite draw functions. Each
 * overload asks the group's SpriteShowing for a sprite and does nothing when it gets none.
 * Otherwise it passes position, facing, scale, level, colour and flags on unchanged. Where a
 * directional argument is present, any nonzero value picks the Directional draws instead. Effect
 * groups' second point and the projectile's spare integer are accepted but not used.
 */
#include "render/GroupDraw.h"

#include "group/CitySpriteGroup.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

void DrawGroup(const DrawContext& context, UnitSpriteGroup& group, int32_t action, uint16_t frame, int32_t x, int32_t y,
               int32_t facing, double scale, int16_t level, uint16_t colour, uint16_t flags, int32_t forceMove,
               int32_t directional)
{
    // forceMove reaches only SpriteShowing, where it can change which sprite is chosen.
    const Sprite* sprite = group.SpriteShowing(action, frame, forceMove);
    if (sprite == nullptr)
        return;
    if (directional == 0)
        DrawSprite(context, *sprite, x, y, facing, scale, level, colour, flags);
    else
        DirectionalDrawSprite(context, *sprite, x, y, facing, scale, level, colour, flags);
}

int HitTestGroup(const DrawContext& context, UnitSpriteGroup& group, int32_t px, int32_t py, int32_t action,
                 uint16_t frame, int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
                 uint16_t flags, int32_t forceMove)
{
    const Sprite* sprite = group.SpriteShowing(action, frame, forceMove);
    // No sprite showing counts as a miss, 0, the same value HitTestSprite gives for a miss.
    return sprite != nullptr ? HitTestSprite(context, *sprite, px, py, x, y, facing, scale, level, colour, flags) : 0;
}

void DrawGroup(const DrawContext& context, GoodSpriteGroup& group, int32_t action, uint16_t frame, int32_t x, int32_t y,
               int32_t direction, double scale, int16_t level, uint16_t color, uint16_t flags)
{
    if (const Sprite* sprite = group.SpriteShowing(action, frame))
        DrawSprite(context, *sprite, x, y, direction, scale, level, color, flags);
}

void DrawGroup(const DrawContext& context, ProjectileSpriteGroup& group, int32_t action, uint16_t frame, int32_t x1,
               int32_t y1, int32_t x2, int32_t y2, int32_t direction, double scale, int16_t level, uint16_t color,
               uint16_t flags, int32_t, int32_t directional)
{
    // This group's SpriteShowing yields a FacedSpriteWshadow, whose shadow the shadow draws below
    // need besides the image.
    const FacedSpriteWshadow* sprite = group.SpriteShowing(action, frame);
    if (sprite == nullptr)
        return;
    // In both branches the shadow is drawn after the image, so where the two overlap, the shadow's
    // pixels land on top.
    if (directional == 0) {
        DrawSprite(context, *sprite, x1, y1, direction, scale, level, color, flags);
        DrawSpriteShadow(context, *sprite, x2, y2, direction, scale, level, color, flags);
    } else {
        DirectionalDrawSprite(context, *sprite, x1, y1, direction, scale, level, color, flags);
        DirectionalDrawSpriteShadow(context, *sprite, x2, y2, direction, scale, level, color, flags);
    }
}

// The two unnamed ints stand in the place of x2 and y2 so the parameter list matches the group's
// own draw.
void DrawGroup(const DrawContext& context, EffectSpriteGroup& group, int32_t index, uint16_t frame, int32_t x,
               int32_t y, int32_t, int32_t, int32_t direction, double scale, int16_t level, uint16_t color,
               uint16_t flags)
{
    if (const Sprite* sprite = group.SpriteShowing(index, frame))
        DrawSprite(context, *sprite, x, y, direction, scale, level, color, flags);
}

// A city group's sprite is chosen without any action or frame argument.
void DrawGroup(const DrawContext& context, CitySpriteGroup& group, int32_t x, int32_t y, int32_t facing, double scale,
               int16_t level, uint16_t colour, uint16_t flags)
{
    if (const Sprite* sprite = group.SpriteShowing())
        DrawSprite(context, *sprite, x, y, facing, scale, level, colour, flags);
}
