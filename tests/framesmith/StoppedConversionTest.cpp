#include "support/RunProgram.h"
#include "support/StoppedConversions.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Each cause prints its fixed text, ends with status 255 and leaves no
// sprite file (the save case's obstacle stays as it was).
TEST(StoppedConversion, OutputAndStatusOfEveryCause)
{
    for (const testing_support::StoppedConversion& c : testing_support::StoppedConversions()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        RunResult result = RunProgram(FRAMESMITH_EXE, {c.option, c.id}, dir.Path());
        EXPECT_EQ(result.out, c.printed);
        EXPECT_EQ(result.err, c.errors);
        EXPECT_EQ(result.exitCode, 255);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().filename().string().find(".spr") != std::string::npos) {
                EXPECT_TRUE(c.stopsInSave && entry.is_directory()) << entry.path();
            }
        }
    }
}

} // namespace
