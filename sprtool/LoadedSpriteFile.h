#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/Point.h"

class Sprite;
class Anim;
class SpriteGroup;
class UnitSpriteGroup;
class ProjectileSpriteGroup;
class EffectSpriteGroup;
class GoodSpriteGroup;

// One action slot of a group (Move, Attack, ... / Effect, Flash / Idle),
// whether or not the file holds a sprite for it.
struct GroupAction {
    std::string name;
    int index = 0;
    Sprite* sprite = nullptr;  // null when the file has none for this action
    Anim* anim = nullptr;
};

// Sets the library's process-wide drawing state the way a program that shows
// sprites does: 5:6:5 colours, the blend tables, and 1:1 scales of 1.0 and 0.5.
// Called by Load, before any frame is read.
void PrepareSpriteLibrary();

// A .spr file loaded into the group class its header's fileKind names, so any
// sprite file works whatever it is called.
class LoadedSpriteFile {
public:
    // Throws CommandFailure naming the file and the reason when it cannot be
    // opened, is not a sprite file, or is damaged.
    static std::unique_ptr<LoadedSpriteFile> Load(const std::string& path);
    ~LoadedSpriteFile();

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

    // Writes the group's description script to path through its Export; false
    // for a single sprite file, which has no script of its own.
    bool Export(const char* path) const;
    // Writes the group to path with the library's writer; false for a single
    // sprite file or when the writer fails.
    bool Save(const char* path) const;

private:
    LoadedSpriteFile() = default;
    void LoadBody();

    std::string path_;
    uint32_t fileKind_ = 0;
    uint32_t version_ = 0;
    uint64_t fileBytes_ = 0;
    std::unique_ptr<SpriteGroup> group_;
    std::unique_ptr<Sprite> singleSprite_;
    std::unique_ptr<Anim> singleAnim_;
    std::vector<GroupAction> actions_;
};

// Draws the current frame of an action's sprite with its hot point at (x, y),
// as the game does: the sprite's Draw, then, for a sprite that keeps its shadow
// apart, its DrawShadow at the same point (the projectile group's order).
void DrawActionFrame(Sprite& sprite, uint16_t frame, int32_t x, int32_t y, int32_t direction, double scale,
                     uint16_t level, uint16_t flags);

// Stored facing and hot point shown for a direction 0-7 (faced sprites), or the
// sprite's single hot point.
POINT HotPointFor(const Sprite& sprite, int32_t direction);
// Whether the sprite has frames per facing (types 1 and 2).
bool IsFaced(const Sprite& sprite);
