/*
 * Imports, exports and draws a projectile: one Move action whose faced sprite has five stored
 * facings with separate shadow frames, followed by fire point sets and move offsets.
 * ImportFromFolder reads gp<NN>.txt in the order Export writes it: the Move flag and blocks, then
 * the fire point table, then the move offset flag and set. Hot points map the eight directions
 * onto the stored facings.
 */
#include "group/ProjectileSpriteGroup.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/Diagnostics.h"
#include "common/Messages.h"
#include "group/ActionImport.h"
#include "group/Anim.h"
#include "group/FolderImportResult.h"
#include "group/FrameNames.h"
#include "group/PointSetExport.h"
#include "group/PointSetImport.h"
#include "group/ScriptHeader.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/SpriteBlock.h"

ProjectileSpriteGroup::ProjectileSpriteGroup(int32_t groupType)
    : ActionSpriteGroup(groupType), firePointCount(0), firePoints{}, moveOffsets{}, reserved3(0), reserved4(0)
{
}

int ProjectileSpriteGroup::Import(uint16_t spriteNumber)
{
    return ImportFromFolder(spriteNumber, ".");
}

Result<void> ProjectileSpriteGroup::Import(uint16_t spriteNumber, const char* folder)
{
    return FolderImportResult(
        [&] {
            return ImportFromFolder(spriteNumber, folder);
        },
        "projectile");
}

int ProjectileSpriteGroup::ImportFromFolder(uint16_t spriteNumber, const char* folder)
{
    char scriptFile[kFrameNameSize];
    FormatName(scriptFile, "gp%.2d.txt", spriteNumber);
    ImportPlace place;
    if (!place.Find(folder, spriteNumber, scriptFile)) {
        return 0;
    }
    const char* directory = place.directory;
    const char* scriptName = place.scriptPath.c_str();
    // There is one name list per stored facing, all allocated before the script is opened.
    std::unique_ptr<FrameNameList[]> imageNames = NewNameLists(kFacings);
    std::unique_ptr<FrameNameList[]> shadowNames = NewNameLists(kFacings);
    EmitFormattedMessage(MessageStream::Out, "Processing '%s'\n", scriptName);

    Token token(scriptName, folder);
    // The keyword and the brace share one result, so a script of another kind returns 0 here, as a
    // faulty one does.
    if (!token.Match(kw::PROJECTILE_SPRITE) || !token.ExpectOpenBrace()) {
        return 0;
    }

    int32_t present = 0;
    if (!token.ExpectKeywordInt(kw::PROJECTILE_SPRITE_MOVE, &present)) {
        return 0;
    }
    if (present != 0) {
        const int imported =
            ImportAction<FacedSpriteWshadow>(token, " [Move", sprites[0], anims[0], [&](FacedSpriteWshadow& sprite) {
                int names = NamesToFill(sprite.GetNumFrames());
                // Facings are numbered from 1 in file names. Sprite 7 from ".", facing index 0 and
                // frame 0 give "./7/gp07ma1.0.tif" and the shadow "./7/gp07ms1.0.tif".
                for (int f = 0; f < kFacings; ++f) {
                    for (int i = 0; i < names; ++i) {
                        int frameNumber = sprite.GetFirstFrame() + i;
                        FormatName(shadowNames[f][i], "%sgp%.2dms%d.%d.tif", directory, spriteNumber, f + 1,
                                   frameNumber);
                        FormatName(imageNames[f][i], "%sgp%.2dma%d.%d.tif", directory, spriteNumber, f + 1,
                                   frameNumber);
                    }
                }
                return sprite.Import(sprite.GetNumFrames(), imageNames.get(), shadowNames.get());
            });
        if (!imported) {
            return 0;
        }
    }

    // A fire point count of 0 keeps firePointCount as it was.
    if (!ReadPointSets(token, kw::PROJECTILE_SPRITE_FIREPOINTS, firePointCount, firePoints)) {
        return 0;
    }

    // `present` is reused as the move offset flag. Any nonzero value reads one braced set, and 0
    // leaves moveOffsets unchanged.
    if (!token.ExpectKeywordInt(kw::PROJECTILE_SPRITE_MOVEOFFSETS, &present)) {
        return 0;
    }
    if (present != 0 && !ReadBracedPoints(token, moveOffsets)) {
        return 0;
    }
    return 1;
}

void ProjectileSpriteGroup::Export(const char* path)
{
    FILE* stream = OpenExportScript(path);
    if (stream == nullptr) {
        return;
    }
    fprintf(stream, "%s\n", KeywordName(kw::PROJECTILE_SPRITE));
    fprintf(stream, "{\n");
    fprintf(stream, "\t%s", KeywordName(kw::PROJECTILE_SPRITE_MOVE));
    if (sprites[0] != nullptr) {
        fprintf(stream, "\t1\n");
        // The faced block: a shadowed sprite reads the same block as a faced one.
        ExportSpriteSizeFields(stream, *sprites[0]);
        ExportHotPointsAndClose(stream, sprites[0]->hotPoints);
        ExportAnim(stream, 0);
    } else {
        fprintf(stream, "\t0\n\n");
    }
    // Both tables are written even without a Move sprite, which keeps the order Import reads.
    ExportPointSets(stream, kw::PROJECTILE_SPRITE_FIREPOINTS, firePointCount, firePoints);
    ExportPointSet(stream, kw::PROJECTILE_SPRITE_MOVEOFFSETS, moveOffsets);
    fprintf(stream, "}\n");
    fclose(stream);
}

POINT ProjectileSpriteGroup::GetHotPoint(int32_t, int32_t direction) const
{
    const FacedSpriteWshadow* sprite = sprites[0];
    // A missing sprite, a sprite whose type is not 2, or a direction outside 0 to 7 gives (0, 0).
    if (sprite == nullptr || sprite->GetSpriteType() != 2 || direction < 0 || direction > 7) {
        return POINT{0, 0};
    }
    // Directions 5 to 7 reuse stored facings 3 to 1; for example, direction 6 reads facing 8 - 6 =
    // 2.
    int stored = direction <= 4 ? direction : 8 - direction;
    return sprite->GetHotPoint(static_cast<uint16_t>(stored));
}

POINT* ProjectileSpriteGroup::GetFirePoints(int32_t set)
{
    // Sets 0 to 7 are valid, so set 8 or -1 gives nullptr.
    return set >= 0 && set < kMaxFirePointSets ? firePoints[set] : nullptr;
}

FacedSpriteWshadow* ProjectileSpriteGroup::SpriteShowing(int32_t action, uint16_t frame)
{
    FacedSpriteWshadow* sprite = GetSprite(action);
    if (sprite != nullptr) {
        // The frame is passed on without the range check the good group applies.
        sprite->SetCurrentFrame(frame);
    }
    return sprite;
}

void ProjectileSpriteGroup::Draw(int32_t action, uint16_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t direction, double scale, int16_t level, uint16_t color, uint16_t flags,
                                 int32_t, int32_t directional)
{
    FacedSpriteWshadow* sprite = SpriteShowing(action, frame);
    if (sprite == nullptr) {
        return;
    }
    // A directional value of 0 uses Draw and DrawShadow. Any other value uses the directional
    // forms for both the image and the shadow.
    if (directional == 0) {
        sprite->Draw(x1, y1, direction, scale, level, color, flags);
        sprite->DrawShadow(x2, y2, direction, scale, level, color, flags);
    } else {
        sprite->DirectionalDraw(x1, y1, direction, scale, level, color, flags);
        sprite->DirectionalDrawShadow(x2, y2, direction, scale, level, color, flags);
    }
}
