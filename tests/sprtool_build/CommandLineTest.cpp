// sprtool build's options, where it finds framesmith, and how it runs several
// conversions at once, seen with a stand-in framesmith written as a shell script.
#include "sprtool_build/SpriteFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace sprtool_build_test;
using testing_support::RunResult;
using testing_support::TempDir;

// Writes an executable shell script. Parent folders are created first and the body gets a
// `#!/bin/sh` line, so the script can be run directly by its path.
void WriteScript(const fs::path& path, const std::string& body)
{
    fs::create_directories(path.parent_path());
    testing_support::WriteBinaryFile(path, "#!/bin/sh\n" + body);
    // Mode 0755 gives the owner read, write and execute, and everyone else read and execute. The
    // kernel needs the execute bits before it will run the script through its `#!` line.
    chmod(path.c_str(), 0755);
}

// Scripts of sprites without frames: `sprtool check`, run beside each
// conversion, finds nothing in them, so the build's status is the stand-in's.
const char kFramelessUnit[] =
    "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0\n"
    " UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
    " UNIT_SPRITE_SHIELDPOINTS 0 }\n";
// Every action count is 0, the same frameless shape as kFramelessUnit but for a good and for an
// effect.
const char kFramelessGood[] = "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 0 }\n";
const char kFramelessEffect[] = "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 0 EFFECT_SPRITE_FLASH 0 }\n";

// sprtool started from the stand-in's folder, so the stand-in is the framesmith it finds.
std::string SprtoolBeside(const TempDir& bin)
{
    // The link is named sprtool inside bin, so sprtool is started from bin although the executable
    // lives elsewhere. The returned path is the program the tests run.
    fs::create_symlink(SPRTOOL_EXE, bin / "sprtool");
    return (bin / "sprtool").string();
}

// Each malformed list must exit 2, print the usage line on stderr and print nothing on stdout. The
// lists cover a missing, zero, non-numeric or negative job count, an unknown option, two folders,
// and a folder that does not exist.
TEST(BuildCommandLine, UsageErrorsExitWith2)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"-j"}, {"-j", "0"}, {"-jx"}, {"-j", "-3"}, {"--bogus"}, {"a", "b"}, {"no-such-folder"},
    };
    for (const std::vector<std::string>& args : cases) {
        RunResult result = RunBuild(dir.Path(), args);
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_NE(result.err.find("usage: sprtool build [DIR]"), std::string::npos) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
    }
    // `--help` goes to stdout with status 0. `rfind(text, 0) == 0` checks that the output starts
    // with the full two-line usage.
    RunResult help = RunBuild(dir.Path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: sprtool build [DIR] [-j N] [--force] [--dry-run] [--quiet]\n"
                             "                     [--warnings-as-errors]\n",
                             0),
              0u);

    // A count glued to `-j` is accepted. An empty folder still gets a summary, and only its prefix
    // is compared because the elapsed time follows "in ".
    RunResult empty = RunBuild(dir.Path(), {"-j4"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out.rfind("sprtool build: 0 converted, 0 skipped, 0 failed in ", 0), 0u) << empty.out;
}

TEST(BuildCommandLine, FindsFramesmithBesideSprtoolThenOnPath)
{
    TempDir root;
    root.WriteFile("work/gu01.txt", kFramelessUnit);
    // The script prints its own path ($0), its working folder and its first two arguments, then
    // the success line. Each run therefore shows which copy ran, where it ran and with which
    // flags; for gu01 the flags are `-u 1`.
    const std::string fake = "echo \"$0 in $(pwd) with $1 $2\"; echo Conversion completed successfully.\n";
    WriteScript(root / "bin/framesmith", fake);
    WriteScript(root / "path/framesmith", fake);
    // bin holds both sprtool and framesmith, while alone holds only sprtool. A run from alone must
    // therefore take framesmith from PATH.
    fs::create_symlink(SPRTOOL_EXE, root / "bin/sprtool");
    fs::create_directory(root / "alone");
    fs::create_symlink(SPRTOOL_EXE, root / "alone/sprtool");
    const std::string work = (root / "work").string();

    // Started by a relative path from another folder: framesmith still runs in DIR.
    RunResult beside = RunBuildWithPath("bin/sprtool", root.Path(), {"work", "--force"}, (root / "path").string());
    EXPECT_EQ(beside.exitCode, 0) << beside.out << beside.err;
    // The expected path is bin/framesmith, and the working folder is root/work, even though
    // sprtool was named relative to root.
    EXPECT_NE(beside.out.find((root / "bin/framesmith").string() + " in " + work + " with -u 1\n"), std::string::npos)
        << beside.out;

    // The first PATH entry does not exist; the search must pass over it and take path/framesmith.
    RunResult onPath = RunBuildWithPath((root / "alone/sprtool").string(), root / "work", {"--force"},
                                        "/nowhere:" + (root / "path").string());
    EXPECT_NE(onPath.out.find((root / "path/framesmith").string() + " in " + work + " with -u 1\n"), std::string::npos)
        << onPath.out;

    RunResult nowhere = RunBuildWithPath((root / "alone/sprtool").string(), root / "work", {"--force"}, "/nowhere");
    // With neither copy available the build exits 1 and names both places it looked.
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("framesmith is neither beside sprtool nor on PATH"), std::string::npos);
    // Listing what would be done needs no framesmith.
    EXPECT_EQ(RunBuildWithPath((root / "alone/sprtool").string(), root / "work", {"--dry-run"}, "/nowhere").exitCode,
              0);
}

// Each stand-in records that it started, waits until `expected` have started
// (so that many run at the same time), then prints many lines slowly.
std::string WaitingFramesmith(int expected)
{
    // The script is called with `-u N`, so $2 is the sprite number and each copy creates started.N
    // in the working folder. The wait polls every 0.05 s and gives up after 400 tries, about 20 s,
    // exiting 3. Twenty lines at 0.01 s apart leave time for the outputs of the copies to
    // interleave.
    return "touch started.$2\n"
           "i=0\n"
           "while [ $(ls started.* | wc -l) -lt " +
           std::to_string(expected) +
           " ]; do\n"
           "  i=$((i+1)); [ $i -gt 400 ] && { echo 'never ran together'; exit 3; }\n"
           "  sleep 0.05\n"
           "done\n"
           "for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do echo \"sprite $2 line $n\"; "
           "sleep 0.01; done\n"
           "echo 'Conversion completed successfully.'\n";
}

// Three units run with `-j 3`, and framesmith waits until three copies have started, so the build
// succeeds only if all three run at once. Each copy's header, 20 lines and success line must then
// appear as one unbroken block.
TEST(BuildCommandLine, RunsUpToNAtOnceAndShowsEachOutputWhole)
{
    TempDir dir;
    for (const char* script : {"gu01.txt", "gu02.txt", "gu03.txt"})
        dir.WriteFile(script, kFramelessUnit);
    TempDir bin;
    WriteScript(bin / "framesmith", WaitingFramesmith(3));

    // bin comes first on PATH, and /usr/bin and /bin stay so the script can find touch, ls, wc and
    // sleep.
    RunResult result =
        RunBuildWithPath(SprtoolBeside(bin), dir.Path(), {"-j", "3"}, bin.Path().string() + ":/usr/bin:/bin");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    for (int id = 1; id <= 3; ++id) {
        // The header names the flags and the reason for converting, e.g. "== framesmith -u 1
        // (gu01.spr is missing)" for id 1.
        std::string block =
            "== framesmith -u " + std::to_string(id) + " (gu0" + std::to_string(id) + ".spr is missing)\n";
        for (int line = 1; line <= 20; ++line)
            block += "sprite " + std::to_string(id) + " line " + std::to_string(line) + "\n";
        block += "Conversion completed successfully.\n";
        EXPECT_NE(result.out.find(block), std::string::npos) << result.out;
    }
}

TEST(BuildCommandLine, OneAtATimeNeverOverlaps)
{
    TempDir dir;
    for (const char* script : {"gg01.txt", "gg02.txt", "gg03.txt"})
        dir.WriteFile(script, kFramelessGood);
    TempDir bin;
    // `mkdir` fails when the folder `running` already exists, so a second copy running at the same
    // time prints "two at once" and exits 3.
    WriteScript(bin / "framesmith",
                "mkdir running || { echo 'two at once'; exit 3; }\n"
                "sleep 0.1; rmdir running; echo 'Conversion completed successfully.'\n");
    RunResult result =
        RunBuildWithPath(SprtoolBeside(bin), dir.Path(), {"-j1"}, bin.Path().string() + ":/usr/bin:/bin");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // With `-j1` all three goods must convert without that clash.
    EXPECT_NE(result.out.find("3 converted, 0 skipped, 0 failed"), std::string::npos) << result.out;
}

TEST(BuildCommandLine, AbnormalEndsAreFailuresWithTheirCause)
{
    TempDir dir;
    dir.WriteFile("gx01.txt", kFramelessEffect);
    dir.WriteFile("gx02.txt", kFramelessEffect);
    dir.WriteFile("gx03.txt", kFramelessEffect);
    TempDir bin;
    // The three effects end differently. Number 1 writes to stderr and kills itself with SIGABRT,
    // number 2 exits 0 without the success line, and number 3 prints a partial line before the
    // success line.
    WriteScript(bin / "framesmith",
                "case $2 in\n"
                "1) echo 'Out of memory!' >&2; kill -ABRT $$ ;;\n"
                "2) echo 'Processing...' ;;\n"
                "3) printf ' [Effect..'; echo 'Conversion completed successfully.' ;;\n"
                "esac\n");
    RunResult result =
        RunBuildWithPath(SprtoolBeside(bin), dir.Path(), {"--quiet"}, bin.Path().string() + ":/usr/bin:/bin");
    // A single failed sprite makes the whole build exit 1, and failures are still shown under
    // `--quiet`.
    EXPECT_EQ(result.exitCode, 1);
    // A failure report indents framesmith's stderr by four spaces and ends with the signal number,
    // 6 for SIGABRT. Effects are called with `-x`.
    EXPECT_NE(result.out.find("failed: effect 1 (gx01.txt): framesmith -x 1\n"
                              "    Out of memory!\n"
                              "    framesmith was ended by signal 6"),
              std::string::npos)
        << result.out;
    // Exit status 0 without framesmith's success line is no success.
    EXPECT_NE(result.out.find("failed: effect 2 (gx02.txt): framesmith -x 2\n    Processing...\n"), std::string::npos)
        << result.out;
    // The fragment " [Effect.." before the success line neither fails effect 3 nor makes it a
    // conversion with messages.
    EXPECT_EQ(result.out.find("failed: effect 3"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("converted with messages: effect 3"), std::string::npos) << result.out;
}

} // namespace
