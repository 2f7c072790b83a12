#pragma once

#include <cstdint>
#include <cstdio>

#include "sprite/Sprite.h"

// Facing 0 to 7, clockwise from up with y growing downwards, from the signs of
// a movement; no movement gives 4.
int32_t FacingFromDelta(int32_t dx, int32_t dy);

// A sprite whose frames exist once per stored facing, each facing with its own
// hot point. The Sprite fields frames, halfFrames and hotPoint stay unused.
class FacedSprite : public Sprite {
public:
    FacedSprite();
    ~FacedSprite() override;

    // Loads and encodes frame i of facing f from imageNames[f][i] and, when
    // present, shadowNames[f][i]; each points at kStoredFacings lists. Prints
    // "." per frame. A missing image prints "Could not locate <name>.  Aborting."
    // and throws ConversionError (MissingFacedFrame); so do the encoder's
    // refusals (FrameEncoder.h). The sprite keeps the frames made so far and
    // releases them when destroyed. Returns 1, or 0 after a message when
    // numFrames is above kMaxSpriteFrames or the images differ in size.
    int Import(uint16_t numFrames, const FrameNameList* imageNames, const FrameNameList* shadowNames);
    int Parse(Token& token);
    void Export(FILE* stream) const;
    // The ten arrays with numFrames empty entries each.
    void AllocFrameArrays();

    // No range checks: facing < kStoredFacings, index < numFrames, arrays made.
    // The setters take the frame over and release the one they replace.
    EncodedFrame* GetFacingFrame(uint16_t facing, uint16_t index) const { return facingFrames[facing][index]; }
    EncodedFrame* GetFacingHalfFrame(uint16_t facing, uint16_t index) const { return facingHalfFrames[facing][index]; }
    void SetFacingFrame(uint16_t facing, uint16_t index, EncodedFrame* frame)
    {
        ReplaceHeldFrame(facingFrames[facing][index], frame);
    }
    void SetFacingHalfFrame(uint16_t facing, uint16_t index, EncodedFrame* frame)
    {
        ReplaceHeldFrame(facingHalfFrames[facing][index], frame);
    }

    POINT GetHotPoint(uint16_t facing) const { return hotPoints[facing]; }
    void SetHotPoint(uint16_t facing, int32_t x, int32_t y) { hotPoints[facing] = POINT{x, y}; }
    const POINT* GetHotPoints() const { return hotPoints; }
    void SetHotPoints(const POINT points[kStoredFacings]);

    void Draw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
              uint16_t flags) override;
    void DirectionalDraw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                         uint16_t flags) override;
    int HitTest(int32_t px, int32_t py, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level,
                uint16_t color, uint16_t flags) override;

    EncodedFrame** facingFrames[kStoredFacings];
    EncodedFrame** facingHalfFrames[kStoredFacings];
    POINT hotPoints[kStoredFacings];

private:
    void ReleaseFacingArrays();
};
