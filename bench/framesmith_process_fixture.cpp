// The files behind scripts/bench-framesmith-processes.sh, which times whole
// framesmith processes against one process doing only the work they cannot
// avoid: decoding the same frame files with libtiff.
//   bench_framesmith_process_fixture make DIR     writes a unit (7), a good (8)
//       and an effect (9) of 128 x 128 LZW frames, 488 files, with their scripts
//   bench_framesmith_process_fixture decode DIR   decodes every .tif under DIR
//       with libtiff's default open ("r") and strip reads
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <tiffio.h>

#include "TypicalSprite.h"

namespace {

constexpr int kSide = 128;
constexpr uint32_t kRowsPerStrip = 16;
constexpr int kUnitFrames = 12;
constexpr int kGoodFrames = 16;
constexpr int kEffectFrames = 16;

// Frames(3) gives "0 1 2 " with a trailing space, which AnimBlock needs to separate the list from
// "ANIM_MOVE_DELTAS".
std::string Frames(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::to_string(i) + " ";
    return list;
}

// hotPoints is one "x y" pair for SPRITE_HOT_POINT or one pair per facing for SPRITE_HOT_POINTS,
// as the callers pass them.
std::string SpriteBlock(int frames, const char* hotPointKeyword, const char* hotPoints)
{
    return "{ SPRITE_NUM_FRAMES " + std::to_string(frames) +
           " SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 128 SPRITE_HEIGHT 128 " + hotPointKeyword + " " + hotPoints + " }\n";
}

std::string AnimBlock(int frames)
{
    return "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES " + std::to_string(frames) +
           " ANIM_PLAYBACK_TIME 800 ANIM_DELAY 0 ANIM_FRAME_DATA " + Frames(frames) +
           "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
}

// Returns false if the file cannot be opened, the write falls short or the close fails; the file
// is closed even after a short write.
bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// Each image file holds the same TypicalSpriteImage and each shadow file the same
// TypicalSpriteShadow. The unit has 3 actions x 5 facings x 12 frames x 2 files = 360 plus 2 x 12
// x 2 = 48, the good 16 x 2 = 32, and the effect 16 x 2 + 16 = 48, giving 488 files.
bool Make(const std::filesystem::path& directory)
{
    const std::vector<uint32_t> image = TypicalSpriteImage(kSide);
    const std::vector<uint32_t> shadow = TypicalSpriteShadow(kSide);
    // The buffer is shared by both snprintf calls in the lambda; every format passed holds one %d
    // for the frame number.
    char name[64];
    const auto pair = [&](const std::filesystem::path& folder, const char* imageFormat, const char* shadowFormat,
                          int i) {
        std::snprintf(name, sizeof name, imageFormat, i);
        WriteSpriteTiff((folder / name).string(), image, kSide, COMPRESSION_LZW, kRowsPerStrip);
        // A null shadowFormat writes the image alone, as the effect's flash frames do.
        if (shadowFormat != nullptr) {
            std::snprintf(name, sizeof name, shadowFormat, i);
            WriteSpriteTiff((folder / name).string(), shadow, kSide, COMPRESSION_LZW, kRowsPerStrip);
        }
    };

    const std::filesystem::path unit = directory / "7";
    std::filesystem::create_directories(unit);
    for (const char* action : {"m", "a", "w"})
        for (int facing = 1; facing <= 5; ++facing)
            for (int i = 0; i < kUnitFrames; ++i) {
                // Names are the prefix, the action letter, "a" for the image or "s" for the
                // shadow, the facing digit, then the frame number.
                const std::string image = std::string("gu07") + action + "a" + std::to_string(facing) + ".%d.tif";
                const std::string shadow = std::string("gu07") + action + "s" + std::to_string(facing) + ".%d.tif";
                pair(unit, image.c_str(), shadow.c_str(), i);
            }
    for (const char* action : {"i", "v"})
        for (int i = 0; i < kUnitFrames; ++i) {
            const std::string image = std::string("gu07") + action + "a4.%d.tif";
            const std::string shadow = std::string("gu07") + action + "s4.%d.tif";
            pair(unit, image.c_str(), shadow.c_str(), i);
        }
    // Five x y pairs, one for each of the five facings written above.
    const char* faced = "64 120 64 120 64 120 64 120 64 120";
    const std::string unitScript =
        "0 UNIT_SPRITE {\nUNIT_SPRITE_MOVE 1 " + SpriteBlock(kUnitFrames, "SPRITE_HOT_POINTS", faced) +
        AnimBlock(kUnitFrames) + "UNIT_SPRITE_ATTACK 1 UNIT_SPRITE_ATTACK_IS_DIRECTIONAL 1 " +
        SpriteBlock(kUnitFrames, "SPRITE_HOT_POINTS", faced) + AnimBlock(kUnitFrames) + "UNIT_SPRITE_IDLE 1 " +
        SpriteBlock(kUnitFrames, "SPRITE_HOT_POINT", "64 120") + AnimBlock(kUnitFrames) +
        "UNIT_SPRITE_VICTORY 1 UNIT_SPRITE_IS_DEATH 0 " + SpriteBlock(kUnitFrames, "SPRITE_HOT_POINT", "64 120") +
        AnimBlock(kUnitFrames) + "UNIT_SPRITE_WORK 1 " + SpriteBlock(kUnitFrames, "SPRITE_HOT_POINTS", faced) +
        AnimBlock(kUnitFrames) +
        "UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0 "
        "UNIT_SPRITE_SHIELDPOINTS 0 }\n";

    const std::filesystem::path good = directory / "8";
    std::filesystem::create_directories(good);
    for (int i = 0; i < kGoodFrames; ++i)
        pair(good, "gg08a.%d.tif", "gg08s.%d.tif", i);
    const std::string goodScript = "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 " +
                                   SpriteBlock(kGoodFrames, "SPRITE_HOT_POINT", "64 120") + AnimBlock(kGoodFrames) +
                                   "}\n";

    const std::filesystem::path effect = directory / "9";
    std::filesystem::create_directories(effect);
    for (int i = 0; i < kEffectFrames; ++i) {
        pair(effect, "gx09ea.%d.tif", "gx09es.%d.tif", i);
        pair(effect, "gx09fa.%d.tif", nullptr, i);
    }
    const std::string effectScript =
        "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 1 " + SpriteBlock(kEffectFrames, "SPRITE_HOT_POINT", "64 64") +
        AnimBlock(kEffectFrames) + "EFFECT_SPRITE_FLASH 1 " + SpriteBlock(kEffectFrames, "SPRITE_HOT_POINT", "64 64") +
        AnimBlock(kEffectFrames) + "}\n";
    // The && chain stops at the first script that fails to write.
    return WriteText(directory / "gu07.txt", unitScript) && WriteText(directory / "gg08.txt", goodScript) &&
           WriteText(directory / "gx09.txt", effectScript);
}

// Every strip of every frame file, in one process, as a program that only
// needs the pixels would read them.
bool DecodeAll(const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (entry.path().extension() == ".tif")
            files.push_back(entry.path());
    // Sorting fixes the decode order, which directory iteration leaves unspecified.
    std::sort(files.begin(), files.end());
    // 128 x 128 x 4 bytes is 65536, exactly 8 strips of 16 rows x 512 bytes. The buffer grows if a
    // file needs more and never shrinks.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    unsigned long checksum = 0;
    for (const std::filesystem::path& path : files) {
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        if (tiff == nullptr)
            return false;
        const tmsize_t stripSize = TIFFStripSize(tiff);
        if (static_cast<std::size_t>(stripSize) * TIFFNumberOfStrips(tiff) > pixels.size())
            pixels.resize(static_cast<std::size_t>(stripSize) * TIFFNumberOfStrips(tiff));
        uint8_t* cursor = pixels.data();
        // Strips are decoded back to back, so got, which may be less than stripSize for a short
        // last strip, moves the cursor.
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, cursor, stripSize);
            if (got < 0) {
                TIFFClose(tiff);
                return false;
            }
            cursor += got;
        }
        // Adds one decoded byte per file and prints the sum, so the decoded data is used.
        checksum += pixels[pixels.size() / 2];
        TIFFClose(tiff);
    }
    std::printf("%zu files decoded (%lu)\n", files.size(), checksum);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes are 2 for bad usage, 1 when make or decode fails, and 0 on success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s make|decode DIR\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "make")
        return Make(argv[2]) ? 0 : 1;
    if (mode == "decode")
        return DecodeAll(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: %s make|decode DIR\n", argv[0]);
    return 2;
}
