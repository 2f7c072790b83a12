/*
 * Imports, exports and draws a good's single Idle action. ImportFromFolder finds gg<NN>.txt and
 * the frame folder through ImportPlace and checks the good keyword. It reads the Idle flag and,
 * when that is set, lets ImportAction read the sprite and ANIM blocks before the frame names are
 * filled and the sprite loads its frames. Export writes the same layout, so Import can read it
 * back.
 */
#include "group/GoodSpriteGroup.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/Messages.h"
#include "group/ActionImport.h"
#include "group/Anim.h"
#include "group/FolderImportResult.h"
#include "group/FrameNames.h"
#include "group/ScriptHeader.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/Sprite.h"

GoodSpriteGroup::GoodSpriteGroup(int32_t groupType) : ActionSpriteGroup(groupType), reserved3(0) {}

int GoodSpriteGroup::Import(uint16_t spriteNumber)
{
    return ImportFromFolder(spriteNumber, ".");
}

Result<void> GoodSpriteGroup::Import(uint16_t spriteNumber, const char* folder)
{
    return FolderImportResult(
        [&] {
            return ImportFromFolder(spriteNumber, folder);
        },
        "good");
}

int GoodSpriteGroup::ImportFromFolder(uint16_t spriteNumber, const char* folder)
{
    char scriptFile[kFrameNameSize];
    // %.2d pads to at least two digits: sprite 7 gives "gg07.txt" and sprite 123 gives
    // "gg123.txt".
    FormatName(scriptFile, "gg%.2d.txt", spriteNumber);
    ImportPlace place;
    if (!place.Find(folder, spriteNumber, scriptFile)) {
        return 0;
    }
    const char* directory = place.directory;
    const char* scriptName = place.scriptPath.c_str();

    Token token(scriptName, folder);
    // Only a mismatched opening keyword returns -1, and it does so before anything is printed.
    // This lets the folder overload tell a script of another kind from a faulty one.
    if (!token.Match(kw::GOOD_SPRITE)) {
        return -1;
    }
    EmitFormattedMessage(MessageStream::Out, "Good Processing '%s'\n", scriptName);

    std::unique_ptr<FrameNameList[]> imageNames = NewNameLists(1);
    std::unique_ptr<FrameNameList[]> shadowNames = NewNameLists(1);

    int32_t hasIdle = 0;
    if (!token.ExpectOpenBrace() || !token.ExpectKeywordInt(kw::GOOD_SPRITE_IDLE, &hasIdle)) {
        return 0;
    }
    // An Idle flag of 0 reads no blocks, leaves sprites[0] as it was, and still returns 1.
    if (hasIdle != 0) {
        const int imported = ImportAction<Sprite>(token, " [Idle", sprites[0], anims[0], [&](Sprite& sprite) {
            // Names are filled only up to the list size, while the sprite gets its full frame
            // count. For sprite 7 from ".", first frame 4 and 2 frames give "./7/gg07a.4.tif" and
            // "./7/gg07a.5.tif", with shadows named "./7/gg07s.4.tif" and "./7/gg07s.5.tif".
            int names = NamesToFill(sprite.GetNumFrames());
            for (int i = 0; i < names; ++i) {
                int frameNumber = sprite.GetFirstFrame() + i;
                FormatName(shadowNames[0][i], "%sgg%.2ds.%d.tif", directory, spriteNumber, frameNumber);
                FormatName(imageNames[0][i], "%sgg%.2da.%d.tif", directory, spriteNumber, frameNumber);
            }
            return sprite.Import(sprite.GetNumFrames(), imageNames[0], shadowNames[0]);
        });
        if (!imported) {
            return 0;
        }
    }
    return 1;
}

void GoodSpriteGroup::Export(const char* path)
{
    FILE* stream = OpenExportScript(path);
    if (stream == nullptr) {
        return;
    }
    fprintf(stream, "%s\n", KeywordName(kw::GOOD_SPRITE));
    fprintf(stream, "{\n");
    fprintf(stream, "\t%s", KeywordName(kw::GOOD_SPRITE_IDLE));
    // The 1 or 0 after the Idle keyword is the flag Import reads. An absent sprite writes 0 and no
    // blocks.
    if (sprites[0] != nullptr) {
        fprintf(stream, "\t1\n");
        sprites[0]->Export(stream);
        ExportAnim(stream, 0);
    } else {
        fprintf(stream, "\t0\n\n");
    }
    fprintf(stream, "}\n");
    fclose(stream);
}

POINT GoodSpriteGroup::GetHotPoint(int32_t action) const
{
    const Sprite* sprite = GetSprite(action);
    return sprite != nullptr ? sprite->GetHotPoint() : POINT{0, 0};
}

Sprite* GoodSpriteGroup::SpriteShowing(int32_t action, uint16_t frame)
{
    Sprite* sprite = GetSprite(action);
    if (sprite != nullptr) {
        // A frame at or past the sprite's frame count shows frame 0 instead.
        sprite->SetCurrentFrame(frame < sprite->GetNumFrames() ? frame : 0);
    }
    return sprite;
}

void GoodSpriteGroup::Draw(int32_t action, uint16_t frame, int32_t x, int32_t y, int32_t direction, double scale,
                           int16_t level, uint16_t color, uint16_t flags)
{
    if (Sprite* sprite = SpriteShowing(action, frame)) {
        sprite->Draw(x, y, direction, scale, level, color, flags);
    }
}
