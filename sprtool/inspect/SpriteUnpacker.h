#pragma once

#include <string>

#include "image/FrameEncoder.h"
#include "sprtool/inspect/FrameFileWriter.h"
#include "sprtool/SpriteScriptFolder.h"

class AnySpriteFile;
class Sprite;
class StagedFiles;
struct FramePixel;

// Takes a loaded sprite file apart into what framesmith rebuilds it from:
// the description script and every frame, shadow and half-size file, under
// framesmith's names for the sprite `script` names. Every frame is encoded
// again from the files' pixels before anything is written, so whatever is
// written rebuilds to the same bytes; what cannot be is refused.
class SpriteUnpacker {
public:
    SpriteUnpacker(const AnySpriteFile& file, const SpriteScript& script, const std::string& dir,
                   FrameFileFormat format, StagedFiles& staged);

    // Throws CommandFailure when the file holds something framesmith cannot
    // build from a script and frames (or not to the same bytes).
    void CheckRebuildable() const;
    // Stages the script and every frame file; throws CommandFailure.
    void Stage();

private:
    struct ActionFiles;
    void StageScript();
    void StageSprite(const ActionFiles& files, const Sprite& sprite);
    void StageMergedFrame(const std::string& label, const std::string& imageStem, const std::string& shadowStem,
                          const EncodedFrame* full, const EncodedFrame* half, uint16_t width, uint16_t height);
    void StageWhiteRuleFrame(const std::string& label, const std::string& stem, const EncodedFrame* full,
                             const EncodedFrame* half, uint16_t width, uint16_t height, bool average);
    void StageImage(const std::string& stem, uint16_t width, uint16_t height, const std::vector<uint32_t>& pixels);
    // The files a stem could be read from that are not being written.
    void RemoveStale(const std::string& stem);
    void Decode(const std::string& label, const EncodedFrame* frame, uint16_t width, uint16_t height,
                std::vector<FramePixel>& pixels) const;
    [[noreturn]] void Refuse(const std::string& reason) const;

    const AnySpriteFile& file_;
    SpriteScript script_;
    std::string dir_;
    std::string framesDir_;
    FrameFileFormat format_;
    StagedFiles& staged_;
    FrameEncodeBuffer buffer_;
};
