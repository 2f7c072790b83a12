#pragma once

#include <cstdint>

#include "group/SpriteGroup.h"

class Sprite;

// A group of seven plain sprite entries drawn through the virtual Draw.
// Programs outside framesmith fill the entries and choose currentSprite.
class CitySpriteGroup : public SpriteGroup {
public:
    static constexpr int kSpriteCount = 7;

    explicit CitySpriteGroup(int32_t groupType);
    ~CitySpriteGroup() override;

    void Draw(int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
              uint16_t flags) override;
    // The entry Draw draws; null for an empty or out-of-range choice.
    Sprite* SpriteShowing() const;

    int32_t GetReserved1() const { return reserved1; }
    int32_t GetReserved2() const { return reserved2; }

    // Reserved words, as in ActionSpriteGroup: 0, never set or stored.
    int32_t reserved1;
    int32_t reserved2;
    Sprite* sprites[kSpriteCount];
    int32_t currentSprite;
};
