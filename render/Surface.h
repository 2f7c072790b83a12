#pragma once

#include <cstdint>

#include "image/DrawTarget.h"

// Set by the program that draws through the sprites' virtual calls; framesmith
// never does. Each of those draws copies it into the sprite's drawTarget first;
// left null, they see an empty surface. Draws given a DrawContext
// (render/DrawContext.h) do not read it.
extern SurfaceRecord* currentSurface;

// The scales at which the stored full-size and half-size frames are drawn 1:1.
struct DisplayScales {
    double fullSizeScale = 1.0;
    double halfSizeScale = 0.5;
};

// Set by the program that draws; until then (or when set to null) draws use 1.0 and 0.5.
extern DisplayScales* displayScales;

// Copies *currentSurface into target, or zeros when no surface is set.
void RefreshDrawTarget(SurfaceRecord& target);
