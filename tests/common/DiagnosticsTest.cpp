/*
 * Tests the error-reporting helpers and the checked file wrappers. LogError and AssertionMessage
 * run in a child process whose output and exit code are captured. FatalError and FileOpenOrThrow
 * run under CatchStop, which records what was printed and the thrown cause and message, and each
 * stop test expects the message to equal the printed text.
 */
#include "common/CheckedFile.h"
#include "common/Diagnostics.h"

#include "support/RunProgram.h"
#include "support/StoppedConversions.h"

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
    // Label and message are joined with no space, so the label supplies its own separator, as the
    // second call's trailing colon shows.
    EXPECT_EQ(result.out, "ERR: Tokenx 5\nERR: gu05.txt line 12:Expected open brace missing\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Diagnostics, FatalErrorPrintsThenThrowsTheSameText)
{
    const testing_support::Stop stop = testing_support::CatchStop([] {
        FatalError(ConversionError::Cause::NestedImport, "Token", "Nested %d", 2);
    });
    EXPECT_TRUE(stop.thrown);
    EXPECT_EQ(stop.cause, ConversionError::Cause::NestedImport);
    EXPECT_EQ(stop.printed, "ERR: TokenNested 2\n");
    EXPECT_EQ(stop.message, stop.printed);
}

TEST(Diagnostics, AssertionMessageDoesNotStop)
{
    RunResult result = RunInChild([] {
        AssertionMessage("width > 0", "Sprite.cpp", 42);
        std::printf("still running\n");
    });
    // The message goes to standard output, and the child keeps running and exits with 0.
    EXPECT_EQ(result.out, "Assertion 'width > 0' failed in Sprite.cpp, line 42\nstill running\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(CheckedFile, MissingFileIsPrintedAndThrown)
{
    testing_support::TempDir dir;
    std::string path = (dir / "missing.txt").string();
    const testing_support::Stop stop = testing_support::CatchStop([&] {
        FileOpenOrThrow(path.c_str(), "r");
    });
    EXPECT_TRUE(stop.thrown);
    EXPECT_EQ(stop.cause, ConversionError::Cause::CannotOpenFile);
    EXPECT_EQ(stop.printed, "Could not open '" + path + "'\n");
    EXPECT_EQ(stop.message, stop.printed);
}

TEST(CheckedFile, WrappersMoveBytesAndPositions)
{
    testing_support::TempDir dir;
    std::string path = (dir / "data.bin").string();
    FILE* out = FileOpenOrThrow(path.c_str(), "wb");
    // FileWrite returns the count of whole items written: six items of one byte.
    EXPECT_EQ(FileWrite("abcdef", 1, 6, out), 6u);
    EXPECT_EQ(FileClose(out), 0);

    FILE* in = FileOpenOrThrow(path.c_str(), "rb");
    char buffer[8] = {};
    // One item of two bytes reads "ab" and leaves the position at offset 2, which is then marked.
    EXPECT_EQ(FileRead(buffer, 2, 1, in), 1u);
    fpos_t mark;
    ASSERT_EQ(FileGetPos(in, &mark), 0);
    // Only four of the eight one-byte items remain after offset 2; the zeroed rest of the buffer
    // ends "cdef" as a string.
    EXPECT_EQ(FileRead(buffer, 1, 8, in), 4u);
    EXPECT_STREQ(buffer, "cdef");
    // Restoring the mark returns to offset 2, so the next byte read is 'c' again.
    ASSERT_EQ(FileSetPos(in, &mark), 0);
    EXPECT_EQ(FileRead(buffer, 1, 1, in), 1u);
    EXPECT_EQ(buffer[0], 'c');
    FileClose(in);
}

} // namespace
