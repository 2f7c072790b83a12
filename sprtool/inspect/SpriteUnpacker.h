#pragma once

#include <string>

#include "image/FrameEncoder.h"
#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/inspect/FrameFileWriter.h"

class AnySpriteFile;
class Sprite;
class StagedFiles;
struct FramePixel;

// Takes a loaded sprite file apart into what framesmith rebuilds it from:
// the description script and every frame, shadow and half-size file, under
// framesmith's names for the sprite `script` names. Every frame is encoded
// again from the files' pixels before anything is written, so whatever is
// written rebuilds to the same bytes; what cannot be is refused.
//
// With sheets, each action's images, shadows and half-size frames go to one
// sheet each (a row per stored facing, a column per frame), as framesmith
// reads them where the single files are absent. A sheet cannot leave a cell
// out, so the frames of an action with a missing frame (or shadow frame) are
// written as single files.
enum class FrameLayout { Files, Sheets };

class SpriteUnpacker {
public:
    SpriteUnpacker(const AnySpriteFile& file, const SpriteScript& script, const std::string& dir,
                   FrameFileFormat format, FrameLayout layout, StagedFiles& staged);

    // Throws CommandFailure when the file holds something framesmith cannot
    // build from a script and frames (or not to the same bytes).
    void CheckRebuildable() const;
    // Stages the script and every frame file; throws CommandFailure.
    void Stage();

private:
    struct ActionFiles;
    struct Cell;
    struct CellFiles;
    enum class ShadowFile { Never, WhenNeeded, Always };
    void StageScript();
    void StageSprite(const ActionFiles& files, const Sprite& sprite);
    // The cells of one kind of file of an action (images, or projectile
    // shadow frames): as sheets when every cell is there, else as files.
    void StageMergedCells(const ActionFiles& files, const std::vector<Cell>& cells, int rows, uint16_t frames,
                          uint16_t width, uint16_t height);
    void StageWhiteRuleCells(const std::string& code, const std::vector<Cell>& cells, int rows, uint16_t frames,
                             uint16_t width, uint16_t height, bool average);
    CellFiles MergedCellFiles(const Cell& cell, uint16_t width, uint16_t height, ShadowFile shadow);
    CellFiles WhiteRuleCellFiles(const Cell& cell, uint16_t width, uint16_t height, bool average);
    void StageCellFiles(const CellFiles& files, const std::string& imageStem, const std::string& shadowStem,
                        uint16_t width, uint16_t height);
    void StageSheet(const std::string& stem, const std::vector<CellFiles>& cells,
                    std::vector<uint32_t> CellFiles::*part, int rows, uint16_t frames, uint16_t width, uint16_t height);
    void StageImage(const std::string& stem, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
    // The files a stem could be read from that are not being written.
    void RemoveStale(const std::string& stem);
    // The sheets of a sheet stem (and their maps) that are not being written.
    void RemoveStaleSheet(const std::string& sheetStem);
    void Decode(const std::string& label, const EncodedFrame* frame, uint16_t width, uint16_t height,
                std::vector<FramePixel>& pixels) const;
    [[noreturn]] void Refuse(const std::string& reason) const;

    const AnySpriteFile& file_;
    SpriteScript script_;
    std::string dir_;
    std::string framesDir_;
    FrameFileFormat format_;
    FrameLayout layout_;
    StagedFiles& staged_;
    FrameEncodeBuffer buffer_;
};
