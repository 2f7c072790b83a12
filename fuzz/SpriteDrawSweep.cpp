/*
 * Sweeps one sprite through every draw and hit-test call over a grid of frames, operations,
 * scales, directions and flag sets. It draws into a GuardedSurface whose guard shows any write
 * outside the image. DrawSpriteEveryWay points the global currentSurface at the surface's record
 * for the duration of the sweep. It also restores both that pointer and the sprite's current frame
 * before returning, so the caller's state is unchanged. A single counter steps through positions,
 * levels and colours as the loops advance, so different combinations meet without more nested
 * loops.
 */
#include "fuzz/SpriteDrawSweep.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "fuzz/FuzzSupport.h"
#include "render/Surface.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

// Every flag at once, used as the last entry of kFlagSets so that combined flags are drawn as well
// as each flag alone.
constexpr uint16_t kAllFlags = DRAW_ALPHA_EDGES | DRAW_TRANSLUCENT | DRAW_EDGE_COLOR | DRAW_SMOOTH | DRAW_SMOOTH4 |
                               DRAW_FLASH | DRAW_DARKEN | DRAW_GREY;
constexpr uint16_t kFlagSets[] = {0,           DRAW_ALPHA_EDGES, DRAW_TRANSLUCENT, DRAW_EDGE_COLOR,
                                  DRAW_SMOOTH, DRAW_SMOOTH4,     DRAW_FLASH,       DRAW_DARKEN,
                                  DRAW_GREY,   kAllFlags};
// Full size, half size, and a scale that matches neither.
constexpr double kScales[] = {1.0, 0.5, 0.7};
// Levels at the blend table's edges and beyond the mixing range.
constexpr uint16_t kLevels[] = {0, 15, 16, 31, 32, 33, 65535};

enum class Operation { Draw, DirectionalDraw, HitTest, DrawShadow, DirectionalDrawShadow, DrawFlashEffect };

// Names an operation in a finding; "?" is returned only for a value outside the enum.
const char* NameOf(Operation operation)
{
    switch (operation) {
    case Operation::Draw:
        return "Draw";
    case Operation::DirectionalDraw:
        return "DirectionalDraw";
    case Operation::HitTest:
        return "HitTest";
    case Operation::DrawShadow:
        return "DrawShadow";
    case Operation::DirectionalDrawShadow:
        return "DirectionalDrawShadow";
    case Operation::DrawFlashEffect:
        return "DrawFlashEffect";
    }
    return "?";
}

struct Position {
    int32_t x, y;
};

} // namespace

std::string DrawSpriteEveryWay(Sprite& sprite, GuardedSurface& surface, const char* what)
{
    // Saved so that the global surface pointer belongs to the caller again on return.
    SurfaceRecord* const savedSurface = currentSurface;
    currentSurface = &surface.Record();
    // Null for sprites without shadows; the three shadow-only operations are then skipped.
    auto* shadowed = dynamic_cast<FacedSpriteWshadow*>(&sprite);
    const int32_t W = surface.Width(), H = surface.Height();
    // Corners are placed by the hot point, so these reach every edge for most of them.
    const Position positions[] = {{W / 2, H / 2}, {0, 0}, {W - 1, H - 1}, {-3, H / 3}, {W + 2, 2 * H / 3}};
    const uint16_t frameCount = sprite.GetNumFrames();
    // Restored at the end, because the loop below changes the current frame, including to one past
    // the last frame.
    const uint16_t savedFrame = sprite.GetCurrentFrame();
    std::string finding;
    unsigned counter = 0;

    // The guard is checked once per operation and frame: checking after every
    // draw would take most of the time.
    const auto check = [&](Operation operation, uint16_t frame) {
        // Once a finding is set it is kept; later frames are still drawn, but they cannot replace
        // it.
        if (!finding.empty() || surface.GuardIntact())
            return;
        char text[256];
        std::snprintf(text, sizeof(text), "%s: %s of frame %u wrote outside the surface", what, NameOf(operation),
                      static_cast<unsigned>(frame));
        finding = text;
    };

    // For example, 5 frames give frames 0, 4 and 5. One frame gives 0 and 1, with the duplicate 0
    // skipped. Zero frames give only frame 0.
    const uint16_t last = frameCount > 1 ? static_cast<uint16_t>(frameCount - 1) : 0;
    const uint16_t frames[] = {0, last, frameCount};
    for (int k = 0; k < 3; ++k) {
        if ((k == 1 && last == 0) || (k == 2 && frameCount == 0))
            continue; // frame 0 again
        const uint16_t frame = frames[k];
        sprite.SetCurrentFrame(frame);
        // The surface is refilled before each frame's operations, so every frame starts from the
        // same known pixels for that frame.
        surface.Fill(frame);
        for (Operation operation :
             {Operation::Draw, Operation::DirectionalDraw, Operation::HitTest, Operation::DrawShadow,
              Operation::DirectionalDrawShadow, Operation::DrawFlashEffect}) {
            const bool shadowOnly = operation == Operation::DrawShadow ||
                                    operation == Operation::DirectionalDrawShadow ||
                                    operation == Operation::DrawFlashEffect;
            if (shadowOnly && shadowed == nullptr)
                continue;
            for (double scale : kScales) {
                for (int32_t direction = 0; direction < 8; ++direction) {
                    for (uint16_t flags : kFlagSets) {
                        // The counter advances once per call, so the 5 positions and 7 levels pair
                        // up differently over 35 calls. For example, counter 2 gives position
                        // {W-1, H-1}, level 16 and colour 0x7A36.
                        const Position& at = positions[counter % std::size(positions)];
                        const uint16_t level = kLevels[counter % std::size(kLevels)];
                        const auto color = static_cast<uint16_t>(counter * 0x3D1Bu);
                        ++counter;
                        switch (operation) {
                        case Operation::Draw:
                            sprite.Draw(at.x, at.y, direction, scale, level, color, flags);
                            break;
                        case Operation::DirectionalDraw:
                            sprite.DirectionalDraw(at.x, at.y, direction, scale, level, color, flags);
                            break;
                        // Probes nine points two pixels apart around the placement, from (x-2,
                        // y-2) to (x+2, y+2).
                        case Operation::HitTest:
                            // The hit test uses the surface of the sprite's last draw.
                            for (int32_t py = at.y - 2; py <= at.y + 2; py += 2)
                                for (int32_t px = at.x - 2; px <= at.x + 2; px += 2)
                                    sprite.HitTest(px, py, at.x, at.y, direction, scale, level, color, flags);
                            break;
                        case Operation::DrawShadow:
                            shadowed->DrawShadow(at.x, at.y, direction, scale, level, color, flags);
                            break;
                        case Operation::DirectionalDrawShadow:
                            shadowed->DirectionalDrawShadow(at.x, at.y, direction, scale, level, color, flags);
                            break;
                        case Operation::DrawFlashEffect:
                            shadowed->DrawFlashEffect(at.x, at.y, direction, scale, level, color, flags);
                            break;
                        }
                    }
                }
            }
            // Checked after all scales, directions and flag sets of one operation. A finding
            // therefore names the operation and frame, but not the exact call.
            check(operation, frame);
            if (!finding.empty())
                break;
        }
    }
    // Puts back the frame and surface saved at entry, whether or not a finding was made.
    sprite.SetCurrentFrame(savedFrame);
    currentSurface = savedSurface;
    return finding;
}
