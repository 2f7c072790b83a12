#pragma once

#include <memory>

#include "sprite/Sprite.h"

// Formats one file name into a name buffer of kFrameNameSize characters; a
// longer name is cut to fit.
void FormatName(char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where an import's frames are: "<folder>/<spriteNumber>/", and "./<number>/"
// for the current folder ("." or empty). false after a message when the folder
// is too long for a frame's file name to fit in kFrameNameSize after it, as a
// cut name would read another file.
bool FormatFrameFolder(char (&directory)[kFrameNameSize], const char* folder, uint16_t spriteNumber);

// Name lists for one import: `lists` lists of kMaxSpriteFrames names each,
// all empty strings.
std::unique_ptr<FrameNameList[]> NewNameLists(int lists);

// How many names of a list a sprite with `numFrames` frames can have filled;
// the sprite's import refuses counts above the list size.
int NamesToFill(uint16_t numFrames);
