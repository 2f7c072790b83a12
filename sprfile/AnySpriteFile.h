#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Result.h"

class Sprite;
class Anim;
class SpriteGroup;
class UnitSpriteGroup;
class ProjectileSpriteGroup;
class EffectSpriteGroup;
class GoodSpriteGroup;

// One action slot of a group (Move, Attack, ... / Effect, Flash / Idle), or
// the one sprite of a single sprite file, whether or not the file holds a
// sprite for it.
struct GroupAction {
    std::string name;
    int index = 0;
    Sprite* sprite = nullptr; // null when the file has none for this action
    Anim* anim = nullptr;
};

// A .spr file loaded into the group class its header's fileKind names, so any
// sprite file can be read without knowing beforehand what it holds. It owns
// the group (or the single sprite) and everything in it.
//
// Call it after the program's process-wide setup (pixel format and
// InitPixelTables), like any load of frames.
class AnySpriteFile {
public:
    // The loaded file, or the reason it is not: the file cannot be opened (the
    // system's text), is not a sprite file, is truncated, of another version,
    // of an unknown kind, or damaged ("damaged: " and the loader's last
    // message). The loaders' messages go where the library's texts go, as
    // they would from the group's own load, once the load is over.
    static Result<std::unique_ptr<AnySpriteFile>> Load(const std::string& path);
    ~AnySpriteFile();

    AnySpriteFile(const AnySpriteFile&) = delete;
    AnySpriteFile& operator=(const AnySpriteFile&) = delete;

    const std::string& Path() const { return path_; }
    uint32_t FileKind() const { return fileKind_; }
    // "unit" (units and cities share one layout), "projectile", "effect", "good" or "single sprite".
    const char* KindName() const;
    uint16_t VersionMajor() const { return static_cast<uint16_t>(version_ >> 16); }
    uint16_t VersionMinor() const { return static_cast<uint16_t>(version_ & 0xFFFF); }
    uint64_t FileBytes() const { return fileBytes_; }

    // Every action slot of the kind, in file order.
    const std::vector<GroupAction>& Actions() const { return actions_; }
    // The action called name (any case), or null.
    const GroupAction* FindAction(const std::string& name) const;

    // The group behind the file, for the kinds that have one (else null).
    UnitSpriteGroup* Unit() const;
    ProjectileSpriteGroup* Projectile() const;
    EffectSpriteGroup* Effect() const;
    GoodSpriteGroup* Good() const;

    // Writes the group's description script to path through its Export;
    // fails for a single sprite file, which has no script of its own.
    Result<void> Export(const char* path) const;
    // Writes the group to path with the library's writer; fails for a single
    // sprite file, or when the writer fails (after its message).
    Result<void> Save(const char* path) const;

private:
    AnySpriteFile() = default;
    Result<void> LoadBody();

    std::string path_;
    uint32_t fileKind_ = 0;
    uint32_t version_ = 0;
    uint64_t fileBytes_ = 0;
    std::unique_ptr<SpriteGroup> group_;
    std::unique_ptr<Sprite> singleSprite_;
    std::unique_ptr<Anim> singleAnim_;
    std::vector<GroupAction> actions_;
};
