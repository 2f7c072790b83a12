#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/RunProgram.h"

using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

// The generator still draws the committed example frames, bit for bit: here
// the ruby and the explosion, which take it a fraction of a second (all five
// sprites take half a minute).
TEST(ExampleGenerator, RedrawsTheCommittedFramesOfTheSpritesAskedFor)
{
    TempDir dir;
    for (const char* folder : {"1", "2", "3"})
        std::filesystem::create_directory(dir.Path() / folder);
    const auto result = RunProgram(MAKE_EXAMPLES_EXE, {"1", "2"}, dir.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    for (const char* folder : {"1", "2"}) {
        SCOPED_TRACE(folder);
        const std::filesystem::path committed = std::filesystem::path(EXAMPLES_DIR) / folder;
        int frames = 0;
        for (const auto& entry : std::filesystem::directory_iterator(committed)) {
            const std::filesystem::path drawn = dir.Path() / folder / entry.path().filename();
            ASSERT_TRUE(std::filesystem::exists(drawn)) << drawn;
            EXPECT_TRUE(ReadBinaryFile(drawn) == ReadBinaryFile(entry.path())) << drawn << " differs";
            ++frames;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / folder),
                                std::filesystem::directory_iterator()),
                  frames);
    }
    // Sprites not asked for are not drawn.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "3"));
}

} // namespace
