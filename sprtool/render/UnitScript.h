#pragma once

#include <string>

#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/render/BlenderRender.h"

// The description script of a rendered unit, commented with where each number
// came from, so that it can be edited and built again without rendering.
std::string RenderedUnitScript(const RenderedUnit& unit, const SpriteScript& script, const std::string& modelName);
