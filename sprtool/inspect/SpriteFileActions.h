#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/DrawContext.h"
#include "script/Point.h"
#include "sprfile/AnySpriteFile.h"

// Sets the library's process-wide drawing state the way a program that shows
// sprites does: 5:6:5 colours, the blend tables, and 1:1 scales of 1.0 and 0.5.
// Called by LoadSpriteFile, before any frame is read.
void PrepareSpriteLibrary();

// The sprite file at path, whatever its kind. Throws CommandFailure naming the
// file and the reason when it cannot be opened, is not a sprite file, or is
// damaged; the library's messages on the way are not shown.
std::unique_ptr<AnySpriteFile> LoadSpriteFile(const std::string& path);

// Draws the current frame of an action's sprite with its hot point at (x, y),
// as the game does: the sprite's Draw, then, for a sprite that keeps its shadow
// apart, its DrawShadow at the same point (the projectile group's order).
void DrawActionFrame(const DrawContext& context, Sprite& sprite, uint16_t frame, int32_t x, int32_t y,
                     int32_t direction, double scale, uint16_t level, uint16_t flags);

// Stored facing and hot point shown for a direction 0-7 (faced sprites), or the
// sprite's single hot point.
POINT HotPointFor(const Sprite& sprite, int32_t direction);
// Whether the sprite has frames per facing (types 1 and 2).
bool IsFaced(const Sprite& sprite);
