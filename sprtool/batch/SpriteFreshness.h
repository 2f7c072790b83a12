#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sprtool/SpriteScriptFolder.h"

// Whether a sprite's .spr still is what converting its inputs would give.
// Each successful conversion leaves, beside the outputs, a record of what it
// read: path, size and modification time to the nanosecond of the script,
// every script it imports and every file in its frames folder named like its
// frames. A later build compares the inputs with that record, so a frame
// replaced by an older copy (`cp -p`, unzip) counts as much as a newer one.
//
// Size and time cannot tell an edit made within the same tick of the file
// clock as the moment the inputs were examined; for such a file the record
// also holds a hash of its contents, which the next build reads and compares.
// Otherwise a build only stats.

struct RecordedFile {
    enum class Role { Script, Import, Frame };

    Role role = Role::Frame;
    std::string path; // relative to the built folder, as framesmith opens it
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    std::string hash; // hex content hash, or "" when size and time tell
    // False for what framesmith could not read (no permission, not a regular
    // file): its conversion went without it, so the next build converts again
    // even when its size and time are unchanged.
    bool readable = true;
};

struct SpriteInputs {
    std::vector<RecordedFile> files; // the script, its imports, then the frame files by name
    // Why the inputs cannot all be examined (a missing import or frames
    // folder), or "". Such a sprite is always converted.
    std::string problem;
};

// The file system's clock now, read from a file it stamps in the record
// folder; 0 when that cannot be written (every file then counts as recent).
std::int64_t FileClockNow(const std::filesystem::path& dir);

// Stats every input of the sprite in `dir`. The script is read for its
// imports only when it or an import differs from the record.
SpriteInputs ExamineInputs(const std::filesystem::path& dir, const SpriteScript& script);

// Hashes the inputs modified at or after `clockNs`: one could still change
// within that tick without its time changing.
void HashRecentInputs(const std::filesystem::path& dir, std::int64_t clockNs, SpriteInputs& inputs);

struct Freshness {
    std::string reason;         // why to convert, or "" when up to date
    bool refreshRecord = false; // up to date, and hashes were read that the record no longer needs
};

// Compares the sprite's output and inputs with its record; reads the contents
// only of files the record holds a hash for.
Freshness JudgeFreshness(const std::filesystem::path& dir, const SpriteScript& script, const SpriteInputs& inputs);

// Records `inputs` (examined before the conversion, so that an edit made while
// it ran still shows next time) with the output as it is now. False with
// *error set when the record cannot be written; the sprite is then converted
// again next time.
bool WriteInputRecord(const std::filesystem::path& dir, const SpriteScript& script, const SpriteInputs& inputs,
                      std::string* error);

// Where the records are kept, relative to the built folder.
extern const char kInputRecordFolder[];
