/*
 * Builds the table of conversion runs that stop early, each pairing a ConversionError cause with
 * what framesmith should print and a setUp that prepares a TempDir. A setUp either copies the
 * examples tree and then removes or blocks one file, or writes a one-frame script together with
 * hand-made TIFF frames. StoppedConversions builds the list on its first call and returns the same
 * vector after that.
 */
#include "support/StoppedConversions.h"

#include <cstdint>
#include <filesystem>

#include "support/TiffFixture.h"

namespace testing_support {

namespace {

using Cause = ConversionError::Cause;

// A good sprite of one frame, read from ./7/gg07a.0.tif and its shadow gg07s.0.tif.
const char* const kOneFrameGood =
    "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 2 "
    "SPRITE_HEIGHT 2 SPRITE_HOT_POINT 1 1 } ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 "
    "ANIM_DELAY 0 ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } }";
// The output printed before the stop in the cases that run kOneFrameGood; it ends inside the "
// [Idle" progress line with no newline, which is why the messages appended to it begin with "\n".
const std::string kGoodStart = "Good Processing 'gg07.txt'\n [Idle";
// A shadow image of plain white background marks nothing.
constexpr uint32_t kNoShadow = 0xFFFFFFFF;

// Writes a TIFF of width x height in which every pixel is the same, under dir/7, creating that
// directory first.
void WriteFrame(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height, uint32_t pixel)
{
    std::filesystem::create_directories(dir / "7");
    WriteTiffRGBA(dir / ("7/" + name), width, height, PixelBytes(std::vector<uint32_t>(width * height, pixel)));
}

void CopyExamples(const TempDir& dir)
{
    // Copies the whole examples tree recursively into the temporary directory, so a case can then
    // remove or block a single file in it.
    std::filesystem::copy(EXAMPLES_DIR, dir.Path(), std::filesystem::copy_options::recursive);
}

std::vector<StoppedConversion> MakeCases()
{
    // Each case's printed text is the progress output followed by its message, so the message
    // strings here are reused for both fields.
    const std::string noAlpha =
        "\nError in bitmap data.  Pixel with no associated alpha.  File ./7/gg07a.0.tif, "
        "x 1, y 1: colour (200, 10, 10) with alpha 0.  The pixel is fully transparent but has a colour: make fully "
        "transparent pixels black, or save the frame as PNG.\n";
    const std::string badShadow = "\nShadow file is in invalid format.\n";
    const std::string tooLarge = "\nError in bitmap data.  Frame too large to encode.\n";
    const std::string nested =
        "ERR: TokenNested import is not supported. The import on a.txt line 1 is inside an imported file.\n\n";
    const std::string missingFrame = "Could not locate ./3/gu03aa2.1.tif.  Aborting.\n\n";
    // Fields in StoppedConversion order: name, option, id, cause, printed, message, errors,
    // stopsInSave, setUp; errors is empty in every case here.
    return {
        {"script cannot be opened", "-g", "7", Cause::CannotOpenFile, "Could not open 'gg07.txt'\n",
         "Could not open 'gg07.txt'\n", "", false, [](const TempDir&) {}},
        {"imported script cannot be opened", "-u", "7", Cause::CannotOpenFile,
         "Processing 'gu07.txt'\nCould not open 'missing.txt'\n", "Could not open 'missing.txt'\n", "", false,
         [](const TempDir& dir) {
             // The script imports a file that is never written, so the stop comes while opening
             // the import rather than the script itself.
             dir.WriteFile("gu07.txt", "0 UNIT_SPRITE import \"missing.txt\" {");
         }},
        {"nested import", "-g", "7", Cause::NestedImport, "Good Processing 'gg07.txt'\n" + nested, nested, "", false,
         [](const TempDir& dir) {
             // gg07.txt imports a.txt, which itself imports b.txt; that second-level import is the
             // nested one.
             dir.WriteFile("gg07.txt", "0 import \"a.txt\"");
             dir.WriteFile("a.txt", "GOOD_SPRITE import \"b.txt\"");
             dir.WriteFile("b.txt", "{");
         }},
        {"faced-sprite frame cannot be located", "-u", "3", Cause::MissingFacedFrame,
         "Processing 'gu03.txt'\n [Move..........]\n [Attack..." + missingFrame, missingFrame, "", false,
         [](const TempDir& dir) {
             // With the examples copied, only the one frame removed next is missing, so the run
             // gets through Move and into Attack before it stops.
             CopyExamples(dir);
             std::filesystem::remove(dir / "3/gu03aa2.1.tif");
         }},
        {"pixel with no associated alpha", "-g", "7", Cause::PixelWithoutAlpha, kGoodStart + noAlpha, noAlpha, "",
         false,
         [](const TempDir& dir) {
             dir.WriteFile("gg07.txt", kOneFrameGood);
             // Called for its create_directories; the next line then overwrites the same file.
             WriteFrame(dir, "gg07a.0.tif", 2, 2, 0xFF0000FF);
             // (200, 10, 10) at alpha 0 in the last pixel
             WriteTiffRGBA(dir / "7/gg07a.0.tif", 2, 2, PixelBytes({0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x000A0AC8}));
             // A plain white shadow marks nothing, so the colour frame's last pixel is the only
             // thing that can stop the run.
             WriteFrame(dir, "gg07s.0.tif", 2, 2, kNoShadow);
         }},
        {"shadow file in an invalid format", "-g", "7", Cause::InvalidShadow, kGoodStart + badShadow, badShadow, "",
         false,
         [](const TempDir& dir) {
             dir.WriteFile("gg07.txt", kOneFrameGood);
             WriteFrame(dir, "gg07a.0.tif", 2, 2, 0xFF0000FF);
             // Unlike kNoShadow, the background here is grey rather than white, and the run stops
             // while reading the shadow.
             WriteFrame(dir, "gg07s.0.tif", 2, 2, 0xFF808080); // grey background
         }},
        {"frame too large to encode", "-g", "7", Cause::FrameTooLarge, kGoodStart + tooLarge, tooLarge, "", false,
         [](const TempDir& dir) {
             dir.WriteFile("gg07.txt", kOneFrameGood);
             // Every pixel an alpha run of two words: row 128 would start at word 65536.
             WriteFrame(dir, "gg07a.0.tif", 256, 130, 0x80204060);
             // The shadow is the same size as the frame and marks nothing.
             WriteFrame(dir, "gg07s.0.tif", 256, 130, kNoShadow);
         }},
        {"sprite file cannot be opened for writing", "-g", "1", Cause::CannotOpenFile,
         "Good Processing 'gg01.txt'\n [Idle....]\nCould not open './gg01.spr'\n", "Could not open './gg01.spr'\n", "",
         true,
         [](const TempDir& dir) {
             // Everything is copied so that the import succeeds; the directory named gg01.spr then
             // takes the output file's path, so opening it for writing fails after the frames are
             // processed.
             CopyExamples(dir);
             std::filesystem::create_directory(dir / "gg01.spr");
         }},
    };
}

} // namespace

const std::vector<StoppedConversion>& StoppedConversions()
{
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe; the returned reference stays valid until the program ends.
    static const std::vector<StoppedConversion> cases = MakeCases();
    return cases;
}

} // namespace testing_support
