/*
 * Holds the shared current surface and scales, and copies that surface into targets.
 */
#include "render/Surface.h"

SurfaceRecord* currentSurface = nullptr;

namespace {
// Gives displayScales a valid default until another is set.
DisplayScales defaultScales;
}

DisplayScales* displayScales = &defaultScales;

void RefreshDrawTarget(SurfaceRecord& target)
{
    target = currentSurface != nullptr ? *currentSurface : SurfaceRecord{};
}
