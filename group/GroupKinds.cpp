#include "group/GroupKinds.h"

#include <cstdio>
#include <iterator>

#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

// framesmith's import from any folder: 1, 0, -1 for a script of another
// kind, ConversionError thrown when it stops. The groups' public folder
// overloads fold these into a Result; check reports each case as framesmith
// would, so the table reaches the import itself.
struct GroupKindImport {
    // A unit group imports as the kind it is told, which makes a city of it.
    static int Run(UnitSpriteGroup& group, uint16_t id, const char* folder)
    {
        return group.ImportFromFolder(id, group.GetGroupType(), folder);
    }
    template <typename Group>
    static int Run(Group& group, uint16_t id, const char* folder)
    {
        return group.ImportFromFolder(id, folder);
    }
};

namespace {

template <typename Group, int32_t GroupType>
struct KindCalls {
    static std::unique_ptr<SpriteGroup> Make() { return std::make_unique<Group>(GroupType); }
    static int Import(SpriteGroup& group, uint16_t id, const char* folder)
    {
        return GroupKindImport::Run(static_cast<Group&>(group), id, folder != nullptr ? folder : ".");
    }
    static bool Save(SpriteGroup& group, const char* path) { return static_cast<Group&>(group).Save(path); }
    static bool LoadFull(SpriteGroup& group, const char* path) { return static_cast<Group&>(group).LoadFull(path); }
    static std::vector<ActionEntry> Actions(const SpriteGroup& group)
    {
        const Group& typed = static_cast<const Group&>(group);
        std::vector<ActionEntry> actions;
        for (std::size_t i = 0; i < std::size(typed.sprites); ++i)
            actions.push_back({typed.sprites[i], typed.anims[i]});
        return actions;
    }
};

template <typename Group, int32_t GroupType>
constexpr GroupKind Kind(char letter, const char* name, int idDigits, uint32_t fileKind)
{
    using Calls = KindCalls<Group, GroupType>;
    return {letter,      name,          GroupType,   idDigits,        fileKind,
            Calls::Make, Calls::Import, Calls::Save, Calls::LoadFull, Calls::Actions};
}

} // namespace

// The file kind words are those the .spr header carries (sprfile/SpriteFile.h,
// which this layer cannot include; tests/group holds them equal).
const GroupKind kGroupKinds[5] = {
    Kind<UnitSpriteGroup, UnitSpriteGroup::kUnitKind>('u', "unit", 2, 4),
    Kind<UnitSpriteGroup, UnitSpriteGroup::kCityKind>('c', "city", 3, 4),
    Kind<GoodSpriteGroup, 5>('g', "good", 2, 7),
    Kind<ProjectileSpriteGroup, 2>('p', "projectile", 2, 5),
    Kind<EffectSpriteGroup, 3>('x', "effect", 2, 6),
};

const GroupKind* FindGroupKind(char letter)
{
    for (const GroupKind& kind : kGroupKinds) {
        if (kind.letter == letter)
            return &kind;
    }
    return nullptr;
}

void FormatGroupFileName(const GroupKind& kind, int id, const char* ending, char* out, std::size_t size)
{
    std::snprintf(out, size, "g%c%0*d%s", kind.letter, kind.idDigits, id, ending);
}

std::string GroupKindBaseName(const GroupKind& kind, int id)
{
    char name[32];
    FormatGroupFileName(kind, id, "", name, sizeof name);
    return name;
}
