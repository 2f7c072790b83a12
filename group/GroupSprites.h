#pragma once

#include <vector>

class Sprite;
class SpriteGroup;

// The sprites a group holds, in the order of its entries, empty entries left
// out: a unit's actions, a projectile's, an effect's effect and flash, a good's
// idle, a city's seven sprites. None for a group of another class.
std::vector<Sprite*> GroupSprites(const SpriteGroup& group);
