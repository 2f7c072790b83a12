#pragma once

#include <cstdio>
#include <memory>

#include "common/Messages.h"
#include "group/Anim.h"
#include "script/Token.h"

// Every action of an import reads its sprite block and the ANIM block after it
// before any frame is loaded, so a broken script stops the import at its first
// error, with the tokenizer's message and nothing after it.

// The ANIM block of an action; nullptr after the tokenizer's message when it is broken.
inline std::unique_ptr<Anim> ParseActionAnim(Token& token)
{
    auto anim = std::make_unique<Anim>();
    if (!anim->Parse(token))
        return nullptr;
    return anim;
}

// The end of every action's import: the group takes the imported sprite and
// its animation (in place of any it held), and the progress line closes.
template <typename SpriteType>
void StoreImportedAction(SpriteType*& spriteSlot, std::unique_ptr<SpriteType> sprite, Anim*& animSlot,
                         std::unique_ptr<Anim> anim)
{
    delete spriteSlot;
    spriteSlot = sprite.release();
    delete animSlot;
    animSlot = anim.release();
    EmitMessage(MessageStream::Out, "]\n");
}

// One action of an import, in the order every kind keeps: the sprite block,
// its ANIM block, then the progress label and `importFrames(sprite)`, which
// names and loads the frames and returns the sprite's Import result. Returns
// 1 once the group holds the action; 0 as soon as a step fails, the group's
// entries untouched.
template <typename SpriteType, typename SlotType, typename ImportFrames>
int ImportAction(Token& token, const char* label, SlotType*& spriteSlot, Anim*& animSlot, ImportFrames importFrames)
{
    auto sprite = std::make_unique<SpriteType>();
    if (!sprite->Parse(token))
        return 0;
    std::unique_ptr<Anim> anim = ParseActionAnim(token);
    if (anim == nullptr)
        return 0;
    EmitMessage(MessageStream::Out, label);
    if (!importFrames(*sprite))
        return 0;
    StoreImportedAction(spriteSlot, std::unique_ptr<SlotType>(std::move(sprite)), animSlot, std::move(anim));
    return 1;
}
