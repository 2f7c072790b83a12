#pragma once

#include <cstdint>
#include <string>

// What one input may make the tools spend. Every cost of a frame (its decoded
// image, its encoding, its drawing) grows with its pixels, and a file states
// its sizes in a few bytes, so a header alone could ask for gigabytes and
// hours. The limits lie far above any sprite drawn for the game (frames of a
// few hundred pixels a side, a few hundred frames to a file): only a file that
// claims sizes no artist draws meets them, and it is refused, with its sizes,
// before anything of that size is allocated or drawn.

// One frame: 8192 x 8192, 256 MiB as 32-bit pixels.
inline constexpr uint64_t kMaxFramePixels = uint64_t{1} << 26;

// Every frame one run decodes from one sprite file, added up (unpack writes
// each frame, shadow and half-size frame to a file): 256 Mpx, some seconds of
// work, where a large unit holds about 10 Mpx.
inline constexpr uint64_t kMaxRunPixels = uint64_t{1} << 28;

// What one preview draws: a contact sheet, an animation's canvas times its
// frames. 32 Mpx draws in about a second; a large unit needs a few.
inline constexpr uint64_t kMaxPreviewPixels = uint64_t{1} << 25;

// The pictures a viewer page holds for one sprite file: every frame of every
// action in eight directions and two sizes, each drawn several times over to
// find what the draw does. 64 Mpx take some seconds; a large unit needs about 10.
inline constexpr uint64_t kMaxViewerPixels = uint64_t{1} << 26;

inline bool FrameWithinBudget(uint64_t width, uint64_t height)
{
    return width * height <= kMaxFramePixels;
}

// Why a frame of width x height pixels is refused.
inline std::string FrameOverBudgetReason(uint64_t width, uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(kMaxFramePixels) + " (8192 x 8192) a frame may have";
}
