#include "group/EffectSpriteGroup.h"

EffectSpriteGroup::EffectSpriteGroup(int32_t groupType) : SpriteGroup(groupType), value1(0), value2(0), sprites{}, anims{} {}
EffectSpriteGroup::~EffectSpriteGroup() = default;
int EffectSpriteGroup::Import(uint16_t) { return 0; }
void EffectSpriteGroup::Save(const char*) {}
int EffectSpriteGroup::LoadFull(const char*) { return 0; }
void EffectSpriteGroup::Export(const char*) {}
Sprite* EffectSpriteGroup::GetSprite(int32_t) const { return nullptr; }
void EffectSpriteGroup::SetSprite(int32_t, Sprite*) {}
Anim* EffectSpriteGroup::GetAnim(int32_t) const { return nullptr; }
void EffectSpriteGroup::SetAnim(int32_t, Anim*) {}
uint16_t EffectSpriteGroup::GetNumFrames(int32_t) const { return 0; }
POINT EffectSpriteGroup::GetHotPoint() const { return POINT{0, 0}; }
void EffectSpriteGroup::Draw(int32_t, uint16_t, int32_t, int32_t, int32_t, int32_t, int32_t, double, int16_t, uint16_t,
                             uint16_t) {}
