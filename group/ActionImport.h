#pragma once

#include <cstdio>
#include <memory>

#include "group/Anim.h"
#include "script/Token.h"

// The end of every action's import: the group takes the imported sprite (in
// place of any it held), the progress line closes, and the ANIM block that
// follows the sprite block is read into the action's animation. As everywhere
// in the imports, a failed ANIM block is left for the next expectation to report.
// A ConversionError from the reading leaves the group holding the sprite and
// no half-read animation.
template <typename SpriteType>
void StoreImportedAction(SpriteType*& spriteSlot, std::unique_ptr<SpriteType> sprite, Anim*& animSlot, Token& token)
{
    delete spriteSlot;
    spriteSlot = sprite.release();
    std::printf("]\n");
    auto anim = std::make_unique<Anim>();
    anim->Parse(token);
    delete animSlot;
    animSlot = anim.release();
}
