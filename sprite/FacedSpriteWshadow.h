#pragma once

#include <cstdint>

#include "sprite/FacedSprite.h"

// A faced sprite whose shadow is a separate set of frames, drawn at a position
// of its own. Image and shadow frames are encoded with white as transparent
// where a run starts. The Sprite fields frames, halfFrames and hotPoint stay unused.
class FacedSpriteWshadow : public Sprite {
public:
    FacedSpriteWshadow();
    ~FacedSpriteWshadow() override;

    // Loads and encodes image and shadow frames of every stored facing; each
    // name argument points at kStoredFacings lists. Prints "." per frame; a
    // missing image or shadow leaves its entries empty without a message, one
    // that is there but cannot be read does the same after saying why. The
    // encoder's refusals are thrown as ConversionError (FrameEncoder.h); the
    // sprite keeps the frames made so far. Returns 1, or 0 after a message
    // when numFrames is above kMaxSpriteFrames or the images (or a shadow and
    // its image) differ in size.
    int Import(uint16_t numFrames, const FrameNameList* imageNames, const FrameNameList* shadowNames);
    // As Import for the image frames only; sets hasShadows to 0.
    int ImportWithoutShadows(uint16_t numFrames, const FrameNameList* imageNames);
    int Parse(Token& token);
    // The twenty arrays with numFrames empty entries each.
    void AllocFrameArrays();

    // No range checks: facing < kStoredFacings, index < numFrames, arrays made.
    // The setters take the frame over and release the one they replace.
    EncodedFrame* GetFacingFrame(uint16_t facing, uint16_t index) const { return facingFrames[facing][index]; }
    EncodedFrame* GetFacingHalfFrame(uint16_t facing, uint16_t index) const { return facingHalfFrames[facing][index]; }
    EncodedFrame* GetFacingShadow(uint16_t facing, uint16_t index) const { return facingShadows[facing][index]; }
    EncodedFrame* GetFacingHalfShadow(uint16_t facing, uint16_t index) const
    {
        return facingHalfShadows[facing][index];
    }
    void SetFacingFrame(uint16_t facing, uint16_t index, EncodedFrame* frame)
    {
        ReplaceHeldFrame(facingFrames[facing][index], frame);
    }
    void SetFacingHalfFrame(uint16_t facing, uint16_t index, EncodedFrame* frame)
    {
        ReplaceHeldFrame(facingHalfFrames[facing][index], frame);
    }
    void SetFacingShadow(uint16_t facing, uint16_t index, EncodedFrame* frame)
    {
        ReplaceHeldFrame(facingShadows[facing][index], frame);
    }
    void SetFacingHalfShadow(uint16_t facing, uint16_t index, EncodedFrame* frame)
    {
        ReplaceHeldFrame(facingHalfShadows[facing][index], frame);
    }

    uint16_t GetHasShadows() const { return hasShadows; }
    void SetHasShadows(uint16_t value) { hasShadows = value; }

    POINT GetHotPoint(uint16_t facing) const { return hotPoints[facing]; }
    void SetHotPoint(uint16_t facing, int32_t x, int32_t y) { hotPoints[facing] = POINT{x, y}; }
    const POINT* GetHotPoints() const { return hotPoints; }
    void SetHotPoints(const POINT points[kStoredFacings]);

    void Draw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
              uint16_t flags) override;
    void DirectionalDraw(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                         uint16_t flags) override;
    void DrawShadow(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color, uint16_t flags);
    void DirectionalDrawShadow(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                               uint16_t flags);
    void DrawFlashEffect(int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t color,
                         uint16_t flags);

    EncodedFrame** facingFrames[kStoredFacings];
    EncodedFrame** facingHalfFrames[kStoredFacings];
    EncodedFrame** facingShadows[kStoredFacings];
    EncodedFrame** facingHalfShadows[kStoredFacings];
    uint16_t hasShadows;
    POINT hotPoints[kStoredFacings];

private:
    int ImportFrames(uint16_t numFrames, const FrameNameList* imageNames, const FrameNameList* shadowNames);
    void ReleaseFacingArrays();
};
