#include "group/UnitSpriteGroup.h"

UnitSpriteGroup::UnitSpriteGroup(int32_t groupType)
    : SpriteGroup(groupType), value1(0), value2(0), sprites{}, anims{}, firePointCount(0), firePoints{},
      workFirePointCount(0), workFirePoints{}, moveOffsets{}, shieldPoints{}, isDeath(0), attackIsDirectional(0) {}
UnitSpriteGroup::~UnitSpriteGroup() = default;
void UnitSpriteGroup::DestroySprites() {}
void UnitSpriteGroup::DestroyExtraAnims() {}
int UnitSpriteGroup::Import(uint16_t, int32_t) { return 0; }
bool UnitSpriteGroup::Save(const char*) { return false; }
bool UnitSpriteGroup::LoadBasic(const char*) { return false; }
bool UnitSpriteGroup::LoadFull(const char*) { return false; }
void UnitSpriteGroup::Export(const char*) {}
Sprite* UnitSpriteGroup::GetSprite(int32_t) const { return nullptr; }
void UnitSpriteGroup::SetSprite(int32_t, Sprite*) {}
Anim* UnitSpriteGroup::GetAnim(int32_t) const { return nullptr; }
void UnitSpriteGroup::SetAnim(int32_t, Anim*) {}
uint16_t UnitSpriteGroup::GetNumFrames(int32_t) const { return 0; }
POINT UnitSpriteGroup::GetHotPoint(int32_t, int32_t) const { return POINT{0, 0}; }
POINT* UnitSpriteGroup::GetFirePoints(uint16_t) { return nullptr; }
POINT* UnitSpriteGroup::GetWorkFirePoints(uint16_t) { return nullptr; }
POINT* UnitSpriteGroup::GetShieldPoints(int32_t) { return nullptr; }
void UnitSpriteGroup::Draw(int32_t, uint16_t, int32_t, int32_t, int32_t, double, int16_t, uint16_t, uint16_t, int32_t,
                           int32_t) {}
int UnitSpriteGroup::HitTest(int32_t, int32_t, int32_t, uint16_t, int32_t, int32_t, int32_t, double, int16_t, uint16_t,
                             uint16_t, int32_t) {
    return 0;
}
