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

void CitySpriteGroup::Draw(int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
                           uint16_t flags)
{
    // Entries are filled by the programs that draw cities; an empty or
    // out-of-range choice draws nothing.
    if (currentSprite < 0 || currentSprite >= kSpriteCount || sprites[currentSprite] == nullptr) {
        return;
    }
    sprites[currentSprite]->Draw(x, y, facing, scale, level, colour, flags);
}
