#pragma once

#include <memory>
#include <string>

#include "common/FolderListings.h"
#include "sprite/Sprite.h"

// Formats one file name into a name buffer of kFrameNameSize characters; a
// longer name is cut to fit.
void FormatName(char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where an import's frames are: "<folder>/<spriteNumber>/", and "./<number>/"
// for the current folder ("." or empty). false after a message when the folder
// is too long for a frame's file name to fit in kFrameNameSize after it, as a
// cut name would read another file.
bool FormatFrameFolder(char (&directory)[kFrameNameSize], const char* folder, uint16_t spriteNumber);

// Where a group import reads from: its frame folder ("<folder>/<number>/", as
// FormatFrameFolder makes it) and its script, named as messages show it. While
// it lives, each frame folder is listed once for all the sprite's actions.
struct ImportPlace {
    char directory[kFrameNameSize];
    std::string scriptPath;
    ScopedFolderListings listings;

    // scriptFile is the script's bare name. false after FormatFrameFolder's message.
    bool Find(const char* folder, uint16_t spriteNumber, const char* scriptFile);
};

// Name lists for one import: `lists` lists of kMaxSpriteFrames names each,
// all empty strings.
std::unique_ptr<FrameNameList[]> NewNameLists(int lists);

// How many names of a list a sprite with `numFrames` frames can have filled;
// the sprite's import refuses counts above the list size.
int NamesToFill(uint16_t numFrames);
