#include "sprfile/SpriteFileIO.h"

// Placeholder bodies until the save and load procedures land.
bool SaveSpriteFile(const char*, uint32_t, SpriteFileBodyWriter, void*) { return false; }
bool SaveGroup(const char*, GoodSpriteGroup*) { return false; }
bool SaveGroup(const char*, UnitSpriteGroup*) { return false; }
bool SaveGroup(const char*, ProjectileSpriteGroup*) { return false; }
bool SaveGroup(const char*, EffectSpriteGroup*) { return false; }
bool SaveSingleSprite(const char*, Sprite*) { return false; }
bool LoadGroup(const char*, GoodSpriteGroup*, LoadDepth) { return false; }
bool LoadGroup(const char*, UnitSpriteGroup*, LoadDepth) { return false; }
bool LoadGroup(const char*, ProjectileSpriteGroup*) { return false; }
bool LoadGroup(const char*, EffectSpriteGroup*) { return false; }
bool LoadSingleSprite(const char*, Sprite**, Anim**) { return false; }
