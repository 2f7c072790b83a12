// The save never writes through a link, at the name it writes or at its
// temporary name, and opens no file for writing that it did not just create.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "group/GoodSpriteGroup.h"
#include "sprfile/SpriteFileIO.h"
#include "support/ExclusiveCreates.h"
#include "support/RunProgram.h"
#include "support/StoppedConversions.h"

using testing_support::ReadBinaryFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kNotes = "notes that are not a sprite file";

std::vector<std::string> Entries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An empty good group, as saved to a fresh name.
std::string ExpectedFile()
{
    TempDir dir;
    GoodSpriteGroup good(5);
    EXPECT_TRUE(SaveGroup((dir / "gg01.spr").c_str(), &good));
    return ReadBinaryFile(dir / "gg01.spr");
}

TEST(SpriteFileSaveLinks, LinkAtTheNameIsReplacedNotWrittenThrough)
{
    const std::string expected = ExpectedFile();
    for (const std::string target : {"notes.txt", "made.spr", "ABSOLUTE"}) {
        SCOPED_TRACE(target);
        TempDir dir;
        dir.WriteFile("notes.txt", kNotes);
        fs::create_symlink(target == "ABSOLUTE" ? (dir / "notes.txt").string() : target, dir / "gg01.spr");

        GoodSpriteGroup good(5);
        EXPECT_TRUE(SaveGroup((dir / "gg01.spr").c_str(), &good));
        EXPECT_EQ(dir.ReadFile("notes.txt"), kNotes);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "gg01.spr")));
        EXPECT_EQ(dir.ReadFile("gg01.spr"), expected);
        EXPECT_EQ(Entries(dir), (std::vector<std::string>{"gg01.spr", "notes.txt"}));
    }
}

// Replacing a link to a device would break it (think of /dev/stdout), and
// writing through it is what a planted link wants.
TEST(SpriteFileSaveLinks, LinkToADeviceOrFolderIsRefused)
{
    for (const std::string target : {"/dev/null", "folder"}) {
        SCOPED_TRACE(target);
        TempDir dir;
        fs::create_directory(dir / "folder");
        fs::create_symlink(target, dir / "gg01.spr");
        const std::string path = (dir / "gg01.spr").string();

        GoodSpriteGroup good(5);
        const testing_support::Stop stop = testing_support::CatchStop([&] {
            SaveGroup(path.c_str(), &good);
        });
        EXPECT_TRUE(stop.thrown);
        EXPECT_EQ(stop.cause, ConversionError::Cause::CannotOpenFile);
        EXPECT_EQ(stop.printed, "Could not open '" + path + "'\n");
        EXPECT_EQ(fs::read_symlink(dir / "gg01.spr"), target);
        EXPECT_EQ(Entries(dir), (std::vector<std::string>{"folder", "gg01.spr"}));
    }
}

// The temporary file is written through the descriptor that created it;
// opening its name again could meet a link put there in between.
TEST(SpriteFileSaveLinks, WritesOnlyFilesItCreatedItself)
{
    if (!testing_support::kExclusiveCreatesCheckable)
        GTEST_SKIP() << "the system call filter is written for x86-64";
    const std::string expected = ExpectedFile();
    TempDir dir;
    dir.WriteFile("gg01.spr", "previous");
    const std::string path = (dir / "gg01.spr").string();

    const auto result = testing_support::RunInChild([&] {
        testing_support::AllowOnlyExclusiveCreates();
        GoodSpriteGroup good(5);
        try {
            std::exit(SaveGroup(path.c_str(), &good) ? 0 : 3);
        } catch (const ConversionError&) {
            std::exit(4); // the file could not be opened
        }
    });
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(dir.ReadFile("gg01.spr"), expected);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"gg01.spr"});
}

} // namespace
