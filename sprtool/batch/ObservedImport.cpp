/*
 * Runs framesmith's group import for check with an observer installed, so each sprite's script
 * size, hot points, frame and shadow file names are copied instead of encoded, and scans the
 * script separately for where each sprite block and ANIM frame list stands. RunImport ties these
 * together: it captures library output, clears the recorded script error, runs the import through
 * ImportGroup, copies animation frame lists while the group is alive, then renames every path from
 * the folder's prefix to names as seen from inside the folder. StandInFolder builds a temporary
 * folder of links so that a repaired script can be imported beside the same files.
 */
#include "sprtool/batch/ObservedImport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "common/ConversionError.h"
#include "common/PathInFolder.h"
#include "group/Anim.h"
#include "group/GroupKinds.h"
#include "group/SpriteGroup.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/SpriteImportObserver.h"
#include "sprtool/LibraryMessages.h"

namespace fs = std::filesystem;

namespace {

// Copies what each sprite would read while the import runs.
class Observer : public SpriteImportObserver {
public:
    // Records one entry per call, in the order the import reaches sprites; each facing gets its
    // hot point and a list of numFrames image names, and a shadow list only when the import
    // supplies shadow names.
    int ObserveImport(const ObservedSpriteImport& import) override
    {
        ObservedSprite seen;
        seen.scriptWidth = import.sprite->width;
        seen.scriptHeight = import.sprite->height;
        seen.whiteTransparent = import.whiteTransparent;
        seen.missingImageStops = import.missingImageStops;
        const int count = import.sprite->numFrames;
        for (int facing = 0; facing < import.facings; ++facing) {
            seen.hotPoints.push_back(import.hotPoints[facing]);
            std::vector<std::string> images;
            std::vector<std::string> shadows;
            for (int i = 0; i < count; ++i) {
                images.emplace_back(import.imageNames[facing][i]);
                if (import.shadowNames != nullptr)
                    shadows.emplace_back(import.shadowNames[facing][i]);
            }
            seen.images.push_back(std::move(images));
            if (import.shadowNames != nullptr)
                seen.shadows.push_back(std::move(shadows));
        }
        sprites.push_back(std::move(seen));
        return 1;
    }

    std::vector<ObservedSprite> sprites;
};

// The file name in a "<file> line <n>:" prefix.
std::string FileOfPrefix(const std::string& prefix)
{
    const std::size_t at = prefix.rfind(" line ");
    return at == std::string::npos ? prefix : prefix.substr(0, at);
}

// Where each `keyword` stands, in reading order (imports followed), so that
// the n-th sprite block or ANIM block the import read can be pointed at.
std::vector<ScriptSpot> KeywordSpots(const std::string& scriptName, const std::string& folder, int32_t keyword)
{
    std::vector<ScriptSpot> spots;
    // A tokenizer error ends the scan with the spots found so far; the import itself meets and
    // reports the same error.
    try {
        Token token(scriptName.c_str(), folder.c_str());
        for (int32_t type = token.Type(); type != kw::TOKEN_EOF; type = token.Next()) {
            if (type == keyword)
                spots.push_back({FileOfPrefix(token.ErrorPrefix()), token.TokenLine(), token.TokenColumn()});
        }
    } catch (const ConversionError&) {
        // The import meets the same and reports it.
    }
    return spots;
}

struct SpriteAnims {
    const Sprite* sprite;
    const Anim* anim;
};

// Runs framesmith's group import of the script in `folder` with the observer
// in place. Returns the import's result; the sprites and their animations are
// handed to `found` while the group lives.
int ImportGroup(const SpriteScript& script, const std::string& folder, std::string* stopped,
                const std::function<void(const std::vector<SpriteAnims>&)>& found)
{
    const uint16_t id = static_cast<uint16_t>(script.id);
    try {
        const GroupKind& kind = *FindGroupKind(script.kind);
        std::unique_ptr<SpriteGroup> group = kind.make();
        const int result = kind.import(*group, id, folder.c_str());
        // The sprite and anim pointers gathered here belong to the group, so `found` must copy
        // what it needs before this function returns and the group is freed.
        std::vector<SpriteAnims> pairs;
        for (const ActionEntry& action : kind.actions(*group))
            pairs.push_back({action.sprite, action.anim});
        found(pairs);
        return result;
    } catch (const ConversionError& error) {
        *stopped = error.what();
        return 0;
    }
}

// Where the import read in `folder` names a file: "F/gu07.txt", "F/7/a.tif".
// As the sprite's folder names them: "gu07.txt", and "./7/a.tif" for a frame.
class FolderNames {
public:
    // prefix_ is the folder as PathInFolder joins it to an empty name, empty for the current
    // folder; frames_ adds the frames folder, as "F/" and "F/7/".
    FolderNames(const std::string& folder, const std::string& framesFolder)
        : prefix_(PathInFolder(folder.c_str(), "")), frames_(prefix_ + framesFolder + "/")
    {
    }

    // Nothing to rename for the current folder, whose names are framesmith's.
    bool Same() const { return prefix_.empty(); }

    // Frame adds "./" to any path under the prefix, so "F/7/a.tif" becomes "./7/a.tif"; File only
    // strips it, so "F/gu07.txt" becomes "gu07.txt".
    std::string Frame(const std::string& path) const { return Under(path) ? "./" + path.substr(prefix_.size()) : path; }
    std::string File(const std::string& path) const { return Under(path) ? path.substr(prefix_.size()) : path; }

    // A message names files after a space, a quote or a bracket, never inside a word.
    std::string Text(const std::string& text) const
    {
        if (Same())
            return text;
        std::string renamed;
        std::size_t from = 0;
        std::size_t at = text.find(prefix_);
        while (at != std::string::npos) {
            // A match preceded by any other character is part of a longer word and is left as it
            // is; a match at the very start of the text is renamed.
            if (at > 0 && !StartsAName(text[at - 1])) {
                at = text.find(prefix_, at + 1);
                continue;
            }
            renamed.append(text, from, at - from);
            // Example with prefix "F/": "open 'F/7/a.tif'" becomes "open './7/a.tif'", and "in
            // F/gu07.txt" becomes "in gu07.txt".
            if (text.compare(at, frames_.size(), frames_) == 0)
                renamed += "./";
            from = at + prefix_.size();
            at = text.find(prefix_, from);
        }
        return renamed.append(text, from);
    }

private:
    bool Under(const std::string& path) const { return !Same() && path.compare(0, prefix_.size(), prefix_) == 0; }
    static bool StartsAName(char before)
    {
        return before == ' ' || before == '\'' || before == '"' || before == '(' || before == '\n' || before == '\t';
    }

    std::string prefix_;
    std::string frames_;
};

} // namespace

ImportRun RunImport(const SpriteScript& script, const std::string& folder)
{
    ImportRun run;
    Observer observer;
    const std::string path = PathInFolder(folder.c_str(), script.scriptName.c_str());
    {
        // Everything the library prints from here until Finish, the keyword scans included, ends
        // up in run.printed.
        LibraryMessageCapture capture;
        run.blocks = KeywordSpots(path, folder, kw::SPRITE_NUM_FRAMES);
        run.animFrames = KeywordSpots(path, folder, kw::ANIM_FRAME_DATA);
        // Clearing first means FirstScriptError afterwards reports this run's first error, not one
        // left from an earlier run.
        ClearFirstScriptError();
        // The observer stays installed only until the end of this block.
        ScopedSpriteImportObserver installed(&observer);
        run.result = ImportGroup(script, folder, &run.stopped, [&](const std::vector<SpriteAnims>& pairs) {
            for (const SpriteAnims& pair : pairs) {
                // Actions lacking a sprite or an animation add no entry, so run.anims can be
                // shorter than the list of actions.
                if (pair.sprite == nullptr || pair.anim == nullptr)
                    continue;
                std::vector<uint16_t> frames;
                // The frame numbers are copied here because the animation is freed with the group
                // once ImportGroup returns.
                for (uint16_t step = 0; step < pair.anim->numFrames && pair.anim->frames != nullptr; ++step)
                    frames.push_back(pair.anim->frames[step]);
                run.anims.emplace_back(pair.sprite->numFrames, std::move(frames));
            }
        });
        run.printed = capture.Finish();
    }
    if (const ScriptErrorRecord* error = FirstScriptError())
        run.error = *error;
    run.sprites = std::move(observer.sprites);
    const FolderNames names(folder, script.framesFolder);
    // In the current folder the import already names files as framesmith run there does, so
    // nothing is renamed.
    if (names.Same())
        return run;
    for (ObservedSprite& sprite : run.sprites) {
        // Image and shadow names are frame paths and gain "./"; spot and error files are script
        // names and only lose the prefix.
        for (auto* lists : {&sprite.images, &sprite.shadows}) {
            for (std::vector<std::string>& list : *lists) {
                for (std::string& name : list)
                    name = names.Frame(name);
            }
        }
    }
    for (auto* spots : {&run.blocks, &run.animFrames}) {
        for (ScriptSpot& spot : *spots)
            spot.file = names.File(spot.file);
    }
    if (run.error) {
        run.error->file = names.File(run.error->file);
        run.error->message = names.Text(run.error->message);
    }
    run.stopped = names.Text(run.stopped);
    run.printed = names.Text(run.printed);
    return run;
}

StandInFolder::StandInFolder(const std::string& folder, const std::string& scriptName) : scriptName_(scriptName)
{
    // mkdtemp replaces the trailing XXXXXX in place; when it fails path_ stays empty and Made
    // stays false.
    std::string pattern = (fs::temp_directory_path() / "sprtool-check-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    path_ = pattern;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The script is left out so that Write can put the repaired copy in its place.
        if (name == scriptName_)
            continue;
        // Absolute targets keep each link pointing at the same entry from inside the temporary
        // folder.
        fs::create_symlink(fs::absolute(entry.path()), fs::path(path_) / name, error);
        // After a link fails, path_ is cleared and Made stays false.
        if (error) {
            path_.clear();
            return;
        }
    }
    // An error from opening the sprite's folder leaves the loop unrun, so Made is false while
    // path_ is kept and removed by the destructor.
    made_ = !error;
}

StandInFolder::~StandInFolder()
{
    std::error_code error;
    if (!path_.empty())
        fs::remove_all(path_, error); // the links, never what they point at
}

bool StandInFolder::Write(const std::string& text) const
{
    // Truncating lets each Write replace the script rather than extend it; binary mode keeps the
    // text byte for byte.
    std::ofstream file(ScriptPath(), std::ios::binary | std::ios::trunc);
    file << text;
    return file.good();
}
