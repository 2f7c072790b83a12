/*
 * Owns seven sprite entries, deletes them with the group, and draws whichever entry currentSprite
 * selects.
 */
#include "group/CitySpriteGroup.h"

#include "sprite/Sprite.h"

CitySpriteGroup::CitySpriteGroup(int32_t groupType)
    : SpriteGroup(groupType), reserved1(0), reserved2(0), sprites{}, currentSprite(0)
{
}

CitySpriteGroup::~CitySpriteGroup()
{
    for (Sprite* sprite : sprites) {
        delete sprite;
    }
}

// Entries are filled by the programs that draw cities.
Sprite* CitySpriteGroup::SpriteShowing() const
{
    // Any choice outside 0 to 6, such as -1 or 7, gives null.
    return currentSprite >= 0 && currentSprite < kSpriteCount ? sprites[currentSprite] : nullptr;
}

void CitySpriteGroup::Draw(int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
                           uint16_t flags)
{
    // A null entry draws nothing.
    if (Sprite* sprite = SpriteShowing()) {
        sprite->Draw(x, y, facing, scale, level, colour, flags);
    }
}
