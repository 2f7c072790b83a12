#include "sprfile/SpriteFile.h"

// Placeholder bodies until the faced record writers land.
int SpriteFile::WriteFacedSprite(FacedSprite*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteFacedSpriteWshadow(FacedSpriteWshadow*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteFacedSpriteAndAnim(FacedSprite*, Anim*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteFacedSpriteWshadowAndAnim(FacedSpriteWshadow*, Anim*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteUnitGroup(UnitSpriteGroup*) { return SPRITEFILE_SHORT_WRITE; }
int SpriteFile::WriteProjectileGroup(ProjectileSpriteGroup*) { return SPRITEFILE_SHORT_WRITE; }
