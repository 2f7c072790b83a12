/*
 * Lists a group's non-null sprites by testing its class with dynamic_cast, one class after
 * another. The HeldSprites conversion hands that list on.
 */
#include "group/GroupSprites.h"

#include "group/CitySpriteGroup.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSpriteWshadow.h"

namespace {

template <typename T, std::size_t N>
void Append(std::vector<Sprite*>& sprites, T* const (&entries)[N])
{
    // Entries keep their array order, and null entries, which are actions without a sprite, are
    // skipped.
    for (T* sprite : entries)
        if (sprite != nullptr)
            sprites.push_back(sprite);
}

} // namespace

std::vector<Sprite*> GroupSprites(const SpriteGroup& group)
{
    // The class, not groupType: a program may construct a group with any type word.
    std::vector<Sprite*> sprites;
    // The first class the cast matches decides which sprites array is read. A group of none of
    // these classes gives an empty list.
    if (const auto* unit = dynamic_cast<const UnitSpriteGroup*>(&group))
        Append(sprites, unit->sprites);
    else if (const auto* projectile = dynamic_cast<const ProjectileSpriteGroup*>(&group))
        Append(sprites, projectile->sprites);
    else if (const auto* effect = dynamic_cast<const EffectSpriteGroup*>(&group))
        Append(sprites, effect->sprites);
    else if (const auto* good = dynamic_cast<const GoodSpriteGroup*>(&group))
        Append(sprites, good->sprites);
    else if (const auto* city = dynamic_cast<const CitySpriteGroup*>(&group))
        Append(sprites, city->sprites);
    return sprites;
}

SpriteGroup::operator HeldSprites() const { return HeldSprites{GroupSprites(*this)}; }
