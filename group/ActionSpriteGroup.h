#pragma once

#include <cstdint>
#include <cstdio>

#include "group/SpriteGroup.h"

class Anim;

// The part every group with one sprite and one Anim per action shares (the
// effect's effect and flash count as its actions): two reserved words, the
// two arrays, in this order, and their accessors. The group owns what the
// arrays point at and destroys it with itself, sprites first. An index
// outside the arrays reads as null (0 frames) and stores nothing.
template <typename SpriteType, int Count>
class ActionSpriteGroup : public SpriteGroup {
public:
    ~ActionSpriteGroup() override;

    SpriteType* GetSprite(int32_t index) const { return EntryOrNull(sprites, index); }
    void SetSprite(int32_t index, SpriteType* sprite) { StoreEntry(sprites, index, sprite); }
    Anim* GetAnim(int32_t index) const { return EntryOrNull(anims, index); }
    void SetAnim(int32_t index, Anim* anim) { StoreEntry(anims, index, anim); }
    uint16_t GetNumFrames(int32_t index) const;

    int32_t GetReserved1() const { return reserved1; }
    int32_t GetReserved2() const { return reserved2; }

    // Reserved words of the group's layout: 0, never set by the library and
    // never stored in a file, kept so the fields after them stay in place.
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    SpriteType* sprites[Count] = {};
    Anim* anims[Count] = {};

protected:
    explicit ActionSpriteGroup(int32_t groupType) : SpriteGroup(groupType) {}

    // The ANIM block of an action's exported script. A group filled by hand
    // may lack the animation; an empty block keeps the script readable.
    void ExportAnim(FILE* stream, int32_t index) const;
};

// Made once, in ActionSpriteGroup.cpp, for the groups that exist.
class Sprite;
class FacedSpriteWshadow;
extern template class ActionSpriteGroup<Sprite, 1>;
extern template class ActionSpriteGroup<Sprite, 2>;
extern template class ActionSpriteGroup<Sprite, 5>;
extern template class ActionSpriteGroup<FacedSpriteWshadow, 1>;
