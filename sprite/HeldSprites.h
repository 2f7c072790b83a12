#pragma once

#include <vector>

class Sprite;

// The sprites an owner of several holds, in the owner's order, empty entries
// left out. A group converts to it (SpriteGroup), so the layers above the
// sprites take a group's sprites without knowing the group classes.
struct HeldSprites {
    std::vector<Sprite*> sprites;
};
