#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

// Placeholder bodies so the library links; the draw and hit-test operations are written here by the renderer.

void Sprite::Draw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

void Sprite::DirectionalDraw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

int Sprite::HitTest(int32_t, int32_t, int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t)
{
    return 0;
}

void FacedSprite::Draw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

void FacedSprite::DirectionalDraw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

int FacedSprite::HitTest(int32_t, int32_t, int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t)
{
    return 0;
}

void FacedSpriteWshadow::Draw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

void FacedSpriteWshadow::DirectionalDraw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

void FacedSpriteWshadow::DrawShadow(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

void FacedSpriteWshadow::DirectionalDrawShadow(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}

void FacedSpriteWshadow::DrawFlashEffect(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) {}
