#pragma once

#include <cstdint>
#include <string>

#include "common/InputBudget.h"

class AnySpriteFile;

// The limits of common/InputBudget.h applied to what the inspect commands
// draw and decode. Each throws CommandFailure naming the file.

// A preview that would draw pixels pixels in all, at most limit (what names
// it: "the contact sheet", "the Move animation", ...).
void RequirePreviewWithinBudget(const std::string& path, const std::string& what, uint64_t pixels,
                                uint64_t limit = kMaxPreviewPixels);

// Every frame of the file decoded whole, as unpack does: no frame larger than
// a frame may be, and not more pixels in all than one run decodes.
void RequireDecodableFrames(const AnySpriteFile& file);
