#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "SprtoolTestSupport.h"

namespace {

using sprtool_test::ConvertedExamples;
using sprtool_test::Examples;
using sprtool_test::RunSprtool;
using testing_support::ReadBinaryFile;
using testing_support::RunResult;
using testing_support::TempDir;

// Sorting makes the before and after lists comparable, since directory_iterator gives no fixed
// order.
std::vector<std::string> DirectoryEntries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each command with its output file.
const std::vector<std::vector<std::string>> kCommands = {
    {"info", "IN", "--json"},   {"export", "IN", "out.txt"},      {"sheet", "IN", "out.png"},
    {"anim", "IN", "out.webp"}, {"view", "IN", "-o", "out.html"},
};

std::vector<std::string> WithInput(std::vector<std::string> args, const std::string& input)
{
    // args is taken by value, so kCommands keeps its placeholder for the next case.
    std::replace(args.begin(), args.end(), std::string("IN"), input);
    return args;
}

TEST(SprtoolBadInput, DamagedOrMissingFilesFailWithOneLineAndNoOutput)
{
    ASSERT_FALSE(Examples().empty());
    // The largest example, so that cutting it in half lands inside its frames.
    std::string whole;
    for (const auto& example : Examples()) {
        std::string bytes = ReadBinaryFile(ConvertedExamples() / example.spr);
        // Only a strictly larger file replaces the one kept, so ties keep the first.
        if (bytes.size() > whole.size())
            whole = bytes;
    }
    struct Case {
        std::string name;
        std::string contents; // empty: the file does not exist
        std::string reason;
    };
    // Each damaged file is cut from the largest example: the first 4 bytes replaced, the first
    // half kept, only the first 8 bytes kept, or bytes 4 to 7 replaced with a version the tool
    // must name. Empty contents mean no file is written, which gives the missing case.
    const Case cases[] = {
        {"missing.spr", "", "No such file or directory"},
        {"magic.spr", "JUNK" + whole.substr(4), "not a sprite file"},
        {"short.spr", whole.substr(0, whole.size() / 2), "damaged"},
        {"header.spr", whole.substr(0, 8), "truncated"},
        {"version.spr", whole.substr(0, 4) + std::string("\x02\x00\x01\x00", 4) + whole.substr(8), "version 1.2"},
    };
    for (const Case& c : cases) {
        for (const auto& command : kCommands) {
            const std::vector<std::string> args = WithInput(command, c.name);
            SCOPED_TRACE(c.name + " " + args[0]);
            TempDir dir;
            if (!c.contents.empty())
                testing_support::WriteBinaryFile(dir / c.name, c.contents);
            const std::vector<std::string> before = DirectoryEntries(dir);
            RunResult result = RunSprtool(args, dir.Path());
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            // rfind at position 0 returns 0 only when err starts with the prefix.
            EXPECT_EQ(result.err.rfind("sprtool: " + c.name + ": ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
            // Exactly one newline means a single line of error.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_EQ(DirectoryEntries(dir), before) << "no output or temporary file is left";
        }
    }
}

TEST(SprtoolBadInput, UnwritableOutputFailsAndLeavesAnExistingFileAlone)
{
    const auto& example = Examples().front();
    TempDir dir;
    std::filesystem::copy_file(ConvertedExamples() / example.spr, dir / example.spr);
    for (const auto& command : kCommands) {
        // info writes no output file, so it has nothing to make unwritable.
        if (command[0] == "info")
            continue;
        std::vector<std::string> args = WithInput(command, example.spr);
        SCOPED_TRACE(args[0]);
        // The output name is the third word, or the fourth for view, whose output follows -o.
        const std::size_t output = args.back() == "out.html" ? 3 : 2;
        args[output] = "no/such/dir/" + args[output];
        RunResult result = RunSprtool(args, dir.Path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("sprtool: " + args[output] + ": ", 0), 0u) << result.err;
    }
    // A file that fails to load does not replace an output that is already there.
    dir.WriteFile("out.png", "keep me");
    dir.WriteFile("bad.spr", "JUNK");
    EXPECT_EQ(RunSprtool({"sheet", "bad.spr", "out.png"}, dir.Path()).exitCode, 1);
    EXPECT_EQ(dir.ReadFile("out.png"), "keep me");
}

TEST(SprtoolBadInput, UsageErrorsExitWithTwoAndHelpWithZero)
{
    const auto& example = Examples().front();
    TempDir dir;
    std::filesystem::copy_file(ConvertedExamples() / example.spr, dir / example.spr);
    // Missing or surplus words, unknown commands, options and values, a direction or zoom the tool
    // refuses, an unknown action, an output name of the wrong format and view without a proper -o
    // must each exit 2.
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {"frobnicate"},
        {"info"},
        {"info", example.spr, "--yaml"},
        {"export", example.spr},
        {"sheet", example.spr, "out.png", "--ground", "purple"},
        {"sheet", example.spr, "out.png", "--ground"},
        {"anim", example.spr, "out.webp", "--direction", "8"},
        {"anim", example.spr, "out.webp", "--action", "Dance"},
        // An output name of another format is refused rather than written with the wrong contents.
        {"sheet", example.spr, "out.webp"},
        {"anim", example.spr, "out.png"},
        {"sheet", example.spr, "out.png", "--zoom", "9"},
        {"view", example.spr},
        {"view", example.spr, "-o", "out.png"},
        {"view", "-o", "out.html"},
    };
    for (const auto& args : usageErrors) {
        SCOPED_TRACE(args.empty() ? "(none)" : args.back());
        RunResult result = RunSprtool(args, dir.Path());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("usage: sprtool"), std::string::npos) << result.err;
        // No refused command may leave any output file behind.
        EXPECT_FALSE(dir.Exists("out.png") || dir.Exists("out.webp") || dir.Exists("out.html"));
    }
    // Each command's --help must start stdout with its own usage line, and the top-level --help
    // must list each command with a two-space indent.
    for (const std::string command : {"info", "export", "sheet", "anim", "view"}) {
        RunResult help = RunSprtool({command, "--help"}, dir.Path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind("usage: sprtool " + command, 0), 0u) << help.out;
        RunResult overview = RunSprtool({"--help"}, dir.Path());
        EXPECT_NE(overview.out.find("  " + command + " "), std::string::npos) << overview.out;
    }
}

TEST(SprtoolBadInput, VersionIsNoCommand)
{
    TempDir dir;
    RunResult version = RunSprtool({"--version"}, dir.Path());
    // The version is three numbers, optionally followed by a hex commit and a -modified mark, on
    // one line.
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex(R"(sprtool \d+\.\d+\.\d+( \(commit [0-9a-f]+(-modified)?\))?\n)")))
        << version.out;
    EXPECT_EQ(version.exitCode, 0);
    // After a command, --version counts as a usage error, not as the version request.
    RunResult afterCommand = RunSprtool({"info", "--version"}, dir.Path());
    EXPECT_EQ(afterCommand.exitCode, 2);
}

} // namespace
