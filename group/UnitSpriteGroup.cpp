/*
 * Reads a unit or city sprite script, imports the sprite and animation of each action the script
 * marks present, and reads the fire points, move offsets and shield points that follow. Export
 * writes the same blocks in the same order, so its output can be imported again. Import expects
 * that order exactly: Move, Attack, Idle, Victory, Work, then fire points, work fire points, move
 * offsets and shield points. GetHotPoint, Draw and HitTest all read the same sprites table, and
 * Draw and HitTest choose their sprite through SpriteShowing, which falls back to Move.
 */
#include "group/UnitSpriteGroup.h"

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
#include "sprite/FacedSprite.h"
#include "sprite/Sprite.h"

namespace {

// The constructor gives every facing of every action this shield point, so a script without a
// shield-point block keeps it.
constexpr int32_t kDefaultShieldPoint = 24;
// Plain sprites of a unit are stored under this facing number in their file names.
constexpr int kPlainFacingNumber = 4;

// Indexed by Action value (Move 0 to Work 4); Export writes each action's keyword from here.
const int32_t kActionKeywords[UnitSpriteGroup::kActionCount] = {
    kw::UNIT_SPRITE_MOVE, kw::UNIT_SPRITE_ATTACK, kw::UNIT_SPRITE_IDLE, kw::UNIT_SPRITE_VICTORY, kw::UNIT_SPRITE_WORK,
};
// Same action order; Import expects these keywords in this order inside the shield block, and
// Export writes them in it.
const int32_t kShieldKeywords[UnitSpriteGroup::kActionCount] = {
    kw::UNIT_SPRITE_SHIELDPOINTS_MOVE,    kw::UNIT_SPRITE_SHIELDPOINTS_ATTACK, kw::UNIT_SPRITE_SHIELDPOINTS_IDLE,
    kw::UNIT_SPRITE_SHIELDPOINTS_VICTORY, kw::UNIT_SPRITE_SHIELDPOINTS_WORK,
};

// Stored facing shown for facing 0 to 7; -1 for anything else.
int StoredFacing(int32_t facing)
{
    if (facing >= 0 && facing <= 4) {
        return facing;
    }
    // Facings 5 to 7 mirror onto stored facings 3 to 1: facing 6 gives 8 - 6 = 2.
    if (facing >= 5 && facing <= 7) {
        return 8 - facing;
    }
    return -1;
}

} // namespace

UnitSpriteGroup::UnitSpriteGroup(int32_t groupType)
    : ActionSpriteGroup(groupType),
      firePointCount(0),
      firePoints{},
      workFirePointCount(0),
      workFirePoints{},
      moveOffsets{},
      shieldPoints{},
      isDeath(0),
      attackIsDirectional(0)
{
    // The initialiser list zeroed shieldPoints; this overwrites all 5 x 5 points with the default.
    for (auto& row : shieldPoints) {
        for (POINT& point : row) {
            point = POINT{kDefaultShieldPoint, kDefaultShieldPoint};
        }
    }
}

void UnitSpriteGroup::DestroySprites()
{
    // Each slot is nulled after the delete, so Export writes the action as absent (0) and a second
    // call deletes nothing twice.
    for (Sprite*& sprite : sprites) {
        delete sprite;
        sprite = nullptr;
    }
}

void UnitSpriteGroup::DestroyExtraAnims()
{
    // Only the Attack, Victory and Work animations are released here; the Move and Idle entries of
    // anims are left as they are.
    for (int action : {ACTION_ATTACK, ACTION_VICTORY, ACTION_WORK}) {
        delete anims[action];
        anims[action] = nullptr;
    }
}

namespace {

// One action of an import: the sprite (already parsed), its frame names and
// its animation. Returns 0 when the sprite's import refused the frames.
struct ActionImport {
    UnitSpriteGroup& group;
    Token& token;
    const char* directory;
    uint16_t spriteNumber;

    // Patterns take directory, sprite number, facing number (1 to 5), frame number.
    int Faced(int action, const char* label, const char* imagePattern, const char* shadowPattern)
    {
        // The lambda formats one image name and one shadow name per frame for each stored facing,
        // with the facing number 1-based. Example: sprite 7, first frame 10, facing index 0 and
        // the Move pattern give "<directory>gu07ma1.10.tif".
        return ImportAction<FacedSprite>(
            token, label, group.sprites[action], group.anims[action], [&](FacedSprite& sprite) {
                std::unique_ptr<FrameNameList[]> imageNames = NewNameLists(kStoredFacings);
                std::unique_ptr<FrameNameList[]> shadowNames = NewNameLists(kStoredFacings);
                // Only the first `names` entries of each list are formatted; the frame count
                // passed to Import is GetNumFrames.
                int names = NamesToFill(sprite.GetNumFrames());
                for (int f = 0; f < kStoredFacings; ++f) {
                    for (int i = 0; i < names; ++i) {
                        int frameNumber = sprite.GetFirstFrame() + i;
                        FormatName(imageNames[f][i], imagePattern, directory, spriteNumber, f + 1, frameNumber);
                        FormatName(shadowNames[f][i], shadowPattern, directory, spriteNumber, f + 1, frameNumber);
                    }
                }
                return sprite.Import(sprite.GetNumFrames(), imageNames.get(), shadowNames.get());
            });
    }

    // Unit patterns take directory, sprite number, facing number, frame
    // number; the city pattern has no facing number.
    int Plain(int action, const char* label, bool city, const char* imagePattern, const char* shadowPattern)
    {
        // A city uses its own gc pattern with no facing number; for example, sprite 12, frame 3
        // gives "<directory>gc012a.3.tif". A unit fills the facing slot with kPlainFacingNumber.
        return ImportAction<Sprite>(token, label, group.sprites[action], group.anims[action], [&](Sprite& sprite) {
            std::unique_ptr<FrameNameList[]> imageNames = NewNameLists(1);
            std::unique_ptr<FrameNameList[]> shadowNames = NewNameLists(1);
            int names = NamesToFill(sprite.GetNumFrames());
            for (int i = 0; i < names; ++i) {
                int frameNumber = sprite.GetFirstFrame() + i;
                if (city) {
                    FormatName(imageNames[0][i], "%sgc%.3da.%d.tif", directory, spriteNumber, frameNumber);
                    FormatName(shadowNames[0][i], "%sgc%.3ds.%d.tif", directory, spriteNumber, frameNumber);
                } else {
                    FormatName(imageNames[0][i], imagePattern, directory, spriteNumber, kPlainFacingNumber,
                               frameNumber);
                    FormatName(shadowNames[0][i], shadowPattern, directory, spriteNumber, kPlainFacingNumber,
                               frameNumber);
                }
            }
            return sprite.Import(sprite.GetNumFrames(), imageNames[0], shadowNames[0]);
        });
    }
};

// Returns 0 so that callers can return its result directly as the import's failure.
int CityRefuses(const char* action)
{
    EmitFormattedMessage(MessageStream::Out, "\n Illegal unit action (%s) for a city sprite.\n", action);
    return 0;
}

} // namespace

int UnitSpriteGroup::Import(uint16_t spriteNumber, int32_t kind)
{
    // Reads from the current directory and returns the 1 or 0 as is.
    return ImportFromFolder(spriteNumber, kind, ".");
}

Result<void> UnitSpriteGroup::Import(uint16_t spriteNumber, int32_t kind, const char* folder)
{
    return FolderImportResult(
        [&] {
            return ImportFromFolder(spriteNumber, kind, folder);
        },
        kind == kCityKind ? "city" : "unit");
}

int UnitSpriteGroup::ImportFromFolder(uint16_t spriteNumber, int32_t kind, const char* folder)
{
    char scriptFile[kFrameNameSize];
    // Sprite 7 gives "gu07.txt" for a unit; any other kind gives the city name "gc007.txt".
    if (kind == kUnitKind) {
        FormatName(scriptFile, "gu%.2d.txt", spriteNumber);
    } else {
        FormatName(scriptFile, "gc%.3d.txt", spriteNumber);
    }
    ImportPlace place;
    if (!place.Find(folder, spriteNumber, scriptFile)) {
        return 0;
    }
    const char* directory = place.directory;
    const char* scriptName = place.scriptPath.c_str();
    EmitFormattedMessage(MessageStream::Out, "Processing '%s'\n", scriptName);

    Token token(scriptName, folder);
    ActionImport import{*this, token, directory, spriteNumber};
    // Any kind other than kUnitKind follows the city rules below, not only kCityKind.
    const bool unit = kind == kUnitKind;

    // The script must open with the UNIT_SPRITE keyword and a brace.
    if (!token.Match(kw::UNIT_SPRITE) || !token.ExpectOpenBrace()) {
        return 0;
    }

    // Reused for each block's flag; any nonzero value means present.
    int32_t present = 0;
    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_MOVE, &present)) {
        return 0;
    }
    if (present != 0) {
        if (!unit) {
            return CityRefuses("Move");
        }
        if (!import.Faced(ACTION_MOVE, " [Move", "%sgu%.2dma%d.%d.tif", "%sgu%.2dms%d.%d.tif")) {
            return 0;
        }
    }

    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_ATTACK, &present)) {
        return 0;
    }
    if (present != 0) {
        if (!unit) {
            return CityRefuses("Attack");
        }
        // The directional flag comes right after the Attack flag and before the sprite; Export
        // writes it in the same place.
        int32_t directional = 0;
        if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_ATTACK_IS_DIRECTIONAL, &directional)) {
            return 0;
        }
        // Stored as 0 or 1: a script value of 5 is kept as 1.
        attackIsDirectional = directional != 0 ? 1 : 0;
        if (!import.Faced(ACTION_ATTACK, " [Attack", "%sgu%.2daa%d.%d.tif", "%sgu%.2das%d.%d.tif")) {
            return 0;
        }
    }

    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_IDLE, &present)) {
        return 0;
    }
    if (present != 0) {
        // Idle is the only action a city may have; the " [City" label and city = true select the
        // gc pattern.
        if (!import.Plain(ACTION_IDLE, unit ? " [Idle" : " [City", !unit, "%sgu%.2dia%d.%d.tif",
                          "%sgu%.2dis%d.%d.tif")) {
            return 0;
        }
    }

    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_VICTORY, &present)) {
        return 0;
    }
    if (present != 0) {
        if (!unit) {
            return CityRefuses("Victory");
        }
        int32_t death = 0;
        if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_IS_DEATH, &death)) {
            return 0;
        }
        // Set before the Victory sprite is read, so it stays changed if that import then fails.
        isDeath = death != 0 ? 1 : 0;
        if (!import.Plain(ACTION_VICTORY, " [Victory", false, "%sgu%.2dva%d.%d.tif", "%sgu%.2dvs%d.%d.tif")) {
            return 0;
        }
    }

    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_WORK, &present)) {
        return 0;
    }
    if (present != 0) {
        if (!unit) {
            return CityRefuses("Work");
        }
        // Work is faced like Move and Attack, with its own wa/ws file patterns.
        if (!import.Faced(ACTION_WORK, " [Work/A2", "%sgu%.2dwa%d.%d.tif", "%sgu%.2dws%d.%d.tif")) {
            return 0;
        }
    }

    // Work fire points are read only when the plain fire points succeeded.
    if (!ReadPointSets(token, kw::UNIT_SPRITE_FIREPOINTS, firePointCount, firePoints) ||
        !ReadPointSets(token, kw::UNIT_SPRITE_FIREPOINTS_WORK, workFirePointCount, workFirePoints)) {
        return 0;
    }

    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_MOVEOFFSETS, &present)) {
        return 0;
    }
    // With a zero flag, moveOffsets keep whatever they held before (zeros from the constructor).
    if (present != 0 && !ReadBracedPoints(token, moveOffsets)) {
        return 0;
    }

    if (!token.ExpectKeywordInt(kw::UNIT_SPRITE_SHIELDPOINTS, &present)) {
        return 0;
    }
    // For each action in kShieldKeywords order: its keyword, then kFacings points. A failure
    // returns 0 and keeps the points already read.
    if (present != 0) {
        if (!token.ExpectOpenBrace()) {
            return 0;
        }
        for (int action = 0; action < kActionCount; ++action) {
            if (!token.ExpectKeyword(kShieldKeywords[action])) {
                return 0;
            }
            for (POINT& point : shieldPoints[action]) {
                if (!token.ExpectPoint(&point)) {
                    return 0;
                }
            }
        }
        if (!token.ExpectCloseBrace()) {
            return 0;
        }
    }
    // Failures above do not roll back: sprites, flags and points read before the failing step stay
    // in the group.
    return 1;
}

void UnitSpriteGroup::Export(const char* path)
{
    FILE* stream = OpenExportScript(path);
    // An export script that cannot be opened ends the export without output.
    if (stream == nullptr) {
        return;
    }
    fprintf(stream, "%s\n", KeywordName(kw::UNIT_SPRITE));
    fprintf(stream, "{\n");
    // Per action, in Import's order: the keyword, then 0 for an absent sprite, or 1 followed by
    // Attack's directional flag or Victory's death flag, then the sprite and its animation.
    for (int action = 0; action < kActionCount; ++action) {
        fprintf(stream, "\t%s", KeywordName(kActionKeywords[action]));
        Sprite* sprite = sprites[action];
        if (sprite == nullptr) {
            fprintf(stream, "\t0\n\n");
            continue;
        }
        fprintf(stream, "\t1\n");
        if (action == ACTION_ATTACK) {
            fprintf(stream, "\t%s\t%d\n", KeywordName(kw::UNIT_SPRITE_ATTACK_IS_DIRECTIONAL),
                    static_cast<int>(attackIsDirectional));
        } else if (action == ACTION_VICTORY) {
            fprintf(stream, "\t%s\t%d\n", KeywordName(kw::UNIT_SPRITE_IS_DEATH), static_cast<int>(isDeath));
        }
        // Faced sprites are written through FacedSprite's Export; all others through Sprite's.
        if (FacedSprite* faced = dynamic_cast<FacedSprite*>(sprite)) {
            faced->Export(stream);
        } else {
            sprite->Export(stream);
        }
        ExportAnim(stream, action);
    }

    ExportPointSets(stream, kw::UNIT_SPRITE_FIREPOINTS, firePointCount, firePoints);
    ExportPointSets(stream, kw::UNIT_SPRITE_FIREPOINTS_WORK, workFirePointCount, workFirePoints);

    ExportPointSet(stream, kw::UNIT_SPRITE_MOVEOFFSETS, moveOffsets);

    // The shield block is always written with flag 1, so re-importing sets every shield point,
    // defaults included.
    fprintf(stream, "\t%s\t1\n", KeywordName(kw::UNIT_SPRITE_SHIELDPOINTS));
    fprintf(stream, "\t{\t\n");
    for (int action = 0; action < kActionCount; ++action) {
        fprintf(stream, "\t\t%s\n", KeywordName(kShieldKeywords[action]));
        for (const POINT& point : shieldPoints[action]) {
            fprintf(stream, "\t\t\t%d %d\n", static_cast<int>(point.x), static_cast<int>(point.y));
        }
    }
    fprintf(stream, "\t}\n\n");
    fprintf(stream, "}\n");
    fclose(stream);
}

POINT UnitSpriteGroup::GetHotPoint(int32_t action, int32_t facing) const
{
    const Sprite* sprite = GetSprite(action);
    // A missing Idle sprite falls back to the Move sprite.
    if (action == ACTION_IDLE && sprite == nullptr) {
        sprite = sprites[ACTION_MOVE];
    }
    if (sprite == nullptr) {
        return POINT{0, 0};
    }
    // The cast is tried only for sprite type 1; any other type uses the sprite's single hot point.
    const FacedSprite* faced = sprite->GetSpriteType() == 1 ? dynamic_cast<const FacedSprite*>(sprite) : nullptr;
    if (faced == nullptr) {
        return sprite->GetHotPoint();
    }
    int stored = StoredFacing(facing);
    // A facing outside 0 to 7 gives (0, 0); facing 7 reads stored facing 1.
    return stored >= 0 ? faced->GetHotPoint(static_cast<uint16_t>(stored)) : POINT{0, 0};
}

POINT* UnitSpriteGroup::GetFirePoints(uint16_t set)
{
    // The check is against the table size, not firePointCount, so a set at or past the count but
    // below 8 is still returned.
    return set < kMaxFirePointSets ? firePoints[set] : nullptr;
}

POINT* UnitSpriteGroup::GetWorkFirePoints(uint16_t set)
{
    return set < kMaxFirePointSets ? workFirePoints[set] : nullptr;
}

POINT* UnitSpriteGroup::GetShieldPoints(int32_t action)
{
    return action >= 0 && action < kActionCount ? shieldPoints[action] : nullptr;
}

// Move stands in for a missing Idle or Attack (and for any action when forced),
// shown from its first frame; a frame the sprite does not have shows frame 0.
Sprite* UnitSpriteGroup::SpriteShowing(int32_t action, uint16_t frame, int32_t forceMove)
{
    // An action of -2 is treated as Move.
    if (action == -2) {
        action = ACTION_MOVE;
    }
    // The fallback needs a Move sprite; forceMove counts only when it is exactly 1. The frame
    // restarts at 0.
    if (sprites[ACTION_MOVE] != nullptr &&
        (forceMove == 1 || (action == ACTION_IDLE && sprites[ACTION_IDLE] == nullptr) ||
         (action == ACTION_ATTACK && sprites[ACTION_ATTACK] == nullptr))) {
        action = ACTION_MOVE;
        frame = 0;
    }
    Sprite* sprite = GetSprite(action);
    if (sprite != nullptr) {
        // A frame beyond the sprite's count shows frame 0: frame 9 of a 6-frame sprite sets frame
        // 0.
        sprite->SetCurrentFrame(frame < sprite->GetNumFrames() ? frame : 0);
    }
    return sprite;
}

void UnitSpriteGroup::Draw(int32_t action, uint16_t frame, int32_t x, int32_t y, int32_t facing, double scale,
                           int16_t level, uint16_t colour, uint16_t flags, int32_t forceMove, int32_t directional)
{
    Sprite* sprite = SpriteShowing(action, frame, forceMove);
    if (sprite == nullptr) {
        return;
    }
    // A directional of 0 uses Draw; any other value uses DirectionalDraw.
    if (directional == 0) {
        sprite->Draw(x, y, facing, scale, level, colour, flags);
    } else {
        sprite->DirectionalDraw(x, y, facing, scale, level, colour, flags);
    }
}

// Tests what Draw shows: the same fallback to Move (also for a missing
// Attack) and frame 0 for a frame the sprite does not have.
int UnitSpriteGroup::HitTest(int32_t px, int32_t py, int32_t action, uint16_t frame, int32_t x, int32_t y,
                             int32_t facing, double scale, int16_t level, uint16_t colour, uint16_t flags,
                             int32_t forceMove)
{
    Sprite* sprite = SpriteShowing(action, frame, forceMove);
    // No sprite to show means no hit (0).
    return sprite != nullptr ? sprite->HitTest(px, py, x, y, facing, scale, level, colour, flags) : 0;
}
