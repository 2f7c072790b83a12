/*
 * Gives the base group its counters, empty virtual operations for the group kinds to override, and
 * the process-wide flag that basic loads read.
 */
#include "group/SpriteGroup.h"

std::atomic<int32_t> fullIdleOnBasicLoad{0};

SpriteGroup::SpriteGroup(int32_t groupType) : groupType(groupType), holdCount(0), useCount(0), loadKind(0) {}

SpriteGroup::~SpriteGroup() = default;

void SpriteGroup::DestroySprites() {}

void SpriteGroup::DestroyExtraAnims() {}

void SpriteGroup::Draw(int32_t, int32_t, int32_t, double, int16_t, uint16_t, uint16_t) {}

void SpriteGroup::SpareOperation() {}

void SpriteGroup::AddHold() { ++holdCount; }

void SpriteGroup::ReleaseHold() { --holdCount; }

void SpriteGroup::AddUse() { ++useCount; }

void SpriteGroup::ReleaseUse() { --useCount; }
