#pragma once

#include <cstdint>

class Sprite;
class Anim;
class SpriteFile;
class GoodSpriteGroup;
class UnitSpriteGroup;
class ProjectileSpriteGroup;
class EffectSpriteGroup;

// The one save procedure: writes the header with fileKind and the body that
// writeBody produces. The file is written beside `path` under a temporary name
// and moved into place only when everything was written and closed, so a
// failed save never replaces an existing file. Neither name is ever written
// through a link: a link at `path` is replaced like a file, and one that leads
// to a device or a folder counts as a file that cannot be created. A file that
// cannot be created is printed and thrown as ConversionError (CannotOpenFile),
// leaving nothing behind. Returns true on success, false after a message when writing failed.
using SpriteFileBodyWriter = int (*)(SpriteFile& file, void* object);
bool SaveSpriteFile(const char* path, uint32_t fileKind, SpriteFileBodyWriter writeBody, void* object);

// Save of each group kind and of a single sprite (with an empty animation).
bool SaveGroup(const char* path, GoodSpriteGroup* group);
bool SaveGroup(const char* path, UnitSpriteGroup* group);
bool SaveGroup(const char* path, ProjectileSpriteGroup* group);
bool SaveGroup(const char* path, EffectSpriteGroup* group);
bool SaveSingleSprite(const char* path, Sprite* sprite);

// The load procedure behind LoadBasic and LoadFull. On success sets loadKind
// (0 basic, 1 full) and returns true. A file that cannot be opened ("Could not
// open '<path>'"), a header that fails its check, or a body that does not hold
// together (with the label "SpriteFile") is reported and leaves the group as it
// was, loadKind included.
enum class LoadDepth { Basic, Full };
bool LoadGroup(const char* path, GoodSpriteGroup* group, LoadDepth depth);
bool LoadGroup(const char* path, UnitSpriteGroup* group, LoadDepth depth);
bool LoadGroup(const char* path, ProjectileSpriteGroup* group); // full only
bool LoadGroup(const char* path, EffectSpriteGroup* group);     // full only

// Loads a single sprite file. On success *sprite and *anim receive new objects
// owned by the caller; otherwise they are left as they were.
bool LoadSingleSprite(const char* path, Sprite** sprite, Anim** anim);
