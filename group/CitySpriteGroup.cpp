#include "group/CitySpriteGroup.h"

CitySpriteGroup::CitySpriteGroup(int32_t groupType)
    : SpriteGroup(groupType), value1(0), value2(0), sprites{}, currentSprite(0) {}
CitySpriteGroup::~CitySpriteGroup() = default;
void CitySpriteGroup::Draw(int32_t, int32_t, int32_t, double, int16_t, uint16_t, uint16_t) {}
