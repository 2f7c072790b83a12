#pragma once

#include <string>

#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/render/BlenderRender.h"

// The description script of a rendered unit, good or effect, commented with
// where each number came from, so that it can be edited and built again
// without rendering.
std::string RenderedSpriteScript(const RenderedSprite& sprite, const SpriteScript& script,
                                 const std::string& modelName);
