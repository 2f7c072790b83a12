#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Anim;
class Sprite;
class SpriteGroup;

// One action's entries in a group, either of them null when absent.
struct ActionEntry {
    const Sprite* sprite;
    const Anim* anim;
};

// What framesmith's option letter stands for: the group class behind it, the
// names its files take and how its group is made, imported and saved. Every
// program that maps a letter to a group goes through this table, so that a
// kind is described in one place.
struct GroupKind {
    char letter;       // u, c, g, p or x: framesmith's option is "-" and the letter
    const char* name;  // "unit", "city", ...
    int32_t groupType; // the group's type (SpriteGroup::groupType)
    int idDigits;      // the width a sprite number is padded to in file names
    uint32_t fileKind; // the kind word of its .spr file; cities share the unit file's
    // An empty group of the kind.
    std::unique_ptr<SpriteGroup> (*make)();
    // Imports sprite `id` into a group `make` gave, from `folder`, or from the
    // current directory under the names framesmith prints when it is null, as
    // framesmith imports: 1, 0, or -1 for a script of another kind, throwing
    // ConversionError when it stops (the groups' Import without a folder, from
    // any folder).
    int (*import)(SpriteGroup& group, uint16_t id, const char* folder);
    // The group's Save and LoadFull.
    bool (*save)(SpriteGroup& group, const char* path);
    bool (*loadFull)(SpriteGroup& group, const char* path);
    // Every action entry of the group, empty ones included, in entry order.
    std::vector<ActionEntry> (*actions)(const SpriteGroup& group);
};

// The five kinds: unit, city, good, projectile, effect.
extern const GroupKind kGroupKinds[5];

// The kind of an option letter, or null for a letter that names none.
const GroupKind* FindGroupKind(char letter);

// "gu03": what the script, the .spr file and every frame file of sprite `id`
// start with. The second form writes it and `ending` ("gu03.txt") into `out`
// without allocating, for a program reporting that memory ran out.
std::string GroupKindBaseName(const GroupKind& kind, int id);
void FormatGroupFileName(const GroupKind& kind, int id, const char* ending, char* out, std::size_t size);
