/*
 * Runs the framesmith program with various argument lists and compares its whole standard output,
 * standard error and exit status. Wrong argument counts give usage and status 1, a bad id gives
 * 255, an unknown option gives 1, and --version alone gives 0. The id is checked before the
 * option: "-q 500" gets the id message, not the option one. The script name printed for a missing
 * script shows how the id was read and padded for each kind.
 */
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Compared whole, so any change to this text fails the test.
const std::string kUsage =
    "\nframesmith 0.3: turns a bunch o' tifs into an '.SPR'\n\n"
    "Usage: framesmith [-u] [-c] [-g] [-x] [sprite id]\n\n"
    "  -u     Convert a Unit sprite\n"
    "  -c     Convert a City sprite\n"
    "  -g     Convert a Good sprite\n"
    "  -x     Convert an Effect sprite\n\n"
    " [id]    Must be between 0 and 99.\n";

RunResult RunFramesmith(const TempDir& dir, const std::vector<std::string>& args)
{
    return RunProgram(FRAMESMITH_EXE, args, dir.Path());
}

TEST(Driver, WrongArgumentCountPrintsUsageAndExits1)
{
    TempDir dir;
    // Zero, one and three arguments.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-u"}, {"-u", "5", "6"}}) {
        RunResult result = RunFramesmith(dir, args);
        EXPECT_EQ(result.out, kUsage) << args.size() << " arguments";
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 1);
    }
}

// Ids that are not whole decimal numbers are refused like those out of range.
TEST(Driver, IdOutOfRangeOrNotANumberIsRejectedBeforeTheOption)
{
    TempDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-u", "-1"},
                                                                                      {"-u", "100"},
                                                                                      {"-q", "500"},
                                                                                      {"-g", "4294967296"},
                                                                                      {"-c", "-4294967295"},
                                                                                      {"-g", "abc"},
                                                                                      {"-u", "7x"},
                                                                                      {"-u", ""},
                                                                                      {"-u", " "},
                                                                                      {"-u", "-"},
                                                                                      {"-u", "5 "},
                                                                                      {"-u", "0x5"},
                                                                                      {"-u", "99999999999999999999"}}) {
        RunResult result = RunFramesmith(dir, args);
        EXPECT_EQ(result.out, "Sprite ID must be between 0 and 99.\n") << args[0] << " " << args[1];
        EXPECT_EQ(result.exitCode, 255);
    }
}

TEST(Driver, UnknownOptionIsAFailedConversionWithStatus1)
{
    TempDir dir;
    // Options match only exactly: a wrong case, an extra letter, a glued digit or a missing dash
    // is unknown.
    for (std::string option : {"-q", "-uu", "-u1", "u", "-G"}) {
        RunResult result = RunFramesmith(dir, {option, "5"});
        EXPECT_EQ(result.out, "invalid option used (" + option + ")\nError in conversion process.\n");
        EXPECT_EQ(result.exitCode, 1);
    }
}

// --version alone is a form of its own; with another argument it is an option
// like any other, so stored command lines keep their outcome.
TEST(Driver, VersionAloneAndOtherwiseAnUnknownOption)
{
    TempDir dir;
    RunResult version = RunFramesmith(dir, {"--version"});
    // Three dot-separated numbers, optionally followed by a commit hash that may end in -modified.
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex(R"(framesmith \d+\.\d+\.\d+( \(commit [0-9a-f]+(-modified)?\))?\n)")))
        << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exitCode, 0);

    RunResult withId = RunFramesmith(dir, {"--version", "5"});
    EXPECT_EQ(withId.out, "invalid option used (--version)\nError in conversion process.\n");
    EXPECT_EQ(withId.exitCode, 1);
}

// A missing script ends the run at once; its name shows which id and kind were chosen.
TEST(Driver, IdIsAWholeDecimalNumberAndPicksTheScriptName)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The id is padded to two digits, or three for -c (gc012). For -g, no Processing line comes
    // before the open failure.
    const Case cases[] = {
        {{"-g", "07"}, "Could not open 'gg07.txt'\n"},
        {{"-u", "-0"}, "Processing 'gu00.txt'\nCould not open 'gu00.txt'\n"},
        {{"-c", " 12"}, "Processing 'gc012.txt'\nCould not open 'gc012.txt'\n"},
        {{"-p", "+3"}, "Processing 'gp03.txt'\nCould not open 'gp03.txt'\n"},
        {{"-x", "99"}, "Processing 'gx99.txt'\nCould not open 'gx99.txt'\n"},
        {{"-u", "0"}, "Processing 'gu00.txt'\nCould not open 'gu00.txt'\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        RunResult result = RunFramesmith(dir, c.args);
        EXPECT_EQ(result.out, c.out) << c.args[0] << " '" << c.args[1] << "'";
        EXPECT_EQ(result.exitCode, 255);
    }
}

} // namespace
