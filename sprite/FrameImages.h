#pragma once

#include <cstdint>
#include <string>

// Loading the image and shadow files of one sprite frame, shared by the three
// sprite classes, with the checks that keep every frame of a sprite at one size.

// The frame size of a sprite being imported: the first image that loads fixes
// it, and every later image and shadow must match.
struct FrameSize {
    uint16_t width;
    uint16_t height;
    bool known;
};

// One frame's images (malloc blocks); any may be null. The half-size frames
// are encoded from the hand-drawn halves where there are some, else from the
// full-size images directly (EncodeHalfFrame), without half-size images.
// Each path is the file read for its image (a NAME.tif or the NAME.png read in
// its place), as messages name it.
struct LoadedFrame {
    uint32_t* image = nullptr;
    uint32_t* shadow = nullptr;
    uint32_t* halfImage = nullptr;  // NAME.half.tif beside the image (HalfFrameFiles.h)
    uint32_t* halfShadow = nullptr; // the same beside the shadow, read only when the shadow loaded
    std::string imagePath;          // also when Unreadable
    std::string shadowPath;
    std::string halfImagePath;
    std::string halfShadowPath;
    std::string reason; // why the image file cannot be read, when Unreadable

    LoadedFrame() = default;
    LoadedFrame(const LoadedFrame&) = delete;
    LoadedFrame& operator=(const LoadedFrame&) = delete;
    ~LoadedFrame() { Release(); }
    void Release();
};

enum class FrameLoadResult {
    Loaded,     // image present, shadow present when the file loaded
    Missing,    // no image file; nothing held, size unchanged
    Unreadable, // the image file is there but gives no frame; out.reason says why
    Refused,    // a size mismatch or a bad half-size file, reported under label; nothing held
};

// Loads imageName and, when shadowName is not null, shadowName, both through
// LoadFrameFile. An absent shadow is no error and prints nothing; a shadow file
// that is there but cannot be read is reported under label and the frame goes
// on without it.
FrameLoadResult LoadFrameImages(const char* label, const char* imageName, const char* shadowName, FrameSize& size,
                                LoadedFrame& out);

// 0 after a message under label when count is above kMaxSpriteFrames.
int CheckFrameCount(const char* label, uint16_t count);

// The detail added after a frame-file message when the file is there but
// cannot be read: "  The file is there but cannot be read: <reason>."
std::string UnreadableFrameDetail(const std::string& reason);
