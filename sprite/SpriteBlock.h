#pragma once

#include <cstdint>
#include <cstdio>

#include "script/Point.h"
#include "sprite/Sprite.h"

class Token;

// The parts of a sprite's script block that all three sprite classes share.

// "{" and the four size fields into sprite; each field is stored as soon as it
// is read. 1, or 0 after the tokenizer's message.
int ParseSpriteSizeFields(Token& token, Sprite& sprite);
// Next token as an integer; 0 after the tokenizer's message when it is not a number.
int ReadScriptNumber(Token& token, int32_t& out);
// SPRITE_HOT_POINTS, five x y pairs (each stored once both numbers are read),
// then "}". 1, or 0 after the tokenizer's message.
int ParseHotPointsAndClose(Token& token, POINT hotPoints[kStoredFacings]);

// "\t{" and the four size fields.
void ExportSpriteSizeFields(FILE* stream, const Sprite& sprite);
// SPRITE_HOT_POINTS, the five x y pairs, then "\t}" and an empty line.
void ExportHotPointsAndClose(FILE* stream, const POINT hotPoints[kStoredFacings]);
