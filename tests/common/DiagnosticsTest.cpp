#include "common/CheckedFile.h"
#include "common/Diagnostics.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

namespace {

using testing_support::RunInChild;
using testing_support::RunResult;

TEST(Diagnostics, LogErrorJoinsLabelAndMessageOnStandardOutput)
{
    RunResult result = RunInChild([] {
        LogError("Token", "x %d", 5);
        LogError("gu05.txt line 12:", "Expected open brace missing");
    });
    EXPECT_EQ(result.out, "ERR: Tokenx 5\nERR: gu05.txt line 12:Expected open brace missing\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Diagnostics, FatalErrorPrintsThenExitsWith255)
{
    RunResult result = RunInChild([] {
        FatalError("Token", "Nested import is not supported.\n");
        std::printf("not reached\n");
    });
    EXPECT_EQ(result.out, "ERR: TokenNested import is not supported.\n\n");
    EXPECT_EQ(result.exitCode, 255);
}

TEST(Diagnostics, AssertionMessageDoesNotStop)
{
    RunResult result = RunInChild([] {
        AssertionMessage("width > 0", "Sprite.cpp", 42);
        std::printf("still running\n");
    });
    EXPECT_EQ(result.out, "Assertion 'width > 0' failed in Sprite.cpp, line 42\nstill running\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(CheckedFile, MissingFileEndsTheProcessWith255)
{
    testing_support::TempDir dir;
    std::string path = (dir / "missing.txt").string();
    RunResult result = RunInChild([&] {
        FileOpenOrExit(path.c_str(), "r");
        std::printf("not reached\n");
    });
    EXPECT_EQ(result.out, "Could not open '" + path + "'\n");
    EXPECT_EQ(result.exitCode, 255);
}

TEST(CheckedFile, WrappersMoveBytesAndPositions)
{
    testing_support::TempDir dir;
    std::string path = (dir / "data.bin").string();
    FILE* out = FileOpenOrExit(path.c_str(), "wb");
    EXPECT_EQ(FileWrite("abcdef", 1, 6, out), 6u);
    EXPECT_EQ(FileClose(out), 0);

    FILE* in = FileOpenOrExit(path.c_str(), "rb");
    char buffer[8] = {};
    EXPECT_EQ(FileRead(buffer, 2, 1, in), 1u);
    fpos_t mark;
    ASSERT_EQ(FileGetPos(in, &mark), 0);
    EXPECT_EQ(FileRead(buffer, 1, 8, in), 4u);
    EXPECT_STREQ(buffer, "cdef");
    ASSERT_EQ(FileSetPos(in, &mark), 0);
    EXPECT_EQ(FileRead(buffer, 1, 1, in), 1u);
    EXPECT_EQ(buffer[0], 'c');
    FileClose(in);
}

} // namespace
