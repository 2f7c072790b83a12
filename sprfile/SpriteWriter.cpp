#include "sprfile/SpriteFile.h"

// Placeholder bodies until the record writers land.
int SpriteFile::WriteSprite(Sprite*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteAnim(Anim*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteSpriteAndAnim(Sprite*, Anim*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteGoodGroup(GoodSpriteGroup*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteEffectGroup(EffectSpriteGroup*) { return SPRITEFILE_SHORT_WRITE; }
