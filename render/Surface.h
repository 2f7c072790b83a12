#pragma once

#include <cstdint>

#include "image/DrawTarget.h"

// Set by the program that draws; framesmith never does. Every sprite draw copies
// it into the sprite's drawTarget first; left null, draws see an empty surface.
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
