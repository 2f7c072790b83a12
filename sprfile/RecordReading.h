#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/EncodedFrame.h"
#include "script/Point.h"

class SpriteFile;
class Sprite;
class Anim;

// Reading happens in two steps: a record is read and checked whole into a
// staged copy, and only a complete, sound copy is moved into the sprite or
// animation objects. A damaged file therefore never leaves a half-built object.

enum class RecordLayout { Plain, Faced, FacedWithShadow };
// Skip checks a record and moves past it without keeping anything.
enum class ReadDepth { Full, FirstFrame, Skip };

struct FrameDeleter {
    void operator()(EncodedFrame* frame) const { ReleaseEncodedFrame(frame); }
};
using FramePtr = std::unique_ptr<EncodedFrame, FrameDeleter>;

struct StagedSprite {
    uint16_t spriteType = 0;
    RecordLayout layout = RecordLayout::Plain;
    uint16_t width = 0;
    uint16_t height = 0;
    POINT hotPoint{0, 0};
    POINT hotPoints[5] = {};
    uint16_t firstFrame = 0;
    uint16_t storedFrames = 0;   // entries of every frame array
    uint16_t numFrames = 0;      // what the sprite reports: 1 after a first-frame read
    uint16_t hasShadows = 0;
    // Runs in file order: plain 2; faced 2 per facing; with shadow 4 per facing.
    std::vector<std::vector<FramePtr>> runs;
};

struct StagedAnim {
    uint16_t type = 0;
    uint16_t numFrames = 0;      // after a first-frame read: 1
    uint16_t playbackTime = 0;
    uint16_t delay = 0;
    std::vector<uint16_t> frames;          // all stored steps
    std::vector<POINT> deltas;
    std::vector<uint16_t> transparencies;
};

// Each returns 0, or logs one "SpriteFile" error and returns 4 or 9.
int ReadStagedU16(SpriteFile& file, uint16_t& value);
int ReadStagedU32(SpriteFile& file, uint32_t& value);
int ReadStagedPoints(SpriteFile& file, POINT* points, int count);

// The spriteType word of a record.
int ReadRecordTag(SpriteFile& file, uint16_t& tag);
// A record's body after its spriteType word.
int ReadStagedSprite(SpriteFile& file, uint16_t tag, RecordLayout layout, ReadDepth depth, StagedSprite& staged);
int ReadStagedAnim(SpriteFile& file, ReadDepth depth, StagedAnim& staged);
int SkipAnimRecord(SpriteFile& file);

// The layout a record tag names among those a reader takes (mask bit per tag);
// logs and returns 9 for another tag.
int LayoutOfTag(SpriteFile& file, uint16_t tag, unsigned acceptedTags, RecordLayout& layout);
inline constexpr unsigned kPlainOrFacedTags = 1u << 0 | 1u << 1;
inline constexpr unsigned kShadowedTag = 1u << 2;
inline constexpr unsigned kAnyTag = kPlainOrFacedTags | kShadowedTag;
// A record's spriteType word and the layout it names, which must be accepted
// and, when `reused` is given, be that of reused's class; else logs and returns 9.
int ReadRecordLayout(SpriteFile& file, unsigned acceptedTags, Sprite* reused, uint16_t& tag, RecordLayout& layout);
// A whole sprite record, word and body; `reused` is the object it will fill,
// if any, and is not looked at when the record is skipped.
int ReadStagedRecord(SpriteFile& file, unsigned acceptedTags, Sprite* reused, ReadDepth depth, StagedSprite& staged);
// True when sprite is an object of the class the layout names.
bool SpriteMatchesLayout(Sprite* sprite, RecordLayout layout);
// A new, empty object of the class the layout names.
Sprite* NewSpriteFor(RecordLayout layout);

// Move a staged copy into an object (of the matching class); its old frames go.
void ApplyStagedSprite(StagedSprite& staged, Sprite* sprite);
// Fills the arrays in place when they have room, else makes them anew.
void ApplyStagedAnim(const StagedAnim& staged, Anim* anim);

// True when the frame's words stay inside its block and follow the run format,
// with the given height and every drawn row exactly width pixels wide.
bool FrameIsSound(const EncodedFrame* frame, std::size_t words, uint16_t width, uint16_t height);
