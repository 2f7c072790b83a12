/*
 * Sprite and group Save and Load members, each forwarding this to SaveSingleSprite, SaveGroup or
 * LoadGroup. Good and unit groups have a basic and a full load; effect and projectile groups have
 * only a full one.
 */
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/Sprite.h"

// The sprite's and groups' own Save and Load calls, defined here so that the
// sprites and groups need not know the file layer.

bool Sprite::Save(const char* path) { return SaveSingleSprite(path, this); }

bool EffectSpriteGroup::Save(const char* path) { return SaveGroup(path, this); }

bool EffectSpriteGroup::LoadFull(const char* path) { return LoadGroup(path, this); }

bool GoodSpriteGroup::Save(const char* path) { return SaveGroup(path, this); }

// Through LoadWith, a successful basic load sets load kind 0 and a full load sets 1; a failed load
// leaves the kind as it was.
bool GoodSpriteGroup::LoadBasic(const char* path) { return LoadGroup(path, this, LoadDepth::Basic); }

bool GoodSpriteGroup::LoadFull(const char* path) { return LoadGroup(path, this, LoadDepth::Full); }

bool ProjectileSpriteGroup::Save(const char* path) { return SaveGroup(path, this); }

bool ProjectileSpriteGroup::LoadFull(const char* path) { return LoadGroup(path, this); }

bool UnitSpriteGroup::Save(const char* path) { return SaveGroup(path, this); }

bool UnitSpriteGroup::LoadBasic(const char* path) { return LoadGroup(path, this, LoadDepth::Basic); }

bool UnitSpriteGroup::LoadFull(const char* path) { return LoadGroup(path, this, LoadDepth::Full); }
