#pragma once

#include <cstdio>

#include "group/Anim.h"
#include "script/Token.h"

// The end of every action's import: the group takes the imported sprite (in
// place of any it held), the progress line closes, and the ANIM block that
// follows the sprite block is read into the action's animation. As everywhere
// in the imports, a failed ANIM block is left for the next expectation to report.
template <typename SpriteType>
void StoreImportedAction(SpriteType*& spriteSlot, SpriteType* sprite, Anim*& animSlot, Token& token)
{
    delete spriteSlot;
    spriteSlot = sprite;
    std::printf("]\n");
    Anim* anim = new Anim();
    anim->Parse(token);
    delete animSlot;
    animSlot = anim;
}
