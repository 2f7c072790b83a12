#pragma once

#include <cstdint>
#include <functional>

#include "image/EncodedFrame.h"
#include "script/Point.h"

class SpriteFile;
class Sprite;

// Building blocks that the record and group writers share.

int WritePoint(SpriteFile& file, const POINT& point);
int WritePoints(SpriteFile& file, const POINT* points, int count);

// The byte length of each of count entries; an empty entry, or every entry of
// an absent array, is stored as 0.
int WriteFrameLengths(SpriteFile& file, EncodedFrame* const* frames, uint16_t count);
// The bytes of each entry that holds a frame, in order.
int WriteFrameData(SpriteFile& file, EncodedFrame* const* frames, uint16_t count);

// Group body with an offset table at byte 12: a u32 per action, filled in at
// the end with the position of each present action's record, or -1. Each
// action gets a presence word; writeAction writes the records of a present one.
int WriteBodyWithOffsetTable(SpriteFile& file, int actionCount, const std::function<bool(int)>& isPresent,
                             const std::function<void(int)>& writeAction, const std::function<void()>& writeTrailer);

// The record kind a sprite can be stored as: its class and its spriteType must agree.
enum class StoredKind { Plain, Faced, FacedWithShadow, Mismatch };
StoredKind StoredKindOf(Sprite* sprite);

// Reports a sprite that the group's file cannot hold.
void ReportUnstorableSprite(Sprite* sprite, const char* action, const char* group);
