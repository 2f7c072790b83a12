/*
 * Out-of-line members shared by every ActionSpriteGroup, compiled once here for the four
 * instantiations listed at the end.
 */
#include "group/ActionSpriteGroup.h"

#include "group/Anim.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

template <typename SpriteType, int Count>
ActionSpriteGroup<SpriteType, Count>::~ActionSpriteGroup() {
    // Sprites are deleted before animations, and each slot is nulled after its delete.
    for (SpriteType*& sprite : sprites) {
        delete sprite;
        sprite = nullptr;
    }
    for (Anim*& anim : anims) {
        delete anim;
        anim = nullptr;
    }
}

template <typename SpriteType, int Count>
uint16_t ActionSpriteGroup<SpriteType, Count>::GetNumFrames(int32_t index) const {
    const SpriteType* sprite = GetSprite(index);
    // An empty or out-of-range index gives 0 through GetSprite's null.
    return sprite != nullptr ? sprite->GetNumFrames() : 0;
}

template <typename SpriteType, int Count>
void ActionSpriteGroup<SpriteType, Count>::ExportAnim(FILE* stream, int32_t index) const {
    if (anims[index] != nullptr) {
        anims[index]->Export(stream);
    } else {
        // A temporary default record writes a block with 0 steps.
        Anim().Export(stream);
    }
}

// Each line matches an extern template in the header; a new group kind needs both.
template class ActionSpriteGroup<Sprite, 1>;             // good
template class ActionSpriteGroup<Sprite, 2>;             // effect
template class ActionSpriteGroup<Sprite, 5>;             // unit and city
template class ActionSpriteGroup<FacedSpriteWshadow, 1>;  // projectile
