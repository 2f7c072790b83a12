/*
 * Turns a loaded sprite file back into the inputs framesmith builds it from: a description script
 * plus frame images, written either one file per frame or as sheets with one cell per frame.
 * CheckRebuildable refuses files whose contents no script can produce, or that the library does
 * not save back to identical bytes. Stage then picks the action list and file codes for the file
 * kind. For each present sprite, it decodes every stored frame to pixels, re-encodes them with
 * framesmith's encoders, and refuses unless the result matches the stored frame. Every output goes
 * through staged_.Add as a writer given a temporary path. Files framesmith would read in place of
 * the staged ones are passed to staged_.RemoveStale.
 */
#include "sprtool/inspect/SpriteUnpacker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "common/ConversionError.h"
#include "group/Anim.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFile.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/HalfFrameFiles.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/inspect/FramePixels.h"
#include "sprtool/inspect/SheetGrid.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/StagedFiles.h"

namespace {

// SpriteTypeOf maps each shape to one sprite type: Plain to 0, Faced to 1 and
// FacedWithShadowFrames to 2.
enum class SpriteShape { Plain, Faced, FacedWithShadowFrames };

// The sprite class each shape is imported as.
uint16_t SpriteTypeOf(SpriteShape shape)
{
    return shape == SpriteShape::Plain ? 0 : shape == SpriteShape::Faced ? 1 : 2;
}

// Reads in 64 KiB chunks. A file that cannot be opened gives an empty string, the same as an empty
// file does.
std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    if (FILE* stream = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
            bytes.append(chunk, got);
        std::fclose(stream);
    }
    return bytes;
}

// Returns true only when every byte was written and the close succeeded; the stream is closed even
// after a short write.
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fclose(stream) == 0 && written;
}

// A count of 0 counts as all zero.
bool PointsAreZero(const POINT* points, int count)
{
    for (int i = 0; i < count; ++i) {
        if (points[i].x != 0 || points[i].y != 0)
            return false;
    }
    return true;
}

// Gives labels such as "Move facing 2 frame 0".
std::string FacingFrameLabel(const std::string& action, int facing, int frame)
{
    return action + " facing " + std::to_string(facing) + " frame " + std::to_string(frame);
}

} // namespace

// How the group's import names one action's frame files: stem + code +
// (facing number) + "." + frame number.
struct SpriteUnpacker::ActionFiles {
    std::string action;
    SpriteShape shape;
    // The code that follows the script's base name in this action's image file names.
    const char* imageCode;
    const char* shadowCode; // null: the action reads no shadow files
    int fixedFacing;        // the facing number in plain sprites' names, or 0 for none
};

// The frames folder is script.framesFolder inside dir, and every frame and sheet path is built
// under framesDir_.
SpriteUnpacker::SpriteUnpacker(const AnySpriteFile& file, const SpriteScript& script, const std::string& dir,
                               FrameFileFormat format, FrameLayout layout, StagedFiles& staged)
    : file_(file),
      script_(script),
      dir_(dir),
      framesDir_(dir + "/" + script.framesFolder),
      format_(format),
      layout_(layout),
      staged_(staged)
{
}

// Always throws, so code after a call runs only when nothing was refused.
void SpriteUnpacker::Refuse(const std::string& reason) const
{
    throw CommandFailure(file_.Path(), "framesmith cannot rebuild it: " + reason);
}

void SpriteUnpacker::CheckRebuildable() const
{
    // A city sprite may have only its Idle action.
    const bool city = script_.kind == 'c';
    for (const GroupAction& action : file_.Actions()) {
        if (action.sprite == nullptr)
            continue;
        if (city && action.name != "Idle")
            Refuse("it has a " + action.name + " action, which a city sprite cannot have");
        if (action.sprite->GetNumFrames() > kMaxSpriteFrames)
            Refuse(action.name + " has " + std::to_string(action.sprite->GetNumFrames()) + " frames, more than the " +
                   std::to_string(kMaxSpriteFrames) + " a sprite can hold");
        // An action without an animation record is refused even when its sprite is present.
        if (action.anim == nullptr)
            Refuse(action.name + " has no animation record, which every converted action has");
    }

    if (UnitSpriteGroup* unit = file_.Unit()) {
        struct Flag {
            const char* keyword;
            int32_t value;
            bool actionPresent;
        };
        // Each flag is paired with the group's sprite at index 1 or 3. A value of 1 is accepted
        // only when that sprite exists, and any value other than 0 or 1 is refused.
        const Flag flags[] = {
            {"UNIT_SPRITE_ATTACK_IS_DIRECTIONAL", unit->GetAttackIsDirectional(), unit->GetSprite(1) != nullptr},
            {"UNIT_SPRITE_IS_DEATH", unit->GetIsDeath(), unit->GetSprite(3) != nullptr}};
        for (const Flag& flag : flags) {
            // The import sets a flag to 0 or 1, and only with its action.
            if (flag.value != 0 && (flag.value != 1 || !flag.actionPresent))
                Refuse(std::string(flag.keyword) + " is " + std::to_string(flag.value) +
                       ", which its script cannot give (0, or 1 with its action)");
        }
        // For both kinds of fire point, the sets from the count up to kMaxFirePointSets must hold
        // only zero points. With a count of 2, sets 2 onward are checked, each over kStoredFacings
        // points.
        const uint16_t counts[] = {unit->GetFirePointCount(), unit->GetWorkFirePointCount()};
        for (int kind = 0; kind < 2; ++kind) {
            if (counts[kind] > UnitSpriteGroup::kMaxFirePointSets)
                Refuse(std::to_string(counts[kind]) + " fire-point sets, more than a script can give");
            for (int set = counts[kind]; set < UnitSpriteGroup::kMaxFirePointSets; ++set) {
                const POINT* points = kind == 0 ? unit->GetFirePoints(static_cast<uint16_t>(set))
                                                : unit->GetWorkFirePoints(static_cast<uint16_t>(set));
                if (!PointsAreZero(points, kStoredFacings))
                    Refuse("fire points beyond the set count, which a script cannot give");
            }
        }
    }
    if (ProjectileSpriteGroup* projectile = file_.Projectile()) {
        const int32_t count = projectile->GetFirePointCount();
        // The projectile count is signed, so a negative count is refused as well.
        if (count < 0 || count > ProjectileSpriteGroup::kMaxFirePointSets)
            Refuse(std::to_string(count) + " fire-point sets, more than a script can give");
        for (int set = count; set < ProjectileSpriteGroup::kMaxFirePointSets; ++set) {
            if (!PointsAreZero(projectile->GetFirePoints(set), kStoredFacings))
                Refuse("fire points beyond the set count, which a script cannot give");
        }
    }
    // Action 0 is the effect and action 1 the flash. Their frame counts must agree unless either
    // is absent or the effect has no frames.
    if (file_.FileKind() == FILE_KIND_EFFECT) {
        const Sprite* effect = file_.Actions()[0].sprite;
        const Sprite* flash = file_.Actions()[1].sprite;
        if (effect != nullptr && flash != nullptr && effect->GetNumFrames() != 0 &&
            flash->GetNumFrames() != effect->GetNumFrames())
            Refuse("its flash has another number of frames than its effect");
    }

    // What the reader does not keep (bytes after the body, say) is not rebuilt:
    // the group as loaded must write the file again as it is.
    char name[] = "/tmp/sprtool-unpack.XXXXXX";
    // mkstemp creates the file under a unique name. The descriptor is closed at once, because Save
    // needs only the name and writes the file again.
    const int fd = mkstemp(name);
    if (fd < 0)
        throw CommandFailure(file_.Path(), "cannot make a temporary file to check it");
    close(fd);
    LibraryMessageCapture capture;
    const bool saved = static_cast<bool>(file_.Save(name));
    capture.Finish();
    // The temporary copy is read and removed before the comparison, so it is gone whether or not
    // the check refuses. A failed save or any byte difference refuses.
    const std::string again = ReadWholeFile(name);
    std::remove(name);
    if (!saved || again != ReadWholeFile(file_.Path()))
        Refuse(
            "the sprite library does not write it back to the same bytes (data it does not read, or a layout "
            "framesmith does not write)");
}

// The folders and the script are staged first. Entry i of the action list is paired with the
// file's action i, so each kind's list must follow the order of file_.Actions(). City units name
// their idle frames with codes a and s and no facing number, while other units use ia and is with
// facing number 4.
void SpriteUnpacker::Stage()
{
    staged_.MakeFolder(dir_);
    staged_.MakeFolder(framesDir_);
    StageScript();

    std::vector<ActionFiles> actions;
    switch (file_.FileKind()) {
    case FILE_KIND_UNIT:
        if (script_.kind == 'c') {
            actions = {{"Move", SpriteShape::Faced, "ma", "ms", 0},
                       {"Attack", SpriteShape::Faced, "aa", "as", 0},
                       {"Idle", SpriteShape::Plain, "a", "s", 0},
                       {"Victory", SpriteShape::Plain, "va", "vs", 0},
                       {"Work", SpriteShape::Faced, "wa", "ws", 0}};
        } else {
            actions = {{"Move", SpriteShape::Faced, "ma", "ms", 0},
                       {"Attack", SpriteShape::Faced, "aa", "as", 0},
                       {"Idle", SpriteShape::Plain, "ia", "is", 4},
                       {"Victory", SpriteShape::Plain, "va", "vs", 4},
                       {"Work", SpriteShape::Faced, "wa", "ws", 0}};
        }
        break;
    case FILE_KIND_PROJECTILE:
        actions = {{"Move", SpriteShape::FacedWithShadowFrames, "ma", "ms", 0}};
        break;
    case FILE_KIND_EFFECT:
        actions = {{"Effect", SpriteShape::Plain, "ea", "es", 0}, {"Flash", SpriteShape::Plain, "fa", nullptr, 0}};
        break;
    case FILE_KIND_GOOD:
        actions = {{"Idle", SpriteShape::Plain, "a", "s", 0}};
        break;
    default:
        // Refuse throws, so this case needs no break.
        Refuse("a single sprite file has no description script");
    }

    // The capture spans every StageSprite call and ends when Stage returns.
    LibraryMessageCapture capture; // the encoders' messages, should a frame be refused
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Sprite* sprite = file_.Actions()[i].sprite;
        if (sprite != nullptr)
            StageSprite(actions[i], *sprite);
    }
}

// Export writes the script straight to the temporary path, so its header line names that path. The
// writer swaps in the final path and writes the script again. When that header line is not found,
// the reason is the library's last message, or a fixed fallback.
void SpriteUnpacker::StageScript()
{
    const std::string path = dir_ + "/" + script_.scriptName;
    staged_.Add(path, [&](const std::string& temporaryPath, std::string& reason) {
        LibraryMessageCapture capture;
        const Result<void> exported = file_.Export(temporaryPath.c_str());
        const std::string messages = capture.Finish();
        if (!exported) {
            reason = exported.Reason();
            return false;
        }
        std::string script = ReadWholeFile(temporaryPath);
        // The header line names the file written: the final name.
        const std::string written = "0 # " + temporaryPath + "\n";
        const std::size_t at = script.find(written);
        if (at == std::string::npos) {
            reason = LastLibraryMessage(messages, "the script could not be written");
            return false;
        }
        script.replace(at, written.size(), "0 # " + path + "\n");
        if (!WriteWholeFile(temporaryPath, script)) {
            reason = "cannot write the script";
            return false;
        }
        return true;
    });
}

// One frame of an action as framesmith names its files, with what the sprite stores for it.
struct SpriteUnpacker::Cell {
    std::string label;
    std::string imageStem;
    std::string shadowStem; // empty: the frame reads no shadow file
    // full and half may be null for a frame the sprite lacks.
    const EncodedFrame* full;
    const EncodedFrame* half;
};

// The files of one frame, checked to encode to what the sprite stores.
struct SpriteUnpacker::CellFiles {
    // present stays false for a missing frame, and then nothing is staged for it; shadowFile and
    // halfFile tell which of the other vectors are filled.
    bool present = false;
    bool shadowFile = false;
    bool halfFile = false;
    std::vector<uint32_t> image, shadow, halfImage, halfShadow;
};

// The sprite's type must match the one its shape is imported as. A plain sprite gives one row of
// cells. A faced sprite gives one row per stored facing, each with its frames in order, and the
// cell list keeps that order for the sheet.
void SpriteUnpacker::StageSprite(const ActionFiles& files, const Sprite& sprite)
{
    if (sprite.GetSpriteType() != SpriteTypeOf(files.shape))
        Refuse(files.action + " is a sprite of type " + std::to_string(sprite.GetSpriteType()) +
               ", which framesmith does not make for it");
    const uint16_t width = sprite.GetWidth();
    const uint16_t height = sprite.GetHeight();
    // A stem is the base name, the code, the facing number unless it is 0, then the absolute frame
    // number. With base name tank, code ia, facing number 4, first frame 10 and frame 2, this
    // gives tankia4.12. A null code gives an empty stem, which means no file.
    const auto stem = [&](const char* code, int facingNumber, int frame) {
        if (code == nullptr)
            return std::string();
        std::string name = script_.baseName + code;
        if (facingNumber != 0)
            name += std::to_string(facingNumber);
        return name + "." + std::to_string(sprite.GetFirstFrame() + frame);
    };
    const uint16_t frames = sprite.GetNumFrames();
    std::vector<Cell> cells;
    switch (files.shape) {
    case SpriteShape::Plain:
        for (uint16_t i = 0; i < frames; ++i) {
            cells.push_back({files.action + " frame " + std::to_string(i), stem(files.imageCode, files.fixedFacing, i),
                             stem(files.shadowCode, files.fixedFacing, i), sprite.GetFrame(i), sprite.GetHalfFrame(i)});
        }
        StageMergedCells(files, cells, 1, frames, width, height);
        break;
    case SpriteShape::Faced: {
        const auto& faced = static_cast<const FacedSprite&>(sprite);
        for (uint16_t facing = 0; facing < kStoredFacings; ++facing) {
            for (uint16_t i = 0; i < frames; ++i) {
                const std::string label = FacingFrameLabel(files.action, facing, i);
                const EncodedFrame* full = faced.GetFacingFrame(facing, i);
                const EncodedFrame* half = faced.GetFacingHalfFrame(facing, i);
                // A faced sprite must have both sizes of every frame, whereas a plain sprite may
                // lack a frame, which MergedCellFiles then skips.
                if (full == nullptr || half == nullptr)
                    Refuse(label + " is missing, and framesmith stops at a missing frame of a faced sprite");
                // Facing numbers in file names start at 1, which leaves 0 to mean no number.
                cells.push_back(
                    {label, stem(files.imageCode, facing + 1, i), stem(files.shadowCode, facing + 1, i), full, half});
            }
        }
        StageMergedCells(files, cells, kStoredFacings, frames, width, height);
        break;
    }
    case SpriteShape::FacedWithShadowFrames: {
        const auto& faced = static_cast<const FacedSpriteWshadow&>(sprite);
        // The shadow flag must be nonzero and, checked next, exactly 1.
        if (faced.GetHasShadows() == 0)
            Refuse(files.action + " keeps no shadow frames, and framesmith always stores them");
        // The reader takes any other value as "shadows stored" and keeps it to
        // write back, but framesmith's sprite always holds 1.
        if (faced.GetHasShadows() != 1)
            Refuse(files.action + "'s shadow flag is " + std::to_string(faced.GetHasShadows()) +
                   ", and framesmith always writes 1");
        std::vector<Cell> shadows;
        for (uint16_t facing = 0; facing < kStoredFacings; ++facing) {
            for (uint16_t i = 0; i < frames; ++i) {
                const std::string label = FacingFrameLabel(files.action, facing, i);
                const EncodedFrame* image = faced.GetFacingFrame(facing, i);
                const EncodedFrame* halfImage = faced.GetFacingHalfFrame(facing, i);
                const EncodedFrame* shadow = faced.GetFacingShadow(facing, i);
                const EncodedFrame* halfShadow = faced.GetFacingHalfShadow(facing, i);
                // Full and half sizes must come together, for images and for shadows alike, and a
                // shadow needs its image; an image may still lack its shadow.
                if ((image == nullptr) != (halfImage == nullptr) || (shadow == nullptr) != (halfShadow == nullptr) ||
                    (image == nullptr && shadow != nullptr))
                    Refuse(label + " lacks a frame or half-size frame that framesmith would have made with it");
                // Images and shadows go into separate cell lists with no shadow stem, since each
                // is written as image files of its own.
                cells.push_back({label, stem(files.imageCode, facing + 1, i), "", image, halfImage});
                shadows.push_back({label + " shadow", stem(files.shadowCode, facing + 1, i), "", shadow, halfShadow});
            }
        }
        // Half-size images are encoded with averaging, and half-size shadows without it.
        StageWhiteRuleCells(files.imageCode, cells, kStoredFacings, frames, width, height, true);
        StageWhiteRuleCells(files.shadowCode, shadows, kStoredFacings, frames, width, height, false);
        break;
    }
    }
}

// A frame that cannot be decoded is reported as damage rather than as a refusal.
void SpriteUnpacker::Decode(const std::string& label, const EncodedFrame* frame, uint16_t width, uint16_t height,
                            std::vector<FramePixel>& pixels) const
{
    std::string reason;
    if (!DecodeFramePixels(frame, width, height, pixels, reason))
        throw CommandFailure(file_.Path(), "damaged: " + label + ": " + reason);
}

namespace {

template <typename Cells>
bool EveryCellThere(const Cells& cells)
{
    // An empty list, or any cell without a full frame, sends the caller to the one-file-per-frame
    // layout.
    return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const auto& cell) {
        return cell.full != nullptr;
    });
}

} // namespace

// In the sheet layout every cell is made first, so the shadow decision covers the whole action.
// The closing RemoveStaleSheet calls skip whichever extension is being staged, so after the sheet
// branch they remove only leftovers and any frame map.
void SpriteUnpacker::StageMergedCells(const ActionFiles& files, const std::vector<Cell>& cells, int rows,
                                      uint16_t frames, uint16_t width, uint16_t height)
{
    const bool shadows = files.shadowCode != nullptr;
    const std::string imageSheet = script_.baseName + files.imageCode + ".sheet";
    const std::string shadowSheet = shadows ? script_.baseName + files.shadowCode + ".sheet" : "";
    if (layout_ == FrameLayout::Sheets && EveryCellThere(cells)) {
        std::vector<CellFiles> made;
        for (const Cell& cell : cells)
            made.push_back(MergedCellFiles(cell, width, height, shadows ? ShadowFile::WhenNeeded : ShadowFile::Never));
        // A shadow sheet has a cell for every frame: those without shadow pixels get a plain white one.
        const bool shadowSheetNeeded = std::any_of(made.begin(), made.end(), [](const CellFiles& cell) {
            return cell.shadowFile;
        });
        // Remaking a cell with ShadowFile::Always changes its image as well, since
        // MergedFrameImage is given the shadow choice.
        for (std::size_t i = 0; i < cells.size() && shadowSheetNeeded; ++i) {
            if (!made[i].shadowFile)
                made[i] = MergedCellFiles(cells[i], width, height, ShadowFile::Always);
        }
        // halfFile depends only on the shared width and height, so the first cell speaks for all
        // of them. A width or height of 1 halves to 0, and then no half sheet is made.
        const bool halfSheet = made.front().halfFile;
        StageSheet(imageSheet, made, &CellFiles::image, rows, frames, width, height);
        if (halfSheet)
            StageSheet(script_.baseName + files.imageCode + ".half.sheet", made, &CellFiles::halfImage, rows, frames,
                       width >> 1, height >> 1);
        if (shadowSheetNeeded) {
            StageSheet(shadowSheet, made, &CellFiles::shadow, rows, frames, width, height);
            if (halfSheet)
                StageSheet(script_.baseName + files.shadowCode + ".half.sheet", made, &CellFiles::halfShadow, rows,
                           frames, width >> 1, height >> 1);
        }
        // A single file would be read in place of its cell.
        for (const Cell& cell : cells) {
            RemoveStale(cell.imageStem);
            if (shadows)
                RemoveStale(cell.shadowStem);
        }
    } else {
        // In the per-file layout, a missing frame simply stages nothing.
        for (const Cell& cell : cells)
            StageCellFiles(MergedCellFiles(cell, width, height, shadows ? ShadowFile::WhenNeeded : ShadowFile::Never),
                           cell.imageStem, cell.shadowStem, width, height);
    }
    // A sheet would give the frames and shadows no file is written for.
    RemoveStaleSheet(imageSheet);
    RemoveStaleSheet(script_.baseName + files.imageCode + ".half.sheet");
    if (shadows) {
        RemoveStaleSheet(shadowSheet);
        RemoveStaleSheet(script_.baseName + files.shadowCode + ".half.sheet");
    }
}

// Works like StageMergedCells, but each cell is one image with no shadow file, and average is
// passed through to the half-size encoder.
void SpriteUnpacker::StageWhiteRuleCells(const std::string& code, const std::vector<Cell>& cells, int rows,
                                         uint16_t frames, uint16_t width, uint16_t height, bool average)
{
    const std::string sheet = script_.baseName + code + ".sheet";
    const std::string halfSheet = script_.baseName + code + ".half.sheet";
    if (layout_ == FrameLayout::Sheets && EveryCellThere(cells)) {
        std::vector<CellFiles> made;
        for (const Cell& cell : cells)
            made.push_back(WhiteRuleCellFiles(cell, width, height, average));
        StageSheet(sheet, made, &CellFiles::image, rows, frames, width, height);
        if (made.front().halfFile)
            StageSheet(halfSheet, made, &CellFiles::halfImage, rows, frames, width >> 1, height >> 1);
        for (const Cell& cell : cells)
            RemoveStale(cell.imageStem);
    } else {
        for (const Cell& cell : cells)
            StageCellFiles(WhiteRuleCellFiles(cell, width, height, average), cell.imageStem, "", width, height);
    }
    RemoveStaleSheet(sheet);
    RemoveStaleSheet(halfSheet);
}

// When both sizes are missing, the result is empty; when exactly one is missing, or a size is
// zero, the frame is refused.
SpriteUnpacker::CellFiles SpriteUnpacker::MergedCellFiles(const Cell& cell, uint16_t width, uint16_t height,
                                                          ShadowFile shadow)
{
    CellFiles files;
    const std::string& label = cell.label;
    const EncodedFrame* full = cell.full;
    const EncodedFrame* half = cell.half;
    if (full == nullptr && half == nullptr)
        return files; // a frame missing at conversion: no file, so the rebuild misses it again
    if (full == nullptr || half == nullptr)
        Refuse(label + " has a full-size or a half-size frame without the other");
    const uint16_t halfWidth = width >> 1;
    const uint16_t halfHeight = height >> 1;
    if (width == 0 || height == 0)
        Refuse(label + " is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, and no frame file can be that small");
    std::vector<FramePixel> fullPixels;
    std::vector<FramePixel> halfPixels;
    Decode(label, full, width, height, fullPixels);
    Decode(label + " (half size)", half, halfWidth, halfHeight, halfPixels);

    files.present = true;
    // A width or height of 1 halves to 0, so such frames get no half file, and the half encoder is
    // given null half pixels.
    files.halfFile = halfWidth != 0 && halfHeight != 0;
    // Always forces a shadow file, WhenNeeded makes one only when the full or half pixels need it,
    // and Never makes none.
    files.shadowFile = shadow == ShadowFile::Always || (shadow == ShadowFile::WhenNeeded &&
                                                        (NeedsShadowFile(fullPixels) || NeedsShadowFile(halfPixels)));
    const bool shadowFile = files.shadowFile;
    files.image = MergedFrameImage(fullPixels, shadowFile);
    if (shadowFile)
        files.shadow = MergedFrameShadow(fullPixels);
    if (files.halfFile) {
        files.halfImage = MergedFrameImage(halfPixels, shadowFile);
        if (shadowFile)
            files.halfShadow = MergedFrameShadow(halfPixels);
    }

    // framesmith's own encoding of these files must give the stored frames.
    const uint32_t* shadowPixels = shadowFile ? files.shadow.data() : nullptr;
    try {
        // The encoder is given a copy, so files.image is staged as made whatever the encoder does
        // with its input buffer.
        std::vector<uint32_t> scratch = files.image;
        // The unique_ptr releases each re-encoded frame even when a refusal throws.
        std::unique_ptr<EncodedFrame, void (*)(EncodedFrame*)> again(
            EncodeMergedFrame(scratch.data(), shadowPixels, width, height, buffer_), ReleaseEncodedFrame);
        if (!SameEncodedFrame(again.get(), full))
            Refuse(label + " is not stored as framesmith encodes its pixels");
        // The half frame is encoded from the full image together with the half images, and it must
        // match the stored half frame too.
        again.reset(EncodeMergedHalfFrame(
            files.image.data(), shadowPixels, files.halfFile ? files.halfImage.data() : nullptr,
            files.halfFile && shadowFile ? files.halfShadow.data() : nullptr, width, height, buffer_));
        if (!SameEncodedFrame(again.get(), half))
            Refuse(label + ": the half-size frame is not stored as framesmith encodes its pixels");
    } catch (const ConversionError&) {
        // An encoder that rejects the pixels is reported as a refusal.
        Refuse(label + " holds pixels framesmith refuses");
    }
    return files;
}

SpriteUnpacker::CellFiles SpriteUnpacker::WhiteRuleCellFiles(const Cell& cell, uint16_t width, uint16_t height,
                                                             bool average)
{
    CellFiles files;
    const std::string& label = cell.label;
    // Only the full frame is tested here; when it is null, the cell stages nothing.
    if (cell.full == nullptr)
        return files;
    if (width == 0 || height == 0)
        Refuse(label + " is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, and no frame file can be that small");
    const uint16_t halfWidth = width >> 1;
    const uint16_t halfHeight = height >> 1;
    std::vector<FramePixel> fullPixels;
    std::vector<FramePixel> halfPixels;
    Decode(label, cell.full, width, height, fullPixels);
    Decode(label + " (half size)", cell.half, halfWidth, halfHeight, halfPixels);
    files.present = true;
    files.halfFile = halfWidth != 0 && halfHeight != 0;
    files.image = WhiteRuleFrameImage(fullPixels);
    if (files.halfFile)
        files.halfImage = WhiteRuleFrameImage(halfPixels);
    try {
        std::unique_ptr<EncodedFrame, void (*)(EncodedFrame*)> again(
            EncodeFrameWhiteTransparent(files.image.data(), width, height, buffer_), ReleaseEncodedFrame);
        if (!SameEncodedFrame(again.get(), cell.full))
            Refuse(label + " is not stored as framesmith encodes its pixels");
        again.reset(EncodeWhiteTransparentHalfFrame(
            files.image.data(), files.halfFile ? files.halfImage.data() : nullptr, width, height, average, buffer_));
        if (!SameEncodedFrame(again.get(), cell.half))
            Refuse(label + ": the half-size frame is not stored as framesmith encodes its pixels");
    } catch (const ConversionError&) {
        Refuse(label + " holds pixels framesmith refuses");
    }
    return files;
}

// A missing cell writes nothing, but stale files under its stems are still removed. RemoveStale
// keeps whichever file is being staged, so the files just staged survive it. An empty shadow stem
// ends the call, so white-rule cells and actions with no shadow code touch no shadow files.
void SpriteUnpacker::StageCellFiles(const CellFiles& files, const std::string& imageStem, const std::string& shadowStem,
                                    uint16_t width, uint16_t height)
{
    const uint16_t halfWidth = width >> 1;
    const uint16_t halfHeight = height >> 1;
    if (files.present) {
        StageImage(imageStem, width, height, files.image);
        if (files.halfFile)
            StageImage(imageStem + ".half", halfWidth, halfHeight, files.halfImage);
    }
    RemoveStale(imageStem);
    if (shadowStem.empty())
        return;
    if (files.shadowFile) {
        StageImage(shadowStem, width, height, files.shadow);
        if (files.halfFile)
            StageImage(shadowStem + ".half", halfWidth, halfHeight, files.halfShadow);
    }
    RemoveStale(shadowStem);
}

// part picks which image of each cell goes into the sheet, for example &CellFiles::halfImage. The
// sheet is width x frames wide and height x rows high, so 6 frames of 64 x 48 in one row make 384
// x 48. The size check comes first, and the message widens to 64 bits so that large products print
// correctly.
void SpriteUnpacker::StageSheet(const std::string& stem, const std::vector<CellFiles>& cells,
                                std::vector<uint32_t> CellFiles::*part, int rows, uint16_t frames, uint16_t width,
                                uint16_t height)
{
    // framesmith reads a sheet as it reads a frame file, within a frame file's sizes.
    if (!SheetWithinReadLimits(rows, frames, width, height))
        Refuse("its sheet " + stem + " would be " + std::to_string(uint64_t{width} * frames) + " x " +
               std::to_string(uint64_t{height} * static_cast<uint64_t>(rows)) +
               " pixels, more than framesmith reads from one file (unpack it with --layout files)");
    std::vector<const std::vector<uint32_t>*> parts;
    for (const CellFiles& cell : cells)
        parts.push_back(&(cell.*part));
    StageImage(stem, uint32_t{width} * frames, uint32_t{height} * static_cast<uint32_t>(rows),
               AssembleSheet(parts, rows, frames, width, height));
}

// The writer captures by reference and is given the temporary path plus a reason to fill in on
// failure.
void SpriteUnpacker::StageImage(const std::string& stem, uint32_t width, uint32_t height,
                                const std::vector<uint32_t>& pixels)
{
    staged_.Add(framesDir_ + "/" + stem + FrameFileExtension(format_),
                [&](const std::string& temporaryPath, std::string& reason) {
                    return WriteFrameFile(temporaryPath, format_, width, height, pixels, reason);
                });
}

// Checks both NAME and NAME.half. A staged .tif needs nothing removed, since it is read first.
// Otherwise any .tif is removed, and so is the .png unless it is being staged.
void SpriteUnpacker::RemoveStale(const std::string& stem)
{
    // framesmith reads NAME.tif, or NAME.png when there is no NAME.tif: a file
    // that would be read in place of (or beside) what is written must go.
    for (const std::string& name : {stem, stem + ".half"}) {
        const std::string tiff = framesDir_ + "/" + name + ".tif";
        const std::string png = framesDir_ + "/" + name + ".png";
        if (staged_.Adds(tiff))
            continue;
        staged_.RemoveStale(tiff, "framesmith would read it for this sprite");
        if (!staged_.Adds(png))
            staged_.RemoveStale(png, "framesmith would read it for this sprite");
    }
}

// Any frame map is always removed. The .tif and .png follow the same rule as in RemoveStale, so a
// staged sheet is kept.
void SpriteUnpacker::RemoveStaleSheet(const std::string& sheetStem)
{
    // Read as a frame file is, .tif before .png; a frame map beside it would
    // place the cells instead of the grid.
    const std::string stem = framesDir_ + "/" + sheetStem;
    const std::string why = "framesmith would read this sprite's frames from it";
    staged_.RemoveStale(stem + ".json", why);
    if (staged_.Adds(stem + ".tif"))
        return;
    staged_.RemoveStale(stem + ".tif", why);
    if (!staged_.Adds(stem + ".png"))
        staged_.RemoveStale(stem + ".png", why);
}
