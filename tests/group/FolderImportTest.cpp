/*
 * Tests that each sprite-group kind can import a script from a named folder rather than from the
 * current directory. The first test copies a bundled example into two sibling folders, art and
 * framesmith. It runs the framesmith executable inside the framesmith folder and rewrites that
 * output's paths into the folder-qualified form. It then requires the in-process import's printed
 * messages and saved file to match the tool's exactly. The second test checks that an import line
 * inside a script resolves against the script's folder, with a decoy file left in the current
 * directory. The third test covers folders that are missing, too long, or that hold a script of
 * another kind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "GroupTestSupport.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "support/StoppedConversions.h"

namespace {

namespace fs = std::filesystem;
using group_test::Printed;
using group_test::WorkDir;
using testing_support::CatchStop;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a `to` that contains `from` is not matched
    // again: replacing "x" with "xx" in "x" gives "xx" and the loop stops.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Runs the import callback and saves to `output` only when the import succeeded, because `&&`
// short-circuits; the result is true only if both steps succeed.
template <typename Group>
bool ImportAndSave(Group& group, const std::function<Result<void>(Group&)>& import, const std::string& output)
{
    const Result<void> result = import(group);
    // Streaming the reason makes a failed case report why the import failed.
    EXPECT_TRUE(result) << result.Reason();
    return result && group.Save(output.c_str());
}

// Each kind of group imported from a folder writes what framesmith writes
// when run in that folder, and prints what it prints with the folder in the names.
TEST(FolderImport, EveryGroupFromAFolderEqualsFramesmithRunThere)
{
    // `option` and `number` are the command-line arguments given to framesmith; `script` is the
    // script's base name without ".txt".
    struct Case {
        const char* option;
        const char* number;
        const char* script;
        const char* folder; // as given to Import
        // Performs the in-process import of `folder` and saves to `output`, returning whether both
        // steps succeeded.
        std::function<bool(const char* folder, const std::string& output)> convert;
    };
    // The effect case passes "art/" with a trailing slash, yet its printed names must still read
    // 'art/gx02.txt', as the check at the end of the loop requires.
    const Case cases[] = {
        {"-g", "1", "gg01", "art",
         [](const char* folder, const std::string& output) {
             GoodSpriteGroup group(5);
             return ImportAndSave<GoodSpriteGroup>(
                 group,
                 [&](auto& g) {
                     return g.Import(1, folder);
                 },
                 output);
         }},
        {"-x", "2", "gx02", "art/",
         [](const char* folder, const std::string& output) {
             EffectSpriteGroup group(3);
             return ImportAndSave<EffectSpriteGroup>(
                 group,
                 [&](auto& g) {
                     return g.Import(2, folder);
                 },
                 output);
         }},
        {"-u", "3", "gu03", "art",
         [](const char* folder, const std::string& output) {
             UnitSpriteGroup group(1);
             return ImportAndSave<UnitSpriteGroup>(
                 group,
                 [&](auto& g) {
                     return g.Import(3, 1, folder);
                 },
                 output);
         }},
        {"-c", "4", "gc004", "art",
         [](const char* folder, const std::string& output) {
             UnitSpriteGroup group(4);
             return ImportAndSave<UnitSpriteGroup>(
                 group,
                 [&](auto& g) {
                     // The second argument 4 selects the city script name gc004, with three
                     // digits, where 1 in the unit case gives gu03.
                     return g.Import(4, 4, folder);
                 },
                 output);
         }},
        {"-p", "5", "gp05", "art",
         [](const char* folder, const std::string& output) {
             ProjectileSpriteGroup group(2);
             return ImportAndSave<ProjectileSpriteGroup>(
                 group,
                 [&](auto& g) {
                     return g.Import(5, folder);
                 },
                 output);
         }},
    };
    // Each case gets its own WorkDir, so no copied files carry over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        WorkDir work;
        const std::string script = std::string(c.script) + ".txt";
        // The same script and frame folder go into both art and framesmith, so the tool run inside
        // framesmith sees exactly what the import reads through art.
        for (const char* copy : {"art", "framesmith"}) {
            fs::create_directories(work.dir / copy);
            fs::copy_file(fs::path(EXAMPLES_DIR) / script, work.dir / copy / script);
            fs::copy(fs::path(EXAMPLES_DIR) / c.number, work.dir / copy / c.number);
        }
        // framesmith runs with its working directory set to the framesmith copy, so the names it
        // prints are relative to that folder.
        const testing_support::RunResult framesmith =
            testing_support::RunProgram(FRAMESMITH_EXE, {c.option, c.number}, work.dir / "framesmith");
        ASSERT_EQ(framesmith.exitCode, 0) << framesmith.out;
        // The in-process import does not print the "Conversion completed" tail, so it is cut off.
        // If that text is absent, rfind returns npos and substr keeps the whole output.
        std::string expected = framesmith.out.substr(0, framesmith.out.rfind("Conversion completed"));
        // framesmith prints 'gg01.txt', but Import given the folder art prints 'art/gg01.txt'; the
        // rewrite makes the two outputs comparable.
        ReplaceAll(expected, "'" + script + "'", "'art/" + script + "'");
        // Frame paths such as "./1/" become "art/1/" in the same way.
        ReplaceAll(expected, std::string("./") + c.number + "/", std::string("art/") + c.number + "/");

        bool converted = false;
        // out.spr is written in the work directory root, so it cannot overwrite framesmith's file
        // inside its own folder.
        const std::string printed = Printed([&] {
            converted = c.convert(c.folder, "out.spr");
        });
        EXPECT_TRUE(converted);
        EXPECT_EQ(printed, expected);
        // Without this check, two outputs that both lacked the folder-qualified name would still
        // pass the equality check above.
        EXPECT_NE(printed.find("'art/" + script + "'"), std::string::npos);
        const std::string written = work.Read("out.spr");
        // The saved file must equal, byte for byte, the .spr that framesmith wrote inside its own
        // folder.
        EXPECT_TRUE(written == work.Read("framesmith/" + std::string(c.script) + ".spr"))
            << "the file differs from framesmith's";
        // Two failed reads would compare equal, so an empty file is rejected separately.
        EXPECT_FALSE(written.empty());
    }
}

// `import` names a file in the import's folder, not in the current directory,
// and messages about it name it there.
TEST(FolderImport, ImportLinesResolveInTheFolder)
{
    // A one-frame 4x4 plain sprite block with hot point (2, 3), enough for the idle action.
    const std::string sprite =
        "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 SPRITE_HOT_POINT 2 3 }\n";
    // A complete one-frame anim block, used as the imported file's text in the case that succeeds.
    const std::string anim =
        "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 400 ANIM_DELAY 20 ANIM_FRAME_DATA 0\n"
        " ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
    struct Case {
        const char* name;
        std::string importedText; // art/anim.txt; "" leaves it out
        std::string reason;       // "" when it imports
        std::string printed;
    };
    const Case cases[] = {
        {"read from the folder", anim, "", "Good Processing 'art/gg07.txt'\n [Idle.]\n"},
        {"an error in it", "ANIM 1 {\n ANIM_NUM_FRAMES 1",
         "the script or its frames have faults; the messages name them",
         "Good Processing 'art/gg07.txt'\nERR: art/anim.txt line 2:Expected keword ANIM_TYPE not found\n"},
        // A stop is a failure like the others, its message the reason.
        {"missing from the folder", "", "Could not open 'art/anim.txt'",
         "Good Processing 'art/gg07.txt'\nCould not open 'art/anim.txt'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir work;
        // The script inside art imports anim.txt by bare name; its single frame is generated under
        // art/7.
        work.Write("art/gg07.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 " + sprite + "import \"anim.txt\"\n}\n");
        work.Frame("art/7/gg07a.0.tif");
        // One in the current directory that would fail the import if it were read.
        work.Write("anim.txt", "ANIM 1 { broken");
        if (!c.importedText.empty()) {
            work.Write("art/anim.txt", c.importedText);
        }
        GoodSpriteGroup group(5);
        std::optional<Result<void>> result;
        // CatchStop reports whether a stop was thrown and what was printed; even a missing
        // imported file must come back as a failed Result, not as a stop.
        const testing_support::Stop stop = CatchStop([&] {
            result = group.Import(7, "art");
        });
        EXPECT_FALSE(stop.thrown);
        // `result` is set only if the lambda returned normally.
        ASSERT_TRUE(result.has_value());
        // A case succeeds exactly when its expected reason is empty.
        EXPECT_EQ(static_cast<bool>(*result), c.reason.empty());
        EXPECT_EQ(result->Reason(), c.reason);
        EXPECT_EQ(stop.printed, c.printed);
    }
}

TEST(FolderImport, AFolderThatCannotServeIsRefused)
{
    WorkDir work;
    UnitSpriteGroup unit(1);
    std::string reason;
    const std::string missing = Printed([&] {
        // The script path is the folder joined with gu03.txt, and the reason quotes that joined
        // path.
        reason = unit.Import(3, 1, "no such folder").Reason();
    });
    EXPECT_EQ(reason, "Could not open 'no such folder/gu03.txt'");
    EXPECT_EQ(missing, "Processing 'no such folder/gu03.txt'\nCould not open 'no such folder/gu03.txt'\n");

    // Frame names are kept in fixed buffers: a folder leaving no room for them
    // is refused before a cut name could read another file.
    const std::string longFolder(240, 'f');
    // A 240-character folder name is refused before any frame name is built from it.
    GoodSpriteGroup good(5);
    const std::string printed = Printed([&] {
        reason = good.Import(1, longFolder.c_str()).Reason();
    });
    // The detail appears only in the printed ERR line; the returned reason is the generic one for
    // faults.
    EXPECT_EQ(reason, "the script or its frames have faults; the messages name them");
    EXPECT_EQ(printed, "ERR: Import: the folder " + longFolder + " is too long for the frame file names in it.\n");

    // A script of another kind is told apart from a faulty one.
    work.Write("units/gg02.txt", "0 UNIT_SPRITE {\n}\n");
    // units/gg02.txt declares UNIT_SPRITE, but a good import asks for it.
    const std::string other = Printed([&] {
        reason = good.Import(2, "units").Reason();
    });
    EXPECT_EQ(reason, "the script is not a good script");
    // The kind mismatch prints nothing, not even the processing line.
    EXPECT_EQ(other, "");
}

} // namespace
