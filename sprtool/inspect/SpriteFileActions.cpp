/*
 * Sets up the sprite library's process-wide drawing state, loads a sprite file of any kind with
 * the library's messages captured, and finds or draws an action's frames. Faced sprites store
 * facings 0 to 4 only, so the hot-point lookup folds directions 5 to 7 back onto them.
 */
#include "sprtool/inspect/SpriteFileActions.h"

#include "image/PixelFormat.h"
#include "render/Surface.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"

void PrepareSpriteLibrary()
{
    // Static, so the pointer stored in displayScales stays valid after this function returns.
    static DisplayScales scales{1.0, 0.5};
    pixelFormat565 = 1;
    InitPixelTables();
    displayScales = &scales;
}

std::unique_ptr<AnySpriteFile> LoadSpriteFile(const std::string& path)
{
    PrepareSpriteLibrary();
    // The loader's messages stay off standard output; the reason already names
    // the damage with the last of them.
    LibraryMessageCapture capture;
    Result<std::unique_ptr<AnySpriteFile>> file = AnySpriteFile::Load(path);
    // The captured messages are dropped here, and only the load result's reason reaches the thrown
    // failure.
    capture.Finish();
    if (!file)
        throw CommandFailure(path, file.Reason());
    return std::move(file).Value();
}

bool IsFaced(const Sprite& sprite)
{
    return sprite.GetSpriteType() == 1 || sprite.GetSpriteType() == 2;
}

POINT HotPointFor(const Sprite& sprite, int32_t direction)
{
    // Directions 5 to 7 fold back onto 3 to 1, so direction 6 reads stored facing 2.
    const uint16_t stored = static_cast<uint16_t>(direction <= 4 ? direction : 8 - direction);
    if (sprite.GetSpriteType() == 1)
        return static_cast<const FacedSprite&>(sprite).GetHotPoint(stored);
    if (sprite.GetSpriteType() == 2)
        return static_cast<const FacedSpriteWshadow&>(sprite).GetHotPoint(stored);
    return sprite.GetHotPoint();
}

void DrawActionFrame(const DrawContext& context, Sprite& sprite, uint16_t frame, int32_t x, int32_t y,
                     int32_t direction, double scale, uint16_t level, uint16_t flags)
{
    // A frame number past the sprite's frame count falls back to frame 0.
    sprite.SetCurrentFrame(frame < sprite.GetNumFrames() ? frame : 0);
    DrawSprite(context, sprite, x, y, direction, scale, level, 0, flags);
    if (sprite.GetSpriteType() == 2)
        DrawSpriteShadow(context, static_cast<FacedSpriteWshadow&>(sprite), x, y, direction, scale, level, 0, flags);
}
