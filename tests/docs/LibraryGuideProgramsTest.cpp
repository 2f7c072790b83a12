// The whole programs of docs/library.md, as the guide shows them, run on the
// bundled examples: what they print and write is what the guide says.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/RunProgram.h"

namespace {

using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// gu03.spr as framesmith writes it, made once for every test.
class LibraryGuidePrograms : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        reference = new TempDir();
        std::filesystem::copy(EXAMPLES_DIR, reference->Path(), std::filesystem::copy_options::recursive);
        const RunResult framesmith = RunProgram(FRAMESMITH_EXE, {"-u", "3"}, reference->Path());
        ASSERT_EQ(framesmith.exitCode, 0) << framesmith.out;
    }
    static void TearDownTestSuite()
    {
        delete reference;
        reference = nullptr;
    }

    static TempDir* reference;
};

TempDir* LibraryGuidePrograms::reference = nullptr;

TEST_F(LibraryGuidePrograms, ConvertWritesFramesmithsBytesWithItsMessagesInTheSink)
{
    TempDir work;
    const RunResult run = RunProgram(DOCS_CONVERT_EXE, {EXAMPLES_DIR, "3", "gu03.spr"}, work.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBinaryFile(work / "gu03.spr"), ReadBinaryFile(reference->Path() / "gu03.spr"));
    // Everything the library said went through the sink to standard error.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string(EXAMPLES_DIR)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" [Move..........]"), std::string::npos) << run.err;
}

TEST_F(LibraryGuidePrograms, ConvertOfAMissingScriptFailsAndWritesNothing)
{
    TempDir work;
    const RunResult run = RunProgram(DOCS_CONVERT_EXE, {EXAMPLES_DIR, "42", "gu42.spr"}, work.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Could not open"), std::string::npos) << run.err;
    EXPECT_FALSE(work.Exists("gu42.spr"));
}

TEST_F(LibraryGuidePrograms, DrawShowsTheUnitInEveryFacing)
{
    TempDir work;
    const RunResult run =
        RunProgram(DOCS_DRAW_EXE, {(reference->Path() / "gu03.spr").string(), "move.ppm"}, work.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::smatch counts;
    ASSERT_TRUE(std::regex_match(run.out, counts,
                                 std::regex(R"(drew (\d+) pixels; above the hot points (\d) drawn, (\d) hit\n)")))
        << run.out;
    EXPECT_GT(std::stoi(counts[1]), 8 * 100);
    // The hit test agrees with the draw, and the figure stands on its hot point in some facings.
    EXPECT_EQ(counts[2], counts[3]);
    EXPECT_NE(counts[3], "0");
    // Eight 96 x 96 cells, three bytes a pixel after the header.
    const std::string header = "P6\n768 96\n255\n";
    const std::string picture = work.ReadFile("move.ppm");
    EXPECT_EQ(picture.substr(0, header.size()), header);
    EXPECT_EQ(picture.size(), header.size() + 768 * 96 * 3);

    const RunResult missing = RunProgram(DOCS_DRAW_EXE, {"absent.spr", "out.ppm"}, work.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(work.Exists("out.ppm"));
}

TEST_F(LibraryGuidePrograms, TwoSurfacesDrawnOnTwoThreadsAreAlike)
{
    TempDir work;
    const RunResult run = RunProgram(DOCS_TWO_SURFACES_EXE, {(reference->Path() / "gu03.spr").string()}, work.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::smatch counts;
    ASSERT_TRUE(std::regex_match(run.out, counts, std::regex(R"(drew (\d+) pixels in each surface; all alike\n)")))
        << run.out;
    EXPECT_GT(std::stoi(counts[1]), 100);
}

TEST_F(LibraryGuidePrograms, FrameIsDrawnAndHitWhereTheGuideSays)
{
    TempDir work;
    const RunResult run = RunProgram(DOCS_FRAME_EXE, {}, work.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "drawn as expected\n");
}

} // namespace
