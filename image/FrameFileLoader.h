#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/Result.h"
#include "image/FrameImage.h"

// The one place that decides which file a frame or shadow name reads and
// whether it can be used. Nothing is printed: an optional file that is absent
// must stay quiet, and the callers word the messages.

// A frame file read: its image and the file it came from, the name given or
// its PNG, as messages name it.
struct FrameFile : FrameImage {
    std::string path;
};

// Something is at the path but gives no frame. The reason does not name the
// file; path is the file that was read.
struct UnreadableFrameFile : Failure {
    std::string path;
    // The frame's sheet or its frame map does not fit the script
    // (FrameSheets.h): the reason names it, and the sprite cannot be made.
    bool refusedSheet = false;
};

// No file at all is no failure: the value is then empty (Missing), which keeps
// an absent optional file apart from one that is there and cannot be used.
using FrameFileLoad = Result<std::optional<FrameFile>, UnreadableFrameFile>;

// A NAME.tif that does not exist is read from NAME.png when that exists, and
// without either from its cell of its action's sheet (FrameSheets.h), named as
// the sheet and the cell: "./5/gu05ma.sheet.png (row 3, column 2)".
// Missing: nothing at that path (an empty name included). Unreadable: something
// is there but gives no frame (not a TIFF, and what it is when its first bytes
// tell; a layout the loader refuses; damaged data, with libtiff's reason).
FrameFileLoad LoadFrameFile(const char* path);

// The file a load read, whether it gave a frame or not; empty when Missing.
const std::string& FrameFileRead(const FrameFileLoad& load);

// The PNG a NAME.tif is read from when it does not exist ("a.tif" -> "a.png");
// empty for a name that does not end in ".tif".
std::string PngFrameFileName(const char* tiffPath);

// What the first bytes of a file say it is when it is not a TIFF ("a PNG
// image", "a text file", ...); empty for TIFF's own signatures.
std::string DescribeNonTiffSignature(const unsigned char* bytes, std::size_t count);
