/*
 * Checks that sprtool's export writes a description script from which framesmith rebuilds a
 * byte-identical sprite file. ExpectRebuildsIdentically does the round trip: build, export, put
 * the export in place of the source script, rebuild, compare. The first test runs it over every
 * bundled example. The second writes a projectile script with no frames and then inspects the
 * exported text. After the helper returns, the stem's .txt file holds the exported script, which
 * the second test reads back.
 */
#include <gtest/gtest.h>

#include <set>

#include "SprtoolTestSupport.h"

namespace {

using sprtool_test::Example;
using sprtool_test::Examples;
using sprtool_test::RunSprtool;
using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Runs framesmith in the folder with arguments "-<kind> <number>", so kind 'p' and number 7 give
// "-p", "7".
RunResult RunFramesmith(const TempDir& dir, char kind, int number)
{
    return RunProgram(FRAMESMITH_EXE, {std::string("-") + kind, std::to_string(number)}, dir.Path());
}

// framesmith, sprtool export, framesmith on the exported script with the same
// frames: the second file equals the first.
void ExpectRebuildsIdentically(const TempDir& dir, char kind, int number, const std::string& stem)
{
    // A fatal assertion in this void helper ends only the helper, not the calling test, so later
    // steps are skipped when the first build fails.
    ASSERT_NE(RunFramesmith(dir, kind, number).out.find("Conversion completed successfully."), std::string::npos);
    const std::string built = ReadBinaryFile(dir / (stem + ".spr"));
    RunResult exported = RunSprtool({"export", stem + ".spr", "exported.txt"}, dir.Path());
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const std::string script = dir.ReadFile("exported.txt");
    EXPECT_NE(script.find("0 # exported.txt\n"), std::string::npos) << "the header names the file written";
    // Renaming over the stem's script means the rebuild reads only what export wrote. Removing the
    // first .spr means the final comparison reads a freshly written file and not the leftover
    // first build.
    std::filesystem::rename(dir / "exported.txt", dir / (stem + ".txt"));
    std::filesystem::remove(dir / (stem + ".spr"));
    RunResult rebuilt = RunFramesmith(dir, kind, number);
    ASSERT_NE(rebuilt.out.find("Conversion completed successfully."), std::string::npos) << rebuilt.out << script;
    EXPECT_EQ(ReadBinaryFile(dir / (stem + ".spr")), built) << stem << " exported as:\n" << script;
}

TEST(SprtoolExport, EveryExampleRebuildsByteForByteFromItsExportedScript)
{
    TempDir dir;
    // The examples are copied recursively so framesmith finds each frame folder next to its
    // script, and the writes land in the copy.
    std::filesystem::copy(EXAMPLES_DIR, dir.Path(), std::filesystem::copy_options::recursive);
    std::set<char> kinds;
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.script);
        ExpectRebuildsIdentically(dir, example.kind, example.number, example.stem);
        kinds.insert(example.kind);
    }
    // The set compare demands exactly these five kinds: a missing one or an extra one both fail.
    EXPECT_EQ(kinds, (std::set<char>{'c', 'g', 'p', 'u', 'x'})) << "the examples cover every group kind";
}

TEST(SprtoolExport, ProjectileWithoutSpriteKeepsItsPointTables)
{
    TempDir dir;
    // No frames exist for gp07, yet the script has two fire point sets of ten numbers and one
    // table of move offsets, which must survive export.
    dir.WriteFile("gp07.txt",
                  "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0\n"
                  "PROJECTILE_SPRITE_FIREPOINTS 2 { 1 2 3 4 5 6 7 8 9 10 } { -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 }\n"
                  "PROJECTILE_SPRITE_MOVEOFFSETS 1 { 11 12 13 14 15 16 17 18 19 20 } }\n");
    ExpectRebuildsIdentically(dir, 'p', 7, "gp07");
    // By now gp07.txt is the exported script. The check shows the ten numbers of a set written as
    // five "x y" lines, tab-indented inside braces.
    const std::string script = dir.ReadFile("gp07.txt");
    EXPECT_NE(script.find("PROJECTILE_SPRITE\n{\n\tPROJECTILE_SPRITE_MOVE\t0\n\n\tPROJECTILE_SPRITE_FIREPOINTS\t2\n"
                          "\t{\n\t\t1 2\n\t\t3 4\n\t\t5 6\n\t\t7 8\n\t\t9 10\n\t}\n"),
              std::string::npos)
        << script;
}

} // namespace
