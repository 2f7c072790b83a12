// sprtool's outputs are never written through a link: not one at the output's
// name, nor one put at the temporary file's name while the command runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SprtoolTestSupport.h"

namespace {

using sprtool_test::ConvertedExamples;
using sprtool_test::Examples;
using sprtool_test::RunSprtool;
using testing_support::RunResult;
using testing_support::TempDir;
namespace fs = std::filesystem;

const std::string kNotes = "notes that no command may touch";

// Each command that writes a file, with the file's name.
const std::vector<std::vector<std::string>> kCommands = {
    {"export", "IN", "out.txt"},
    {"sheet", "IN", "out.png"},
    {"anim", "IN", "out.webp"},
};

// A folder with one sprite file and the notes; returns the command's arguments.
std::vector<std::string> FolderWithSprite(const TempDir& dir, std::vector<std::string> args)
{
    const auto& example = Examples().front();
    fs::copy_file(ConvertedExamples() / example.spr, dir / example.spr);
    dir.WriteFile("notes.txt", kNotes);
    args[1] = example.spr;
    return args;
}

TEST(SprtoolOutputLinks, LinkAtTheOutputNameIsReplaced)
{
    for (const auto& command : kCommands) {
        SCOPED_TRACE(command[0]);
        TempDir dir;
        const std::vector<std::string> args = FolderWithSprite(dir, command);
        fs::create_symlink("notes.txt", dir / args[2]);

        RunResult result = RunSprtool(args, dir.Path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(dir.ReadFile("notes.txt"), kNotes);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / args[2])));
        EXPECT_GT(fs::file_size(dir / args[2]), 0u);
    }
}

// The export hands the library a path to write its script to and reads it
// back; that path must lead to the file sprtool made, not to its name.
TEST(SprtoolOutputLinks, LinkPutAtTheTemporaryNameIsNotWrittenThrough)
{
    for (const auto& command : kCommands) {
        SCOPED_TRACE(command[0]);
        TempDir dir;
        const std::vector<std::string> args = FolderWithSprite(dir, command);

        RunResult result = testing_support::RunProgram(SPRTOOL_EXE, args, dir.Path(), [] {
            setenv("LD_PRELOAD", PLANT_LINK_LIBRARY, 1);
            setenv("PLANT_LINK_TARGET", "notes.txt", 1);
            // A sanitizer runtime would otherwise insist on coming first.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        });
        EXPECT_EQ(dir.ReadFile("notes.txt"), kNotes) << result.err;
        // The complete output is in the file that was moved aside.
        std::string aside;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().extension() == ".aside")
                aside = dir.ReadFile(entry.path().filename().string());
        EXPECT_GT(aside.size(), 0u) << result.err;
        if (command[0] == "export") {
            EXPECT_NE(aside.find("0 # out.txt\n"), std::string::npos);
        }
    }
}

} // namespace
