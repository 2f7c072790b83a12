#include "group/GoodSpriteGroup.h"

GoodSpriteGroup::GoodSpriteGroup(int32_t groupType)
    : SpriteGroup(groupType), value1(0), value2(0), sprites{}, anims{}, value3(0) {}
GoodSpriteGroup::~GoodSpriteGroup() = default;
int GoodSpriteGroup::Import(uint16_t) { return 0; }
void GoodSpriteGroup::Save(const char*) {}
int GoodSpriteGroup::LoadBasic(const char*) { return 0; }
int GoodSpriteGroup::LoadFull(const char*) { return 0; }
void GoodSpriteGroup::Export(const char*) {}
Sprite* GoodSpriteGroup::GetSprite(int32_t) const { return nullptr; }
void GoodSpriteGroup::SetSprite(int32_t, Sprite*) {}
Anim* GoodSpriteGroup::GetAnim(int32_t) const { return nullptr; }
void GoodSpriteGroup::SetAnim(int32_t, Anim*) {}
POINT GoodSpriteGroup::GetHotPoint(int32_t) const { return POINT{0, 0}; }
uint16_t GoodSpriteGroup::GetNumFrames(int32_t) const { return 0; }
void GoodSpriteGroup::Draw(int32_t, uint16_t, int32_t, int32_t, int32_t, double, int16_t, uint16_t, uint16_t) {}
