#include "group/ProjectileSpriteGroup.h"

ProjectileSpriteGroup::ProjectileSpriteGroup(int32_t groupType)
    : SpriteGroup(groupType), value1(0), value2(0), sprites{}, anims{}, firePointCount(0), firePoints{},
      moveOffsets{}, value3(0), value4(0) {}
ProjectileSpriteGroup::~ProjectileSpriteGroup() = default;
int ProjectileSpriteGroup::Import(uint16_t) { return 0; }
bool ProjectileSpriteGroup::Save(const char*) { return false; }
bool ProjectileSpriteGroup::LoadFull(const char*) { return false; }
FacedSpriteWshadow* ProjectileSpriteGroup::GetSprite(int32_t) const { return nullptr; }
void ProjectileSpriteGroup::SetSprite(int32_t, FacedSpriteWshadow*) {}
Anim* ProjectileSpriteGroup::GetAnim(int32_t) const { return nullptr; }
void ProjectileSpriteGroup::SetAnim(int32_t, Anim*) {}
uint16_t ProjectileSpriteGroup::GetNumFrames(int32_t) const { return 0; }
POINT ProjectileSpriteGroup::GetHotPoint(int32_t, int32_t) const { return POINT{0, 0}; }
POINT* ProjectileSpriteGroup::GetFirePoints(int32_t) { return nullptr; }
void ProjectileSpriteGroup::Draw(int32_t, uint16_t, int32_t, int32_t, int32_t, int32_t, int32_t, double, int16_t,
                                 uint16_t, uint16_t, int32_t, int32_t) {}
