/*
 * Turns the InputBudget limits into CommandFailure errors for the inspect commands. One function
 * compares a preview's pixel count with a limit. The other checks each action's frame size and
 * then sums the pixels that decoding every frame of every action would produce.
 */
#include "sprtool/inspect/PreviewBudget.h"

#include "common/InputBudget.h"
#include "sprfile/AnySpriteFile.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "sprtool/CommandLine.h"
#include "sprtool/inspect/SpriteFileActions.h"

void RequirePreviewWithinBudget(const std::string& path, const std::string& what, uint64_t pixels, uint64_t limit)
{
    // A count equal to the limit passes.
    if (pixels > limit)
        throw CommandFailure(path, what + " would draw " + std::to_string(pixels) + " pixels, more than the " +
                                       std::to_string(limit) + " a preview may");
}

void RequireDecodableFrames(const AnySpriteFile& file)
{
    uint64_t total = 0;
    for (const GroupAction& action : file.Actions()) {
        // Actions without a sprite or frames add nothing to the total.
        if (action.sprite == nullptr || action.sprite->GetNumFrames() == 0)
            continue;
        const Sprite& sprite = *action.sprite;
        const uint64_t width = sprite.GetWidth(), height = sprite.GetHeight();
        if (!FrameWithinBudget(width, height))
            throw CommandFailure(file.Path(),
                                 "the " + action.name + " frames are " + FrameOverBudgetReason(width, height));
        // Each frame with its half-size frame, for every stored facing, and
        // again for separate shadow frames.
        const uint64_t facings = IsFaced(sprite) ? kStoredFacings : 1;
        const uint64_t layers = sprite.GetSpriteType() == 2 ? 2 : 1;
        // Half-size sides use integer division. For a 64 x 48 frame: 3072 + 32 × 24 = 3840 pixels
        // per frame.
        const uint64_t perFrame = width * height + (width / 2) * (height / 2);
        // Continuing the example, ten frames of an unfaced type 2 sprite add 3840 × 10 × 1 × 2 =
        // 76800. A faced sprite multiplies again by the stored facings.
        total += perFrame * sprite.GetNumFrames() * facings * layers;
    }
    if (total > kMaxRunPixels)
        throw CommandFailure(file.Path(), "its frames hold " + std::to_string(total) + " pixels, more than the " +
                                              std::to_string(kMaxRunPixels) + " one run decodes");
}
