#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "group/Anim.h"
#include "image/EncodedFrame.h"
#include "script/Point.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

class UnitSpriteGroup;

namespace spr_fixtures {

// Expected file contents, built field by field in little-endian order.
class Bytes {
public:
    Bytes& U16(uint32_t value);
    Bytes& U32(uint32_t value);
    Bytes& Point(int32_t x, int32_t y);
    Bytes& Raw(const std::string& bytes);
    Bytes& Frame(const EncodedFrame* frame);
    Bytes& Zeros(std::size_t count);
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

// The 12-byte header of a file of the given kind.
std::string Header(uint32_t fileKind);

// A frame block with exactly these words.
EncodedFrame* MakeFrame(std::initializer_list<uint16_t> words);

// A frame from the real encoder of a width x height image that holds
// transparent, opaque, alpha-blended and shadow pixels; seed varies colours.
EncodedFrame* EncodeTestImage(uint16_t width, uint16_t height, int seed);

// Sprites whose every frame entry holds a distinct encoded frame.
Sprite* MakeSprite(uint16_t numFrames, uint16_t width, uint16_t height, int seed);
FacedSprite* MakeFacedSprite(uint16_t numFrames, uint16_t width, uint16_t height, int seed);
FacedSpriteWshadow* MakeShadowSprite(uint16_t numFrames, uint16_t width, uint16_t height, int seed);
Anim* MakeAnim(uint16_t steps, int seed);

// A unit group with all five actions and non-default trailing fields.
void FillUnitGroup(UnitSpriteGroup& group);

// Little-endian fields of a file's bytes.
uint32_t ReadU32At(const std::string& bytes, std::size_t offset);
uint16_t ReadU16At(const std::string& bytes, std::size_t offset);

} // namespace spr_fixtures
