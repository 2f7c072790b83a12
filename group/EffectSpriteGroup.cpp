/*
 * Imports an effect group from its gxNN.txt script and tif frames, writes it back out as a script,
 * and draws its effect sprite. Import reads the EFFECT_SPRITE block: a PLAY flag with an optional
 * effect action, then a FLASH flag with an optional flash action. Each action goes through
 * ImportAction, which puts the sprite and Anim into their slots only after the frames load. When
 * both actions are present, the flash must have as many frames as the effect. Export writes the
 * same block in the same order, so its output reads back.
 */
#include "group/EffectSpriteGroup.h"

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

EffectSpriteGroup::EffectSpriteGroup(int32_t groupType) : ActionSpriteGroup(groupType) {}

int EffectSpriteGroup::Import(uint16_t spriteNumber)
{
    // The current directory as the folder, with the int code of ImportFromFolder.
    return ImportFromFolder(spriteNumber, ".");
}

Result<void> EffectSpriteGroup::Import(uint16_t spriteNumber, const char* folder)
{
    // Turns the int code of the same import into a Result, naming the kind "effect".
    return FolderImportResult(
        [&] {
            return ImportFromFolder(spriteNumber, folder);
        },
        "effect");
}

int EffectSpriteGroup::ImportFromFolder(uint16_t spriteNumber, const char* folder)
{
    std::unique_ptr<FrameNameList[]> imageNames = NewNameLists(1);
    std::unique_ptr<FrameNameList[]> shadowNames = NewNameLists(1);
    char scriptFile[kFrameNameSize];
    // %.2d pads to two digits: sprite 7 gives gx07.txt, and 123 gives gx123.txt.
    FormatName(scriptFile, "gx%.2d.txt", spriteNumber);
    ImportPlace place;
    // Fails before any script is read when the place is not found.
    if (!place.Find(folder, spriteNumber, scriptFile)) {
        return 0;
    }
    const char* directory = place.directory;
    const char* scriptName = place.scriptPath.c_str();
    EmitFormattedMessage(MessageStream::Out, "Processing '%s'\n", scriptName);

    Token token(scriptName, folder);
    // Stays 0 without an effect action, so the flash's frame-count check is skipped.
    uint16_t effectFrames = 0;
    if (!token.Match(kw::EFFECT_SPRITE) || !token.ExpectOpenBrace()) {
        return 0;
    }

    int32_t present = 0;
    if (!token.ExpectKeywordInt(kw::EFFECT_SPRITE_PLAY, &present)) {
        return 0;
    }
    // A 0 flag skips the action, and its slots keep what they held.
    if (present != 0) {
        const int imported =
            ImportAction<Sprite>(token, " [Effect", sprites[kEffect], anims[kEffect], [&](Sprite& sprite) {
                effectFrames = sprite.GetNumFrames();
                int names = NamesToFill(effectFrames);
                for (int i = 0; i < names; ++i) {
                    // Names count from the sprite's first frame: sprite 7 with first frame 1 gives
                    // gx07ea.1.tif and gx07es.1.tif after the directory.
                    int frameNumber = sprite.GetFirstFrame() + i;
                    FormatName(shadowNames[0][i], "%sgx%.2des.%d.tif", directory, spriteNumber, frameNumber);
                    FormatName(imageNames[0][i], "%sgx%.2dea.%d.tif", directory, spriteNumber, frameNumber);
                }
                return sprite.Import(effectFrames, imageNames[0], shadowNames[0]);
            });
        if (!imported) {
            return 0;
        }
    }

    if (!token.ExpectKeywordInt(kw::EFFECT_SPRITE_FLASH, &present)) {
        return 0;
    }
    if (present != 0) {
        const int imported =
            ImportAction<Sprite>(token, " [Flash", sprites[kFlash], anims[kFlash], [&](Sprite& sprite) {
                // Returning 0 fails ImportAction before it stores the flash; an effect already
                // stored stays.
                if (effectFrames != 0 && sprite.GetNumFrames() != effectFrames) {
                    EmitMessage(MessageStream::Out, "\n Must have same number of special frames as effect frames ");
                    return 0;
                }
                // Flash frames have no shadows: every shadow name is empty.
                shadowNames = NewNameLists(1);
                int names = NamesToFill(sprite.GetNumFrames());
                for (int i = 0; i < names; ++i) {
                    FormatName(imageNames[0][i], "%sgx%.2dfa.%d.tif", directory, spriteNumber,
                               sprite.GetFirstFrame() + i);
                }
                return sprite.Import(sprite.GetNumFrames(), imageNames[0], shadowNames[0]);
            });
        if (!imported) {
            return 0;
        }
    }
    return 1;
}

void EffectSpriteGroup::Export(const char* path)
{
    FILE* stream = OpenExportScript(path);
    if (stream == nullptr) {
        return;
    }
    fprintf(stream, "%s\n", KeywordName(kw::EFFECT_SPRITE));
    fprintf(stream, "{\n");
    // The keyword order matches the indices kEffect and kFlash.
    const int32_t keywords[kSpriteCount] = {kw::EFFECT_SPRITE_PLAY, kw::EFFECT_SPRITE_FLASH};
    for (int i = 0; i < kSpriteCount; ++i) {
        fprintf(stream, "\t%s", KeywordName(keywords[i]));
        if (sprites[i] != nullptr) {
            fprintf(stream, "\t1\n");
            sprites[i]->Export(stream);
            // ExportAnim writes an empty block when the animation is missing.
            ExportAnim(stream, i);
        } else {
            // An empty slot is written as flag 0, which Import reads as an absent action.
            fprintf(stream, "\t0\n\n");
        }
    }
    fprintf(stream, "}\n");
    fclose(stream);
}

POINT EffectSpriteGroup::GetHotPoint() const
{
    // {0, 0} when there is no effect sprite.
    return sprites[kEffect] != nullptr ? sprites[kEffect]->GetHotPoint() : POINT{0, 0};
}

Sprite* EffectSpriteGroup::SpriteShowing(int32_t index, uint16_t frame)
{
    Sprite* sprite = GetSprite(index);
    if (sprite == nullptr) {
        return nullptr;
    }
    // Stored as given: the sprite's draw shows nothing for a frame it does not have.
    sprite->SetCurrentFrame(frame);
    // The frame is set on the flash too, but only the effect sprite is returned, so Draw never
    // draws the flash.
    return index == kEffect ? sprite : nullptr;
}

void EffectSpriteGroup::Draw(int32_t index, uint16_t frame, int32_t x, int32_t y, int32_t, int32_t, int32_t direction,
                             double scale, int16_t level, uint16_t color, uint16_t flags)
{
    if (Sprite* sprite = SpriteShowing(index, frame)) {
        sprite->Draw(x, y, direction, scale, level, color, flags);
    }
}
