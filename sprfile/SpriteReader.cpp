#include "sprfile/SpriteFile.h"

// Placeholder bodies until the readers land.
int SpriteFile::ReadSpriteRecord(Sprite**) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadSpriteRecordFirstFrame(Sprite**) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadFacedSpriteWshadowRecord(FacedSpriteWshadow**) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadSprite(Sprite*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadFacedSprite(FacedSprite*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadFacedSpriteWshadow(FacedSpriteWshadow*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadSpriteFirstFrame(Sprite*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadFacedSpriteFirstFrame(FacedSprite*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::SkipSpriteRecord() { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadAnim(Anim*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadAnimFirstFrame(Anim*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::SkipAnim() { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadGoodGroupBasic(GoodSpriteGroup*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadGoodGroupFull(GoodSpriteGroup*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadUnitGroupBasic(UnitSpriteGroup*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadUnitGroupFull(UnitSpriteGroup*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadProjectileGroup(ProjectileSpriteGroup*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadEffectGroup(EffectSpriteGroup*) { return SPRITEFILE_DAMAGED; }
int SpriteFile::ReadSingleSprite(Sprite**, Anim**) { return SPRITEFILE_DAMAGED; }
