#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/DrawTarget.h"
#include "image/EncodedFrame.h"
#include "script/Point.h"

class Token;

// Frame-file name lists that the groups fill for an import: one list holds a
// name per frame, kMaxSpriteFrames of them, each a buffer of kFrameNameSize.
inline constexpr int kMaxSpriteFrames = 100;
inline constexpr int kFrameNameSize = 260;
using FrameNameList = char[kMaxSpriteFrames][kFrameNameSize];

// Stored facings of the faced sprites: 0 up, 1 up-right, 2 right, 3 down-right,
// 4 down. Facings 5 to 7 (down-left, left, up-left) are drawn as stored facings
// 3 to 1 mirrored.
inline constexpr int kStoredFacings = 5;

// One animated image sequence without facings: numFrames frames of one size,
// each held encoded at full and at half size, and the hot point that places a
// frame on screen.
class Sprite {
public:
    Sprite();
    virtual ~Sprite();

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Loads and encodes frames 0 to numFrames - 1 from imageNames[i] and, when
    // present, shadowNames[i], printing "." per frame. A missing image prints
    // "Could not find <name>." and leaves its entries empty. The encoder's
    // refusals are thrown as ConversionError (FrameEncoder.h); the sprite keeps
    // the frames made so far. Returns 1, or 0 after a message when numFrames is
    // above kMaxSpriteFrames or the images (or a shadow and its image) differ in size.
    int Import(uint16_t numFrames, const FrameNameList& imageNames, const FrameNameList& shadowNames);
    // Reads the sprite's block of a description script. 1 on success, 0 on failure.
    int Parse(Token& token);
    // Writes the block that Parse reads.
    void Export(FILE* stream) const;
    // Writes a sprite file holding only this sprite and an empty animation;
    // false when the file could not be written completely.
    bool Save(const char* path);
    // Fresh frames and halfFrames of numFrames empty entries each.
    void AllocFrameArrays();

    // nullptr when index >= numFrames or the arrays are absent.
    EncodedFrame* GetFrame(uint16_t index) const;
    EncodedFrame* GetHalfFrame(uint16_t index) const;
    // Takes ownership of a frame from AllocateEncodedFrame (releasing the one it
    // replaces); ignored when frame is null, index >= numFrames or the arrays are absent.
    void SetFrame(uint16_t index, EncodedFrame* frame);
    void SetHalfFrame(uint16_t index, EncodedFrame* frame);

    uint16_t GetWidth() const { return width; }
    void SetWidth(uint16_t value) { width = value; }
    uint16_t GetHeight() const { return height; }
    void SetHeight(uint16_t value) { height = value; }
    uint16_t GetNumFrames() const { return numFrames; }
    void SetNumFrames(uint16_t value) { numFrames = value; }
    uint16_t GetFirstFrame() const { return firstFrame; }
    void SetFirstFrame(uint16_t value) { firstFrame = value; }
    uint16_t GetCurrentFrame() const { return currentFrame; }
    void SetCurrentFrame(uint16_t value) { currentFrame = value; }
    uint16_t GetSpriteType() const { return static_cast<uint16_t>(spriteType); }
    void SetSpriteType(uint16_t value) { spriteType = value; }
    POINT GetHotPoint() const { return hotPoint; }
    void SetHotPoint(int32_t x, int32_t y) { hotPoint = POINT{x, y}; }
    const SurfaceRecord& GetDrawTarget() const { return drawTarget; }
    SurfaceRecord& GetDrawTarget() { return drawTarget; }

    // Draw the current frame with its hot point at (x, y); facings 5 to 7 mirror.
    virtual void Draw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                      uint16_t flags);
    virtual void DirectionalDraw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                                 uint16_t flags);
    // 1 when (px, py) falls on a drawn pixel of the current frame drawn at (x, y), else 0.
    virtual int HitTest(int32_t px, int32_t py, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                        uint16_t color, uint16_t flags);

    uint32_t spriteType;
    uint16_t width;
    uint16_t height;
    POINT hotPoint;
    uint16_t numFrames;
    EncodedFrame** frames;
    EncodedFrame** halfFrames;
    uint16_t firstFrame;
    uint16_t currentFrame;
    SurfaceRecord drawTarget;

protected:
    void ReleaseFrameArrays();
};

// The sprites own their frame arrays and every frame in them, and release them
// when destroyed. A frame array is a MemAllocArray block of entry pointers,
// null for an empty entry; whoever fills one by hand stores frames from
// AllocateEncodedFrame in it.
EncodedFrame** NewFrameArray(uint16_t count);
// Entries the array was made with (0 for none); bounds every walk over an
// array, whatever numFrames has been set to since.
std::size_t FrameArrayLength(EncodedFrame* const* array);
// Releases every frame in the array, then the array.
void ReleaseFrameArray(EncodedFrame** array);
// Stores frame in a held entry, releasing the frame it replaces: the entry
// owned that one, and nobody else will free it.
void ReplaceHeldFrame(EncodedFrame*& entry, EncodedFrame* frame);

// A faced sprite's frame arrays of one kind, one per stored facing.
using FacingFrameArrays = EncodedFrame** [kStoredFacings];
// Gives every facing a fresh array of `count` empty entries.
void NewFacingFrameArrays(FacingFrameArrays& arrays, uint16_t count);
// Releases every facing's array and leaves each absent.
void ReleaseFacingFrameArrays(FacingFrameArrays& arrays);
