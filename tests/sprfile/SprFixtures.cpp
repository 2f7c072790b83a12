/*
 * Builds byte-exact expected file contents, together with the sprites, animations and unit groups
 * that the sprite file tests save and load. Bytes appends fields in little-endian order and
 * returns itself, so a whole record can be written as one chain and read out through str(). The
 * Make functions return new objects that the caller owns. They are filled from a seed so that
 * different frames and steps differ, and their frames come from the real encoder through
 * EncodeTestImage. ReadU16At and ReadU32At read fields back out of saved bytes by offset.
 */
#include "SprFixtures.h"

#include <cstring>

#include "group/UnitSpriteGroup.h"
#include "image/FrameEncoder.h"

namespace spr_fixtures {

// Low byte first: 0x1234 becomes 0x34 then 0x12. Bits above 16 are dropped.
Bytes& Bytes::U16(uint32_t value)
{
    bytes_.push_back(static_cast<char>(value & 0xFF));
    bytes_.push_back(static_cast<char>(value >> 8 & 0xFF));
    return *this;
}

// Two 16-bit halves, low half first: 0x10003 becomes 03 00 01 00.
Bytes& Bytes::U32(uint32_t value)
{
    U16(value & 0xFFFF);
    return U16(value >> 16);
}

// Each coordinate is cast to unsigned and written as 32 bits, so -1 becomes FF FF FF FF.
Bytes& Bytes::Point(int32_t x, int32_t y)
{
    U32(static_cast<uint32_t>(x));
    return U32(static_cast<uint32_t>(y));
}

Bytes& Bytes::Raw(const std::string& bytes)
{
    bytes_ += bytes;
    return *this;
}

// Writes the block word by word. The word count is its byte length halved.
Bytes& Bytes::Frame(const EncodedFrame* frame)
{
    const std::size_t words = EncodedFrameByteLength(frame) / 2;
    for (std::size_t i = 0; i < words; ++i)
        U16(frame[i]);
    return *this;
}

Bytes& Bytes::Zeros(std::size_t count)
{
    bytes_.append(count, '\0');
    return *this;
}

// "FRPS" (4 bytes), version 0x10003 (4 bytes) and the kind (4 bytes), making the 12-byte header
// the loader reads as version 1.3.
std::string Header(uint32_t fileKind)
{
    return Bytes().Raw("FRPS").U32(0x10003).U32(fileKind).str();
}

EncodedFrame* MakeFrame(std::initializer_list<uint16_t> words)
{
    return NewEncodedFrame(words.begin(), words.size());
}

// Pixels cycle through six cases by (x + 2y + seed) % 6. Case 0 is transparent, case 1 has alpha
// 0x80, case 2 is the shadow key with alpha 0x60, and cases 3 to 5 are opaque. For example, x = 0,
// y = 0, seed = 1 gives 1, an alpha-edge pixel.
EncodedFrame* EncodeTestImage(uint16_t width, uint16_t height, int seed)
{
    std::vector<uint32_t> image(std::size_t(width) * height);
    for (uint16_t y = 0; y < height; ++y) {
        for (uint16_t x = 0; x < width; ++x) {
            // The low byte comes from seed and x, the next byte from seed and y, and the third
            // byte is fixed at 0x40. Each is masked to 0 to 255 before the alpha is put in the top
            // byte.
            const uint32_t red = uint32_t(seed * 37 + x * 11) & 0xFF;
            const uint32_t green = uint32_t(seed * 53 + y * 29) & 0xFF;
            const uint32_t colour = red | green << 8 | 0x40u << 16;
            uint32_t pixel;
            switch ((x + 2 * y + seed) % 6) {
            case 0: pixel = 0; break;                                  // transparent
            case 1: pixel = colour | 0x80u << 24; break;               // alpha edge
            case 2: pixel = 0x00FF00FFu | 0x60u << 24; break;          // shadow key
            default: pixel = colour | 0xFFu << 24; break;              // opaque
            }
            image[std::size_t(y) * width + x] = pixel;
        }
    }
    return EncodeFrame(image.data(), nullptr, width, height);
}

// The hot point is (width / 2, -seed) and the first frame is seed. Half frames are half-size
// images seeded at seed + 100 + i, so they differ from the full frames.
Sprite* MakeSprite(uint16_t numFrames, uint16_t width, uint16_t height, int seed)
{
    Sprite* sprite = new Sprite();
    sprite->SetWidth(width);
    sprite->SetHeight(height);
    sprite->SetHotPoint(width / 2, -seed);
    sprite->SetFirstFrame(static_cast<uint16_t>(seed));
    sprite->SetNumFrames(numFrames);
    sprite->AllocFrameArrays();
    for (uint16_t i = 0; i < numFrames; ++i) {
        sprite->SetFrame(i, EncodeTestImage(width, height, seed + i));
        sprite->SetHalfFrame(i, EncodeTestImage(width / 2, height / 2, seed + 100 + i));
    }
    return sprite;
}

FacedSprite* MakeFacedSprite(uint16_t numFrames, uint16_t width, uint16_t height, int seed)
{
    FacedSprite* sprite = new FacedSprite();
    sprite->SetWidth(width);
    sprite->SetHeight(height);
    sprite->SetFirstFrame(static_cast<uint16_t>(seed));
    sprite->SetNumFrames(numFrames);
    sprite->AllocFrameArrays();
    // Each stored facing gets hot point (10 + f, -20 - f). Its frames are seeded at seed + 10f + i
    // and its half frames 5 above that.
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        sprite->SetHotPoint(f, 10 + f, -20 - f);
        for (uint16_t i = 0; i < numFrames; ++i) {
            sprite->SetFacingFrame(f, i, EncodeTestImage(width, height, seed + 10 * f + i));
            sprite->SetFacingHalfFrame(f, i, EncodeTestImage(width / 2, height / 2, seed + 10 * f + i + 5));
        }
    }
    return sprite;
}

FacedSpriteWshadow* MakeShadowSprite(uint16_t numFrames, uint16_t width, uint16_t height, int seed)
{
    FacedSpriteWshadow* sprite = new FacedSpriteWshadow();
    sprite->SetWidth(width);
    sprite->SetHeight(height);
    sprite->SetFirstFrame(static_cast<uint16_t>(seed));
    sprite->SetNumFrames(numFrames);
    sprite->AllocFrameArrays();
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        sprite->SetHotPoint(f, 30 + f, 40 + f);
        for (uint16_t i = 0; i < numFrames; ++i) {
            // The frame, half frame, shadow and half shadow of one step use seeds s to s + 3.
            const int s = seed + 10 * f + i;
            sprite->SetFacingFrame(f, i, EncodeTestImage(width, height, s));
            sprite->SetFacingHalfFrame(f, i, EncodeTestImage(width / 2, height / 2, s + 1));
            sprite->SetFacingShadow(f, i, EncodeTestImage(width, height, s + 2));
            sprite->SetFacingHalfShadow(f, i, EncodeTestImage(width / 2, height / 2, s + 3));
        }
    }
    return sprite;
}

// The playback time is 100 per step and the delay is the seed. Frame numbers run backwards (3
// steps give 2, 1, 0), deltas are (seed + i, -i), and transparencies (seed + i) % 16 stay within 0
// to 15.
Anim* MakeAnim(uint16_t steps, int seed)
{
    Anim* anim = new Anim();
    anim->type = 1;
    anim->numFrames = steps;
    anim->playbackTime = static_cast<uint16_t>(100 * steps);
    anim->delay = static_cast<uint16_t>(seed);
    anim->frames = MemAllocArray<uint16_t>(steps);
    anim->deltas = MemAllocArray<POINT>(steps);
    anim->transparencies = MemAllocArray<uint16_t>(steps);
    for (uint16_t i = 0; i < steps; ++i) {
        anim->frames[i] = static_cast<uint16_t>((steps - 1 - i));
        anim->deltas[i] = POINT{seed + i, -i};
        anim->transparencies[i] = static_cast<uint16_t>((seed + i) % 16);
    }
    return anim;
}

// Move, attack and work get faced sprites, while idle and victory get plain ones. Action a's
// animation has a + 2 steps, so each action's animation has a different length.
void FillUnitGroup(UnitSpriteGroup& group)
{
    group.sprites[UnitSpriteGroup::ACTION_MOVE] = MakeFacedSprite(3, 12, 10, 1);
    group.sprites[UnitSpriteGroup::ACTION_ATTACK] = MakeFacedSprite(2, 12, 10, 2);
    group.sprites[UnitSpriteGroup::ACTION_IDLE] = MakeSprite(4, 14, 9, 3);
    group.sprites[UnitSpriteGroup::ACTION_VICTORY] = MakeSprite(2, 8, 8, 4);
    group.sprites[UnitSpriteGroup::ACTION_WORK] = MakeFacedSprite(1, 6, 6, 5);
    for (int a = 0; a < UnitSpriteGroup::kActionCount; ++a)
        group.anims[a] = MakeAnim(static_cast<uint16_t>(a + 2), a);
    group.firePointCount = 2;
    group.workFirePointCount = 1;
    // Every fire point set is filled, including the sets beyond the counts of 2 and 1, so the
    // unused sets also carry values that are not zero.
    for (int s = 0; s < UnitSpriteGroup::kMaxFirePointSets; ++s) {
        for (int f = 0; f < UnitSpriteGroup::kFacings; ++f) {
            group.firePoints[s][f] = POINT{s * 10 + f, -s};
            group.workFirePoints[s][f] = POINT{-f, s * 3};
        }
    }
    for (int f = 0; f < UnitSpriteGroup::kFacings; ++f) {
        group.moveOffsets[f] = POINT{f, f * 2};
        for (int a = 0; a < UnitSpriteGroup::kActionCount; ++a)
            group.shieldPoints[a][f] = POINT{a + f, 24 - f};
    }
    group.isDeath = 1;
    group.attackIsDirectional = 1;
}

// Combines two 16-bit reads, low half first.
uint32_t ReadU32At(const std::string& bytes, std::size_t offset)
{
    return uint32_t(ReadU16At(bytes, offset)) | uint32_t(ReadU16At(bytes, offset + 2)) << 16;
}

uint16_t ReadU16At(const std::string& bytes, std::size_t offset)
{
    // at() throws std::out_of_range when offset + 1 lies past the end.
    return static_cast<uint16_t>(uint8_t(bytes.at(offset)) | uint8_t(bytes.at(offset + 1)) << 8);
}

} // namespace spr_fixtures
