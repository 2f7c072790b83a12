/*
 * Tests `sprtool unpack` by rebuilding sprite files from what it writes. Bundled examples and
 * randomly generated sprites of every kind are unpacked, converted back with framesmith and
 * compared byte for byte. The chain goes through TIFF and PNG frames, each laid out as single
 * files and as sheets. SpriteMaker writes the generated script and its TIFF frames. Other tests
 * check that refused input or a failed rename leaves the output folder exactly as before, that PNG
 * frames carry the TIFF frames' pixels, and that recoloured frames re-encode with their shadow and
 * alpha runs unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <png.h>

#include "SprtoolTestSupport.h"
#include "group/UnitSpriteGroup.h"
#include "image/EncodedFrame.h"
#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"
#include "image/TiffFrameLoader.h"
#include "sprite/FacedSprite.h"
#include "support/TiffFixture.h"

namespace {

using sprtool_test::Example;
using sprtool_test::Examples;
using sprtool_test::RgbaImage;
using sprtool_test::RunSprtool;
using testing_support::PixelBytes;
using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
namespace fs = std::filesystem;

RunResult RunFramesmith(const fs::path& dir, char kind, int number)
{
    return RunProgram(FRAMESMITH_EXE, {std::string("-") + kind, std::to_string(number)}, dir);
}

// Both conditions are required: a zero exit without the success message does not count as a
// conversion.
bool Converted(const RunResult& run)
{
    return run.exitCode == 0 && run.out.find("Conversion completed successfully.") != std::string::npos;
}

// Every file under dir with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(dir))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? ReadBinaryFile(entry.path()) : "/";
    return files;
}

// Unpacks built/stem.spr into a folder of work, converts it there with
// framesmith and expects the same bytes; then the same again from the rebuilt
// file, in each frame format and layout.
void ExpectRoundTrip(const fs::path& built, char kind, int number, const std::string& stem, const fs::path& work)
{
    const std::string original = ReadBinaryFile(built / (stem + ".spr"));
    // ASSERT returns only from this helper; the calling test goes on to its next example.
    ASSERT_FALSE(original.empty());
    // from moves to each output in turn, so the four runs chain. tiff-files unpacks the built
    // file, tiff-sheets unpacks the file rebuilt in tiff-files, and so on. Every rebuild must
    // still equal original.
    fs::path from = built;
    for (const char* format : {"tiff", "png"}) {
        for (const char* layout : {"files", "sheets"}) {
            SCOPED_TRACE(std::string("frames as ") + format + " " + layout);
            const fs::path out = work / (std::string(format) + "-" + layout);
            const RunResult unpacked = RunSprtool(
                {"unpack", (from / (stem + ".spr")).string(), out.string(), "--format", format, "--layout", layout},
                work);
            ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
            EXPECT_EQ(unpacked.err, "");
            // Removes any .spr in the output, so the file compared below is the one framesmith
            // writes there.
            fs::remove(out / (stem + ".spr"));
            const RunResult rebuilt = RunFramesmith(out, kind, number);
            ASSERT_TRUE(Converted(rebuilt)) << rebuilt.out << rebuilt.err;
            ASSERT_EQ(ReadBinaryFile(out / (stem + ".spr")), original) << stem << " in " << out;
            from = out;
        }
    }
}

TEST(SprtoolUnpack, EveryExampleRebuildsByteForByte)
{
    const TempDir& examples = sprtool_test::ConvertedExamples();
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.spr);
        TempDir work;
        // Each example gets its own fresh work folder, so the outputs of one example cannot feed
        // another.
        ExpectRoundTrip(examples.Path(), example.kind, example.number, example.stem, work.Path());
        // No example misses a frame: every frame is on a sheet.
        for (const auto& [name, bytes] : Snapshot(work / "png-sheets" / std::to_string(example.number)))
            EXPECT_NE(name.find(".sheet.png"), std::string::npos) << name;
    }
}

// A file whose name is not framesmith's is named with --as, which also gives a
// sprite a new number, or a unit file of only Idle the city's names.
TEST(SprtoolUnpack, AsNamesTheSpriteToRebuild)
{
    const TempDir& examples = sprtool_test::ConvertedExamples();
    struct Case {
        std::string from, copiedAs, as;
        char kind;
        int number;
    };
    // For example, gu03.spr copied as hero.spr and unpacked with --as gu42 must give out/gu42.txt.
    // Converting unit 42 from that must reproduce gu03.spr's bytes.
    const Case cases[] = {{"gu03.spr", "hero.spr", "gu42", 'u', 42}, {"gc004.spr", "town.spr", "gc099", 'c', 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.as);
        TempDir work;
        fs::copy_file(examples / c.from, work / c.copiedAs);
        const RunResult unpacked = RunSprtool({"unpack", c.copiedAs, "out", "--as", c.as}, work.Path());
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
        EXPECT_TRUE(work.Exists("out/" + c.as + ".txt"));
        ASSERT_TRUE(Converted(RunFramesmith(work / "out", c.kind, c.number)));
        EXPECT_EQ(ReadBinaryFile(work / "out" / (c.as + ".spr")), ReadBinaryFile(examples / c.from));
    }
}

// Sprites of every kind drawn at random (seeded): sizes down to one pixel and
// odd widths, soft edges, merged shadows on white and on black grounds,
// separate projectile shadows, missing frames and shadows, first frame numbers
// other than 0, and actions with no frames.
class SpriteMaker {
public:
    // Every random choice comes from rng_, so one seed always yields the same sprite and its
    // frames.
    SpriteMaker(const fs::path& dir, char kind, unsigned seed) : dir_(dir), kind_(kind), rng_(seed)
    {
        // The number is drawn first, from 0 to 99; the stem and the frame folder both use it.
        number_ = Uniform(0, 99);
        char name[16];
        // City stems take three digits and the others two: kind c with number 7 gives gc007, and
        // kind u with 7 gives gu07.
        std::snprintf(name, sizeof name, kind == 'c' ? "g%c%03d" : "g%c%02d", kind, number_);
        stem_ = name;
        // Frames go in a subfolder named by the number, e.g. dir/7.
        fs::create_directories(dir / std::to_string(number_));
    }

    int Number() const { return number_; }
    const std::string& Stem() const { return stem_; }

    // Assembles the script for the kind and writes it as stem.txt, headed by a "0" line. Plain and
    // Faced write the TIFF frames while the body is built, so the script and frames are always
    // made together.
    void Write()
    {
        std::string body;
        switch (kind_) {
        case 'u':
            // Move is always present, with 0 to 2 frames. Attack, Idle, Victory and Work are each
            // present with chance 2/3 through Maybe.
            body = "UNIT_SPRITE {\nUNIT_SPRITE_MOVE 1 " + Faced("ma", "ms", Uniform(0, 2)) + "UNIT_SPRITE_ATTACK " +
                   Maybe([&] {
                       return "UNIT_SPRITE_ATTACK_IS_DIRECTIONAL " + std::to_string(Uniform(0, 1)) + " " +
                              Faced("aa", "as", Uniform(1, 2));
                   }) +
                   "UNIT_SPRITE_IDLE " + Maybe([&] {
                       return Plain("ia", "is", 4, Uniform(0, 3));
                   }) +
                   "UNIT_SPRITE_VICTORY " + Maybe([&] {
                       return "UNIT_SPRITE_IS_DEATH " + std::to_string(Uniform(0, 1)) + " " +
                              Plain("va", "vs", 4, Uniform(1, 2));
                   }) +
                   "UNIT_SPRITE_WORK " + Maybe([&] {
                       return Faced("wa", "ws", 1);
                   }) +
                   "UNIT_SPRITE_FIREPOINTS 1 { 1 2 3 4 5 6 7 8 9 10 }\nUNIT_SPRITE_FIREPOINTS_WORK 0\n"
                   "UNIT_SPRITE_MOVEOFFSETS 1 { 1 1 2 2 3 3 4 4 5 5 }\nUNIT_SPRITE_SHIELDPOINTS 0 }\n";
            break;
        case 'c':
            // A city has only Idle: 1 to 3 frames, facing 0 (no facing digit in its file names),
            // and a shadow file per frame with chance 2/3.
            body = "UNIT_SPRITE {\nUNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 1 " +
                   Plain("a", "s", 0, Uniform(1, 3)) +
                   "UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0\n"
                   "UNIT_SPRITE_MOVEOFFSETS 0 UNIT_SPRITE_SHIELDPOINTS 0 }\n";
            break;
        case 'g':
            body = "GOOD_SPRITE {\nGOOD_SPRITE_IDLE 1 " + Plain("a", "s", 0, Uniform(0, 3)) + "}\n";
            break;
        case 'x': {
            // Play is present with chance 3/4. When present with frames, Flash gets the same
            // count; otherwise Flash gets 1 to 3. Flash never has shadow files.
            const int frames = Uniform(0, 3);
            const bool effect = Uniform(0, 3) != 0;
            body = "EFFECT_SPRITE {\nEFFECT_SPRITE_PLAY " + (effect ? "1 " + Plain("ea", "es", 0, frames) : "0\n") +
                   "EFFECT_SPRITE_FLASH 1 " + Plain("fa", nullptr, 0, effect && frames != 0 ? frames : Uniform(1, 3)) +
                   "}\n";
            break;
        }
        // Every kind not matched above, here 'p', writes a projectile whose Move uses separate
        // shadows.
        default:
            body = "PROJECTILE_SPRITE {\nPROJECTILE_SPRITE_MOVE 1 " + Faced("ma", "ms", Uniform(1, 2), true) +
                   "PROJECTILE_SPRITE_FIREPOINTS 2 { 1 2 3 4 5 6 7 8 9 10 } { 0 0 0 0 0 0 0 0 -1 -1 }\n"
                   "PROJECTILE_SPRITE_MOVEOFFSETS 1 { 1 2 3 4 5 6 7 8 9 10 } }\n";
            break;
        }
        testing_support::WriteBinaryFile(dir_ / (stem_ + ".txt"), "0\n" + body);
    }

private:
    // Both bounds are inclusive.
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    template <typename Make>
    std::string Maybe(Make make)
    {
        // With chance 2/3 the action is present ("1 " and its block); otherwise it is absent
        // ("0").
        return Uniform(0, 2) != 0 ? "1 " + make() : "0\n";
    }

    std::string Size(int frames, int& first, int& width, int& height)
    {
        // The first frame number ranges from 0 to 12, the width from 1 to 33 and the height from 1
        // to 27. This gives one-pixel and odd sizes. The block is left open so the caller can add
        // hot points and close it.
        first = Uniform(0, 12);
        width = Uniform(1, 33);
        height = Uniform(1, 27);
        return "{ SPRITE_NUM_FRAMES " + std::to_string(frames) + " SPRITE_FIRST_FRAME " + std::to_string(first) +
               " SPRITE_WIDTH " + std::to_string(width) + " SPRITE_HEIGHT " + std::to_string(height);
    }

    std::string Anim(int frames)
    {
        // Writes 1 to 4 steps, each naming a frame index from 0 to frames-1. With no frames every
        // step names 0.
        const int steps = Uniform(1, 4);
        std::string data;
        for (int i = 0; i < steps; ++i)
            data += std::to_string(frames == 0 ? 0 : Uniform(0, frames - 1)) + " ";
        return "ANIM 1 { ANIM_TYPE " + std::to_string(Uniform(0, 1)) + " ANIM_NUM_FRAMES " + std::to_string(steps) +
               " ANIM_PLAYBACK_TIME " + std::to_string(Uniform(50, 900)) + " ANIM_DELAY 7 ANIM_FRAME_DATA " + data +
               "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
    }

    // A plain sprite of frames frames; some images are left out.
    std::string Plain(const char* image, const char* shadow, int facing, int frames)
    {
        int first, width, height;
        std::string block = Size(frames, first, width, height) + " SPRITE_HOT_POINT 3 -2 }\n";
        // Files are numbered from first. With first 5 and two frames, a city frame is gc007a.5.tif
        // and gc007a.6.tif, and a unit's Idle at facing 4 is gu07ia4.5.tif. Each image is written
        // with chance 4/5 and each shadow with chance 2/3.
        for (int i = 0; i < frames; ++i) {
            const std::string number = std::to_string(first + i);
            const std::string facingText = facing != 0 ? std::to_string(facing) : "";
            if (Uniform(0, 4) != 0)
                WriteFrame(stem_ + image + facingText + "." + number, width, height, Picture(width, height, false));
            if (shadow != nullptr && Uniform(0, 2) != 0)
                WriteFrame(stem_ + shadow + facingText + "." + number, width, height, MergedShadow(width, height));
        }
        return block + Anim(frames);
    }

    // A faced sprite; with separate shadows (projectiles) images and shadows
    // may be left out, otherwise every image is there.
    std::string Faced(const char* image, const char* shadow, int frames, bool separate = false)
    {
        int first, width, height;
        std::string block = Size(frames, first, width, height) + " SPRITE_HOT_POINTS 1 2 3 4 5 6 7 8 9 10 }\n";
        // Facings run from 1 to 5. With merged shadows every image is written; with separate
        // shadows each image is written with chance 5/6. Shadows are written with chance 2/3
        // either way.
        for (int f = 1; f <= 5; ++f) {
            for (int i = 0; i < frames; ++i) {
                const std::string suffix = std::to_string(f) + "." + std::to_string(first + i);
                if (!separate || Uniform(0, 5) != 0)
                    WriteFrame(stem_ + image + suffix, width, height, Picture(width, height, separate));
                if (Uniform(0, 2) != 0)
                    WriteFrame(stem_ + shadow + suffix, width, height,
                               separate ? SeparateShadow(width, height) : MergedShadow(width, height));
            }
        }
        return block + Anim(frames);
    }

    bool InBlob(int x, int y, int width, int height, double cx, double cy, double& d)
    {
        // Distance is scaled by 0.45 of the size plus half a pixel. A 1x1 image therefore still
        // has its one pixel inside: the centre lies between 0.3 and 0.7, so d stays below about
        // 0.09.
        const double dx = (x + 0.5 - cx) / (width * 0.45 + 0.5);
        const double dy = (y + 0.5 - cy) / (height * 0.45 + 0.5);
        d = dx * dx + dy * dy;
        return d < 1.0;
    }

    // A blob of colours (black and white among them) with a soft edge.
    std::vector<uint32_t> Picture(int width, int height, bool whiteRule)
    {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
        const double cx = width * (0.3 + 0.4 * Uniform(0, 10) / 10.0);
        const double cy = height * (0.3 + 0.4 * Uniform(0, 10) / 10.0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double d;
                if (!InBlob(x, y, width, height, cx, cy, d))
                    continue;
                const int pick = Uniform(0, 9);
                // A pixel is black with chance 1/10, white with chance 1/10, and otherwise a
                // random 24-bit colour.
                uint32_t colour = pick == 0 ? 0 : pick == 1 ? 0xFFFFFF : static_cast<uint32_t>(Uniform(0, 0xFFFFFF));
                // Alpha is 255 while d is below 0.55, then falls toward 1 at the edge. For
                // example, d = 0.775 gives 1 + 0.5*253, stored as 127.
                const uint32_t alpha = d < 0.55 ? 255 : static_cast<uint32_t>(1 + (1.0 - d) / 0.45 * 253);
                // The colour fills the low 24 bits and alpha the top byte.
                pixels[static_cast<std::size_t>(y) * width + x] = colour | alpha << 24;
            }
        }
        // A shadow pixel drawn into the image where no shadow file can carry it.
        if (!whiteRule && Uniform(0, 3) == 0)
            pixels[0] = 0x00FF00FF | static_cast<uint32_t>(Uniform(0, 255)) << 24;
        return pixels;
    }

    // Black on white, or magenta on black.
    std::vector<uint32_t> MergedShadow(int width, int height)
    {
        // The white ground is chosen with chance 2/3.
        const bool onWhite = Uniform(0, 2) != 0;
        const uint32_t ground = onWhite ? 0xFFFFFFFF : 0xFF000000;
        const uint32_t mark = onWhite ? 0xFF000000 : 0xFFFF00FF;
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, ground);
        const double cx = width * 0.6, cy = height * 0.8;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double d;
                // Pixel (0,0) always keeps the ground colour; Picture is the one that may write a
                // shadow-coloured pixel at index 0.
                if ((x != 0 || y != 0) && InBlob(x, y, width, height, cx, cy, d))
                    pixels[static_cast<std::size_t>(y) * width + x] = mark;
            }
        }
        return pixels;
    }

    std::vector<uint32_t> SeparateShadow(int width, int height)
    {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFFFFFFFF);
        const double cx = width * 0.5, cy = height * 0.7;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double d;
                if (InBlob(x, y, width, height, cx, cy, d))
                    pixels[static_cast<std::size_t>(y) * width + x] = Uniform(0, 6) == 0 ? 0xFF202020 : 0xFFFF00FF;
            }
        }
        return pixels;
    }

    void WriteFrame(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels)
    {
        // Writes to dir/number/name.tif, the folder made in the constructor.
        testing_support::WriteTiffRGBA(dir_ / std::to_string(number_) / (name + ".tif"), width, height,
                                       PixelBytes(pixels));
    }

    fs::path dir_;
    char kind_;
    std::mt19937 rng_;
    int number_ = 0;
    std::string stem_;
};

TEST(SprtoolUnpack, GeneratedSpritesOfEveryKindRebuildByteForByte)
{
    // Actions on sheets, and actions with a missing frame as single files, both met.
    bool sheets = false;
    bool singleFiles = false;
    // Four seeds over five kinds give twenty sprites.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (char kind : {'u', 'c', 'g', 'x', 'p'}) {
            SCOPED_TRACE(std::string("kind ") + kind + ", seed " + std::to_string(seed));
            TempDir source;
            // Each kind gets its own seed; seed 1 with kind 'u' (117) gives 248.
            SpriteMaker maker(source.Path(), kind, seed * 131 + static_cast<unsigned>(kind));
            maker.Write();
            const RunResult built = RunFramesmith(source.Path(), kind, maker.Number());
            ASSERT_TRUE(Converted(built)) << built.out << built.err;
            TempDir work;
            ExpectRoundTrip(source.Path(), kind, maker.Number(), maker.Stem(), work.Path());
            // In tiff-sheets, names containing ".sheet." count as sheets and any other file counts
            // as a single file. Both must have appeared by the end of the twenty sprites.
            for (const auto& [name, bytes] : Snapshot(work.Path() / "tiff-sheets" / std::to_string(maker.Number()))) {
                const bool sheet = name.find(".sheet.") != std::string::npos;
                sheets = sheets || sheet;
                singleFiles = singleFiles || !sheet;
            }
        }
    }
    EXPECT_TRUE(sheets);
    EXPECT_TRUE(singleFiles);
}

std::string SpriteFileBytes(const std::string& kind, uint8_t fileKind, const std::string& body)
{
    // Builds "FRPS", four fixed bytes, the one-byte file kind, three zero bytes, then the kind
    // field and the body.
    return "FRPS" + std::string("\x03\x00\x01\x00", 4) + std::string(1, static_cast<char>(fileKind)) +
           std::string(3, '\0') + kind + body;
}

TEST(SprtoolUnpack, BadInputLeavesTheFolderAsItWas)
{
    const TempDir& examples = sprtool_test::ConvertedExamples();
    const std::string unit = ReadBinaryFile(examples / "gu03.spr");
    const std::string effect = ReadBinaryFile(examples / "gx02.spr");
    // A frame's first row offset pointed past its frame: the reader or the
    // frame check must refuse it. The first frame follows Move's 20 lengths.
    std::string damagedFrame = unit;
    // The offset is 166.
    const std::size_t firstFrame = 12 + 20 + 4 + 2 + 4 + 40 + 4 + 10 * 2 * 4;
    // Overwrites the two bytes after the frame's height word, which hold the first entry of its
    // row table.
    damagedFrame[firstFrame + 2] = '\x70';
    damagedFrame[firstFrame + 3] = '\x00';
    // A colour word of the same frame set to the shadow key: a frame the reader
    // takes, but one framesmith never writes (it would encode a shadow there).
    std::string keyColour = unit;
    // Reads a little-endian 16-bit word from the unaltered unit bytes.
    const auto word = [&](std::size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(unit[at]) | static_cast<uint8_t>(unit[at + 1]) << 8);
    };
    const uint16_t height = word(firstFrame);
    // Skips the height word and the row table of height words, landing on the first run header.
    std::size_t run = firstFrame + 2 * (1 + height);
    // A run's kind sits in bits 8 to 11 of its header. Runs before the first opaque run are
    // skipped, and an alpha run is skipped with its one colour word. run+2 is then that opaque
    // run's first colour word.
    while ((word(run) >> 8 & 0xF) != RUN_OPAQUE)
        run += 2 * (1 + ((word(run) >> 8 & 0xF) == RUN_ALPHA));
    keyColour[run + 2] = '\x1F';
    keyColour[run + 3] = '\xF8';
    // The unit file ends with its two flags; the import only ever sets 0 or 1.
    std::string flagTwo = unit;
    // Changes the second-to-last byte; the expected error names UNIT_SPRITE_ATTACK_IS_DIRECTIONAL
    // for it.
    flagTwo[flagTwo.size() - 2] = 2;
    // The projectile's shadow flag follows its Move record's tag, size, hot
    // points, first frame and frame count; the reader keeps any value (all but
    // 0 mean shadows stored), framesmith writes 1.
    std::string shadowFlagTwo = ReadBinaryFile(examples / "gp05.spr");
    // The offset is 70.
    shadowFlagTwo[12 + 4 + 4 + 2 + 4 + 40 + 4] = 2;
    struct Case {
        const char* name;
        std::string file; // the name it is given
        std::string bytes;
        std::vector<std::string> options;
        int status;
        std::string error; // the start of standard error
    };
    // Every case expects status 1, except the unrecognised file name, which expects 2. Each also
    // expects the given start of standard error.
    const std::vector<Case> cases = {
        {"truncated", "gu03.spr", unit.substr(0, unit.size() / 2), {}, 1, "sprtool: gu03.spr: damaged: "},
        {"a PNG", "gu03.spr", "\x89PNG\r\n\x1a\n and more", {}, 1, "sprtool: gu03.spr: not a sprite file"},
        {"bytes after the body",
         "gu03.spr",
         unit + "extra",
         {},
         1,
         "sprtool: gu03.spr: framesmith cannot rebuild it: the sprite library does not write it back"},
        {"a damaged frame", "gu03.spr", damagedFrame, {}, 1, "sprtool: gu03.spr: "},
        {"a colour framesmith would not store",
         "gu03.spr",
         keyColour,
         {},
         1,
         "sprtool: gu03.spr: framesmith cannot rebuild it: Move facing 0 frame 0 is not stored as framesmith encodes"},
        {"a flag no script gives",
         "gu03.spr",
         flagTwo,
         {},
         1,
         "sprtool: gu03.spr: framesmith cannot rebuild it: UNIT_SPRITE_ATTACK_IS_DIRECTIONAL is 2"},
        {"a shadow flag framesmith never writes",
         "gp05.spr",
         shadowFlagTwo,
         {},
         1,
         "sprtool: gp05.spr: framesmith cannot rebuild it: Move's shadow flag is 2, and framesmith always writes 1\n"},
        {"an effect named as a unit",
         "gu03.spr",
         effect,
         {},
         1,
         "sprtool: gu03.spr: it holds a effect group, but gu03 names a unit"},
        {"a unit named as a city",
         "gc003.spr",
         unit,
         {},
         1,
         "sprtool: gc003.spr: framesmith cannot rebuild it: it has a Move action, which a city sprite cannot have"},
        {"a single sprite",
         "gu03.spr",
         SpriteFileBytes(std::string(18, '\0'), 0, std::string(8, '\0')),
         {},
         1,
         "sprtool: gu03.spr: a single sprite file has no description script"},
        {"a name that is no sprite's", "unit.spr", unit, {}, 2, "sprtool: unit.spr does not say which sprite it is"},
        {"a script already there", "gu03.spr", unit, {}, 1, "sprtool: out/gu03.txt: exists (--force replaces it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        work.WriteFile(c.file, c.bytes);
        // Each run faces an out folder that already holds a file, so any write, replacement or
        // deletion there changes the snapshot.
        std::filesystem::create_directories(work / "out/3");
        work.WriteFile("out/3/keep.tif", "someone's");
        // Only the "exists" case puts a script where unpack would write its own.
        if (c.error.find("exists") != std::string::npos)
            work.WriteFile("out/gu03.txt", "a script of the modder's");
        const auto before = Snapshot(work / "out");
        std::vector<std::string> args = {"unpack", c.file, "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = RunSprtool(args, work.Path());
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        // rfind with position 0 tests whether err starts with the expected text.
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        // A refused unpack must leave out byte for byte as it was, and must print nothing on
        // standard output.
        EXPECT_EQ(Snapshot(work / "out"), before);
        EXPECT_EQ(run.out, "");
    }
    // Nor does a refused file leave a folder behind.
    TempDir work;
    work.WriteFile("gu03.spr", unit + "extra");
    // The target folder "new" does not exist yet, so refusing must not create it.
    EXPECT_EQ(RunSprtool({"unpack", "gu03.spr", "new"}, work.Path()).exitCode, 1);
    EXPECT_FALSE(work.Exists("new"));
}

// Source pixels of an RGBA PNG (red in the low byte).
// A rename failing after others have replaced files puts them all back.
TEST(SprtoolUnpack, ARenameFailingHalfwayLeavesTheFolderAsItWas)
{
    TempDir work;
    fs::copy_file(sprtool_test::ConvertedExamples() / "gu03.spr", work / "gu03.spr");
    // A first unpack fills out with a full set of files, so the --force run below has files to
    // replace.
    ASSERT_EQ(RunSprtool({"unpack", "gu03.spr", "out"}, work.Path()).exitCode, 0);
    work.WriteFile("out/gu03.txt", "a script of the modder's");
    std::string frame;
    // Picks the frame name that sorts last in out/3.
    for (const auto& entry : fs::directory_iterator(work / "out/3"))
        frame = std::max(frame, entry.path().filename().string());
    ASSERT_FALSE(frame.empty());
    // A folder where a frame file goes: its rename fails after the script's.
    fs::remove(work / "out/3" / frame);
    // A non-empty folder with the frame's name takes the frame's place, so putting the frame file
    // there fails.
    work.WriteFile("out/3/" + frame + "/inside", "x");
    const auto before = Snapshot(work / "out");

    const RunResult run = RunSprtool({"unpack", "gu03.spr", "out", "--force"}, work.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("sprtool: out/3/" + frame + ": cannot put the output file in place", 0), 0u) << run.err;
    EXPECT_TRUE(Snapshot(work / "out") == before); // not EXPECT_EQ: a mismatch would print every frame's bytes
}

std::vector<uint32_t> ReadPngPixels(const fs::path& path, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // If the header cannot be read, the function returns an empty vector and leaves width and
    // height as the caller set them.
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    // RGBA is 4 bytes per pixel, so each pixel fills one uint32_t.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    width = image.width;
    height = image.height;
    return pixels;
}

std::vector<uint32_t> TiffPixels(const fs::path& path, uint16_t& width, uint16_t& height)
{
    width = height = 0;
    // The function takes ownership of the returned buffer, copies it, then frees it. Null gives an
    // empty vector with width and height left at 0.
    uint32_t* pixels = LoadTiffFrame(path.c_str(), width, height);
    if (pixels == nullptr)
        return {};
    std::vector<uint32_t> copy(pixels, pixels + static_cast<std::size_t>(width) * height);
    std::free(pixels);
    return copy;
}

// PNG frames carry the pixels the TIFF frames do, and with --force they
// replace the TIFF files, which framesmith would otherwise read first.
TEST(SprtoolUnpack, PngFramesHoldTheTiffFramesPixels)
{
    const TempDir& examples = sprtool_test::ConvertedExamples();
    TempDir work;
    const std::string unit = (examples / "gu03.spr").string();
    ASSERT_EQ(RunSprtool({"unpack", unit, "tiff"}, work.Path()).exitCode, 0);
    ASSERT_EQ(RunSprtool({"unpack", unit, "png", "--format", "png"}, work.Path()).exitCode, 0);
    int compared = 0;
    // Each TIFF in tiff/3 must have a PNG with the same name, size and pixels.
    for (const auto& entry : fs::directory_iterator(work / "tiff/3")) {
        const fs::path png = work / "png/3" / entry.path().filename().replace_extension(".png");
        uint16_t width, height;
        const std::vector<uint32_t> expected = TiffPixels(entry.path(), width, height);
        uint32_t pngWidth = 0, pngHeight = 0;
        const std::vector<uint32_t> pixels = ReadPngPixels(png, pngWidth, pngHeight);
        EXPECT_EQ(pngWidth, width) << png;
        EXPECT_EQ(pngHeight, height) << png;
        EXPECT_EQ(pixels, expected) << png;
        ++compared;
    }
    // The count must match png/3, so there are no PNG files without a TIFF.
    EXPECT_EQ(compared, static_cast<int>(Snapshot(work / "png/3").size()));

    // Without --force, unpacking into the existing tiff folder is refused with status 1.
    const RunResult refused = RunSprtool({"unpack", unit, "tiff", "--format", "png"}, work.Path());
    EXPECT_EQ(refused.exitCode, 1);
    const RunResult forced = RunSprtool({"unpack", unit, "tiff", "--format", "png", "--force"}, work.Path());
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    const auto names = [](const fs::path& dir) {
        std::vector<std::string> files;
        for (const auto& file : Snapshot(dir))
            files.push_back(file.first);
        return files;
    };
    // After forcing, tiff holds the same names as png, so its TIFF frames were replaced and none
    // remain.
    EXPECT_EQ(names(work / "tiff"), names(work / "png"));
}

// Run headers and row table of a frame, colour words zeroed: what stays when
// only colours change.
std::vector<uint16_t> RunLayout(const EncodedFrame* frame)
{
    // Word 0 is the height and words 1 to height are row offsets counted past the table; EMPTY_ROW
    // marks a row with no runs. Each row's runs are walked up to the row-end header. Colour words
    // are zeroed: an opaque run has RunCount of them, an alpha run one, and other kinds none.
    std::vector<uint16_t> words(frame, frame + EncodedFrameByteLength(frame) / 2);
    const uint16_t height = words[0];
    for (uint16_t y = 0; y < height; ++y) {
        if (words[1 + y] == EMPTY_ROW)
            continue;
        std::size_t at = 1u + height + words[1 + y];
        for (;;) {
            const uint16_t header = words[at++];
            const std::size_t colours = RunKind(header) == RUN_OPAQUE  ? RunCount(header)
                                        : RunKind(header) == RUN_ALPHA ? 1
                                                                       : 0;
            for (std::size_t i = 0; i < colours; ++i)
                words[at + i] = 0;
            at += colours;
            if (IsRowEnd(header))
                break;
        }
    }
    return words;
}

std::vector<uint16_t> Take(EncodedFrame* frame)
{
    // For frames the caller owns: copies the words, then releases the frame.
    std::vector<uint16_t> words(frame, frame + EncodedFrameByteLength(frame) / 2);
    ReleaseEncodedFrame(frame);
    return words;
}

std::vector<uint16_t> Words(const EncodedFrame* frame)
{
    // For frames a sprite group owns: copies the words without releasing the frame.
    return std::vector<uint16_t>(frame, frame + EncodedFrameByteLength(frame) / 2);
}

// Red to green to blue to red, for opaque pixels that stay off the shadow key.
uint32_t TurnHue(uint32_t pixel)
{
    // Pixels that are not fully opaque pass through, so alpha and shadow pixels keep their values.
    if (pixel >> 24 != 255)
        return pixel;
    // Rotates the channels, so 0xFF112233 becomes 0xFF223311.
    const uint32_t turned = (pixel & 0xFF) << 8 | (pixel >> 8 & 0xFF) << 16 | (pixel >> 16 & 0xFF) | 0xFF000000;
    uint16_t colour;
    uint8_t alpha;
    ConvertPixel(turned, colour, alpha);
    // If the rotated colour converts to 0xF81F, the original pixel is kept instead.
    return colour == 0xF81F ? pixel : turned;
}

TEST(SprtoolUnpack, RecolouredFramesRebuildWithTheirShadowsAndAlpha)
{
    // Set before the groups are loaded and the frames encoded below, so all the encoding in this
    // process uses it.
    pixelFormat565 = 1;
    const TempDir& examples = sprtool_test::ConvertedExamples();
    TempDir work;
    const fs::path dir = work / "mod";
    ASSERT_EQ(RunSprtool({"unpack", (examples / "gu03.spr").string(), dir.string()}, work.Path()).exitCode, 0);
    for (const auto& entry : fs::directory_iterator(dir / "3")) {
        const std::string name = entry.path().filename().string();
        // The half-size files are removed, so the rebuilt half frames can only come from the
        // edited images, as the EncodeHalfFrame check below expects.
        if (name.find(".half.") != std::string::npos) {
            fs::remove(entry.path());
        } else if (name[5] == 'a') { // gu03Xa...: a frame image, not a shadow
            uint16_t width, height;
            std::vector<uint32_t> pixels = TiffPixels(entry.path(), width, height);
            for (uint32_t& pixel : pixels)
                pixel = TurnHue(pixel);
            testing_support::WriteTiffRGBA(entry.path(), width, height, PixelBytes(pixels));
        }
    }
    const RunResult rebuilt = RunFramesmith(dir, 'u', 3);
    ASSERT_TRUE(Converted(rebuilt)) << rebuilt.out;

    UnitSpriteGroup before(1), after(1);
    ASSERT_TRUE(before.LoadFull((examples / "gu03.spr").c_str()));
    ASSERT_TRUE(after.LoadFull((dir / "gu03.spr").c_str()));
    // Action indexes 0 to 4 map to these letters in file names.
    const char* codes[] = {"m", "a", "i", "v", "w"};
    int changedColours = 0, frames = 0;
    for (int action = 0; action < 5; ++action) {
        const Sprite* old = before.GetSprite(action);
        const Sprite* edited = after.GetSprite(action);
        ASSERT_EQ(old == nullptr, edited == nullptr);
        if (old == nullptr)
            continue;
        const bool faced = old->GetSpriteType() == 1;
        for (int facing = 0; facing < (faced ? 5 : 1); ++facing) {
            for (uint16_t i = 0; i < old->GetNumFrames(); ++i) {
                // The "%" at index 5 is later replaced by 'a' or 's', so "gu03m%1.0" becomes
                // gu03ma1.0.tif. Plain sprites use facing digit 4.
                const std::string stem = "gu03" + std::string(codes[action]) + "%" +
                                         std::to_string(faced ? facing + 1 : 4) + "." +
                                         std::to_string(old->GetFirstFrame() + i);
                SCOPED_TRACE(stem);
                const auto file = [&](char which) {
                    std::string name = stem;
                    name[5] = which;
                    return dir / "3" / (name + ".tif");
                };
                uint16_t width, height, shadowWidth, shadowHeight;
                std::vector<uint32_t> image = TiffPixels(file('a'), width, height);
                const std::vector<uint32_t> shadow = TiffPixels(file('s'), shadowWidth, shadowHeight);
                // A missing shadow file gives an empty vector, which is passed on as null.
                const uint32_t* shadowPixels = shadow.empty() ? nullptr : shadow.data();
                // Cast only what is faced: a plain Sprite seen as a FacedSprite is undefined.
                const auto* oldFaced = faced ? static_cast<const FacedSprite*>(old) : nullptr;
                const auto* newFaced = faced ? static_cast<const FacedSprite*>(edited) : nullptr;
                const EncodedFrame* oldFull = faced ? oldFaced->GetFacingFrame(facing, i) : old->GetFrame(i);
                const EncodedFrame* newFull = faced ? newFaced->GetFacingFrame(facing, i) : edited->GetFrame(i);
                const EncodedFrame* newHalf = faced ? newFaced->GetFacingHalfFrame(facing, i) : edited->GetHalfFrame(i);
                FrameEncodeBuffer buffer;
                EXPECT_EQ(Words(newHalf), Take(EncodeHalfFrame(image.data(), shadowPixels, width, height, buffer)))
                    << "the half-size frame is the reduction of the edited frame";
                EXPECT_EQ(Words(newFull), Take(EncodeFrame(image.data(), shadowPixels, width, height)))
                    << "the new colours at full size";
                // Equal layouts with zeroed colours show that only the colour words changed.
                EXPECT_EQ(RunLayout(newFull), RunLayout(oldFull)) << "shadow and alpha runs as they were";
                changedColours += Words(newFull) != Words(oldFull);
                ++frames;
            }
        }
    }
    EXPECT_GT(frames, 0);
    // Every compared frame must differ from its old words, so no frame kept its old colours.
    EXPECT_EQ(changedColours, frames) << "every frame took the new colours";
}

} // namespace
