#include "common/FolderListings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/RunProgram.h"

using testing_support::TempDir;

namespace {

// Only a name the folder surely lacks is called absent; anything that an open
// could still find is left to the open.
TEST(FolderListings, CallsAbsentOnlyWhatNoOpenCouldFind)
{
    TempDir dir;
    dir.WriteFile("7/gu07ma1.0.tif", "frame");
    dir.WriteFile("7/GU07MS1.0.HALF.TIF", "shadow half");
    dir.WriteFile("8/caf\xC3\xA9.tif", "non-ASCII name");
    const std::string folder = dir.Path().string();

    EXPECT_FALSE(KnownAbsent((folder + "/7/gu07ma1.0.half.tif").c_str())) << "no scope";

    const ScopedFolderListings listings;
    const struct {
        std::string path;
        bool absent;
    } cases[] = {
        {folder + "/7/gu07ma1.0.half.tif", true},
        {folder + "/7/gu07ma1.0.tif", false},
        {folder + "/7/gu07ms1.0.half.tif", false}, // there in other letter case
        {folder + "/7/gu07ma1.0.\xC3\xA9.tif", false},
        {folder + "/8/gu08ma1.0.tif", false}, // a folder with a name that cannot be folded
        {folder + "/9/gu09ma1.0.tif", false}, // no such folder
        {folder + "/7/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnownAbsent(c.path.c_str()), c.absent) << c.path;
}

TEST(FolderListings, ScopesNestAndEnd)
{
    TempDir dir;
    dir.WriteFile("a.tif", "frame");
    const std::string absent = (dir.Path() / "b.tif").string();
    {
        const ScopedFolderListings outer;
        {
            const ScopedFolderListings inner;
            EXPECT_TRUE(KnownAbsent(absent.c_str()));
        }
        // The outer scope still lists, from the names it read.
        dir.WriteFile("b.tif", "added later");
        EXPECT_TRUE(KnownAbsent(absent.c_str()));
    }
    EXPECT_FALSE(KnownAbsent(absent.c_str()));
    const ScopedFolderListings fresh;
    EXPECT_FALSE(KnownAbsent(absent.c_str()));
}

} // namespace
