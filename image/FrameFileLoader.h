#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one place that decides which file a frame or shadow name reads and
// whether it can be used. Nothing is printed: an optional file that is absent
// must stay quiet, and the callers word the messages.
struct FrameFileLoad {
    enum class Status { Loaded, Missing, Unreadable };
    Status status = Status::Missing;
    uint32_t* pixels = nullptr; // malloc block, as LoadTiffFrame returns; owned by the caller when Loaded
    uint16_t width = 0, height = 0;
    std::string reason; // why, when Unreadable; it does not name the file
    std::string path;   // the file read, Loaded or Unreadable: the name given or its PNG, as messages name it
};

// A NAME.tif that does not exist is read from NAME.png when that exists.
// Missing: nothing at that path (an empty name included). Unreadable: something
// is there but gives no frame (not a TIFF, and what it is when its first bytes
// tell; a layout the loader refuses; damaged data, with libtiff's reason).
FrameFileLoad LoadFrameFile(const char* path);

// The PNG a NAME.tif is read from when it does not exist ("a.tif" -> "a.png");
// empty for a name that does not end in ".tif".
std::string PngFrameFileName(const char* tiffPath);

// What the first bytes of a file say it is when it is not a TIFF ("a PNG
// image", "a text file", ...); empty for TIFF's own signatures.
std::string DescribeNonTiffSignature(const unsigned char* bytes, std::size_t count);
