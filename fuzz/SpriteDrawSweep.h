#pragma once

#include <string>

class Sprite;
class GuardedSurface;

// Draws the sprite's first and last frames (and one past them) through every
// draw and hit-test operation its class has, at 1:1, half and an odd scale,
// in all eight directions, without flags, with each flag alone and with all of
// them, at corners inside, across and beyond the surface's edges. Returns ""
// or what went wrong (a guard pixel of the surface changed).
std::string DrawSpriteEveryWay(Sprite& sprite, GuardedSurface& surface, const char* what);
