// Replays through the fuzz targets' checks every input under tests/data/regress
// (one folder per target: each file broke something once) and the seeds the
// targets make for themselves, in the normal build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/PngFrameCheck.h"
#include "fuzz/PreviewCheck.h"
#include "fuzz/SavedGameCheck.h"
#include "fuzz/ScriptCheck.h"
#include "fuzz/SpriteFileCheck.h"
#include "fuzz/TiffFrameCheck.h"
#include "support/CapturedMessages.h"
#include "support/PixelFormatGuard.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const uint8_t*, std::size_t);
using SeedWriter = void (*)(const char*);

struct Target {
    const char* folder;
    Check check;
    SeedWriter writeSeeds;
};

const Target kTargets[] = {
    {"sprite-file", CheckSpriteFile, WriteSpriteFileSeeds},
    // The same files through sprtool's previews.
    {"sprite-file", CheckPreviews, WriteSpriteFileSeeds},
    {"tiff-frame", CheckTiffFrame, WriteTiffFrameSeeds},
    {"png-frame", CheckPngFrame, WritePngFrameSeeds},
    {"saved-game", CheckSavedGame, WriteSavedGameSeeds},
    {"script", CheckScript, WriteScriptSeeds},
};

std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every input of the folder passes its check; returns how many there were.
size_t ReplayFolder(const Target& target, const fs::path& folder)
{
    const std::vector<fs::path> files = FilesIn(folder);
    for (const fs::path& file : files) {
        const std::string bytes = testing_support::ReadBinaryFile(file);
        testing_support::CapturedMessages quiet;
        const std::string finding = target.check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(finding, "") << target.folder << ": " << file.filename();
    }
    return files.size();
}

TEST(ReplayFuzzInputsTest, InputsThatOnceBrokeSomethingPass)
{
    PixelFormatGuard format(1);
    size_t replayed = 0;
    for (const Target& target : kTargets)
        replayed += ReplayFolder(target, fs::path(TEST_DATA_DIR) / "regress" / target.folder);
    if (replayed == 0)
        GTEST_SKIP() << "no inputs under tests/data/regress";
}

TEST(ReplayFuzzInputsTest, EveryTargetsSeedsPass)
{
    PixelFormatGuard format(1);
    for (const Target& target : kTargets) {
        testing_support::TempDir dir;
        target.writeSeeds(dir.Path().c_str());
        EXPECT_GE(ReplayFolder(target, dir.Path()), 5u) << target.folder;
    }
}

} // namespace
