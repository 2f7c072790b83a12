#pragma once

#include <cstdint>

#include "render/DrawContext.h"

class UnitSpriteGroup;
class GoodSpriteGroup;
class ProjectileSpriteGroup;
class EffectSpriteGroup;
class CitySpriteGroup;

// The groups' draws into a context's target, with the parameters of the
// groups' own Draw and HitTest, which draw into currentSurface through the
// sprites' virtual calls. Both choose the sprite and set its current frame
// the same way (the groups' SpriteShowing), so the results are the same.
// Setting the frame changes the group: threads may draw different groups at
// once, not one group.
void DrawGroup(const DrawContext& context, UnitSpriteGroup& group, int32_t action, uint16_t frame, int32_t x, int32_t y,
               int32_t facing, double scale, int16_t level, uint16_t colour, uint16_t flags, int32_t forceMove,
               int32_t directional);
// Against context's surface size, where the group's HitTest tests against the
// surface of the sprite's last draw.
int HitTestGroup(const DrawContext& context, UnitSpriteGroup& group, int32_t px, int32_t py, int32_t action,
                 uint16_t frame, int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
                 uint16_t flags, int32_t forceMove);
void DrawGroup(const DrawContext& context, GoodSpriteGroup& group, int32_t action, uint16_t frame, int32_t x, int32_t y,
               int32_t direction, double scale, int16_t level, uint16_t color, uint16_t flags);
// The image at (x1, y1), then its shadow at (x2, y2).
void DrawGroup(const DrawContext& context, ProjectileSpriteGroup& group, int32_t action, uint16_t frame, int32_t x1,
               int32_t y1, int32_t x2, int32_t y2, int32_t direction, double scale, int16_t level, uint16_t color,
               uint16_t flags, int32_t unused, int32_t directional);
void DrawGroup(const DrawContext& context, EffectSpriteGroup& group, int32_t index, uint16_t frame, int32_t x,
               int32_t y, int32_t x2, int32_t y2, int32_t direction, double scale, int16_t level, uint16_t color,
               uint16_t flags);
void DrawGroup(const DrawContext& context, CitySpriteGroup& group, int32_t x, int32_t y, int32_t facing, double scale,
               int16_t level, uint16_t colour, uint16_t flags);
