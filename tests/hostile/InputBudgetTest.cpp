// Inputs that claim far more than any sprite needs (frames of tens of
// megapixels, hot points thousands of pixels from their frames) or carry names
// that are not UTF-8. Each run ends within a time and a memory bound, with its
// status and message, and leaves every file inside and outside its folder as
// it was, apart from the output it reports.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildLimits.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Far more than any of these runs needs when it keeps to its budget, far less
// than what the inputs claim (gigabytes, and minutes to hours).
constexpr std::size_t kMemory = std::size_t{1} << 30;
constexpr unsigned kSeconds = 60;

// Every file and folder under root, hidden ones included, with its contents
// (the size alone of a large file).
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink())
            files[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            files[name] = "folder";
        else if (entry.file_size() > (std::uintmax_t{1} << 20))
            files[name] = std::to_string(entry.file_size()) + " bytes"; // the sparse gigabyte
        else
            files[name] = testing_support::ReadBinaryFile(entry.path());
    }
    return files;
}

fs::path Regress(const std::string& name)
{
    return fs::path(TEST_DATA_DIR) / "regress" / name;
}

const std::string kGoodScript =
    "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8"
    " SPRITE_HOT_POINT 4 7 } ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0"
    " ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } }";

// gg05.txt and its frame 5/gg05a.0.<suffix>, a copy of a crafted file.
std::function<void(const fs::path&)> GoodWithFrame(const std::string& crafted, const std::string& suffix)
{
    return [crafted, suffix](const fs::path& work) {
        std::ofstream(work / "gg05.txt") << kGoodScript;
        fs::create_directory(work / "5");
        fs::copy_file(Regress(crafted), work / "5" / ("gg05a.0" + suffix));
    };
}

std::function<void(const fs::path&)> Copy(const std::string& crafted)
{
    return [crafted](const fs::path& work) {
        fs::copy_file(Regress(crafted), work / fs::path(crafted).filename());
    };
}

// A sprite file to view, converted from the bundled example good, under two
// names that differ only in a byte that is not UTF-8.
void TwoNamesApartOnlyInBytesThatAreNotUtf8(const fs::path& work)
{
    fs::copy_file(fs::path(EXAMPLES_DIR) / "gg01.txt", work / "gg01.txt");
    fs::copy(fs::path(EXAMPLES_DIR) / "1", work / "1");
    ASSERT_EQ(RunProgram(FRAMESMITH_EXE, {"-g", "1"}, work).exitCode, 0);
    fs::rename(work / "gg01.spr", work / "a\xFE.spr");
    fs::copy_file(work / "a\xFE.spr", work / "a\xFF.spr");
    fs::remove(work / "gg01.txt");
    fs::remove_all(work / "1");
}

struct HostileRun {
    const char* fault; // what the issue found
    std::string program;
    std::vector<std::string> args; // run in the folder work/
    std::function<void(const fs::path& work)> setup;
    int status;
    std::string message; // found in standard error, or in standard output with onStandardOutput
    bool onStandardOutput = false;
    std::vector<std::string> created = {}; // files the run may add, under work/
    std::size_t memory = kMemory;
    // The row runs the program out of memory with an address-space limit,
    // which cannot be set under AddressSanitizer (it reserves the space
    // itself, and its own operator new ends the process instead of throwing).
    bool outOfMemory = false;
    std::function<void(const fs::path& work, const RunResult& result)> alsoCheck = {};
};

const std::string kFrameTooLarge = "9000 x 9000 pixels, more than the 67108864 (8192 x 8192) a frame may have";

std::vector<HostileRun> Runs()
{
    const std::string sprtool = SPRTOOL_EXE, framesmith = FRAMESMITH_EXE;
    return {
        {"anim has no bound on canvas x steps",
         sprtool,
         {"anim", "hot-point-8000-pixels-away.spr", "out.webp"},
         Copy("sprite-file/hot-point-8000-pixels-away.spr"),
         1,
         "sprtool: hot-point-8000-pixels-away.spr: the Idle animation would draw 384384096 pixels, more than the "
         "33554432 a preview may\n"},
        {"sheet of the same file",
         sprtool,
         {"sheet", "hot-point-8000-pixels-away.spr", "out.png"},
         Copy("sprite-file/hot-point-8000-pixels-away.spr"),
         1,
         "sprtool: hot-point-8000-pixels-away.spr: the contact sheet would draw 64064016 pixels, more than the "
         "33554432 a preview may\n"},
        {"unpack allocates what an empty frame claims",
         sprtool,
         {"unpack", "empty-frame-of-67-mpx.spr", "out", "--as", "gg05"},
         Copy("sprite-file/empty-frame-of-67-mpx.spr"),
         1,
         "sprtool: empty-frame-of-67-mpx.spr: the Idle frames are 65535 x 1025 pixels, more than the 67108864 (8192 x "
         "8192) a frame may have\n"},
        {"unpack out of memory aborts, leaving a folder and a hidden file",
         sprtool,
         {"unpack", "empty-frame-of-2000-by-2000.spr", "out", "--as", "gg05"},
         Copy("sprite-file/empty-frame-of-2000-by-2000.spr"),
         1,
         "sprtool: empty-frame-of-2000-by-2000.spr: out of memory\n",
         false,
         {},
         std::size_t{32} << 20,
         true},
        {"a CCITT G4 TIFF decodes to gigabytes",
         framesmith,
         {"-g", "5"},
         GoodWithFrame("tiff-frame/ccitt-g4-9000-by-9000.tif", ".tif"),
         0,
         "Could not find ./5/gg05a.0.tif.  The file is there but cannot be read: " + kFrameTooLarge + ".\n",
         true,
         {"gg05.spr"}},
        {"a 1-bit PNG decodes to 32 times what its size check assumes",
         framesmith,
         {"-g", "5"},
         GoodWithFrame("png-frame/1-bit-9000-by-9000.png", ".png"),
         0,
         "Could not find ./5/gg05a.0.png.  The file is there but cannot be read: " + kFrameTooLarge + ".\n",
         true,
         {"gg05.spr"}},
        {"check aborts on the TIFF",
         sprtool,
         {"check", "."},
         GoodWithFrame("tiff-frame/ccitt-g4-9000-by-9000.tif", ".tif"),
         1,
         "gg05.txt:1:38: error: 5/gg05a.0.tif cannot be read: " + kFrameTooLarge + "\n",
         true},
        {"check aborts on the PNG",
         sprtool,
         {"check", "."},
         GoodWithFrame("png-frame/1-bit-9000-by-9000.png", ".png"),
         1,
         "gg05.txt:1:38: error: 5/gg05a.0.png cannot be read: " + kFrameTooLarge + "\n",
         true},
        {"framesmith aborts when memory runs out",
         framesmith,
         {"-g", "5"},
         [](const fs::path& work) {
             std::ofstream(work / "gg05.txt") << kGoodScript;
         },
         1,
         "Out of memory! framesmith: gg05.txt: out of memory\n",
         false,
         {},
         std::size_t{32} << 20, // less than its allocations need before the first frame
         true},
        {"the PNG path reads a file of any size whole",
         framesmith,
         {"-g", "5"},
         [](const fs::path& work) {
             std::ofstream(work / "gg05.txt") << kGoodScript;
             fs::create_directory(work / "5");
             // A header of a 100 x 100 image, then a gigabyte that takes no disk.
             std::ofstream(work / "5" / "gg05a.0.png", std::ios::binary)
                 << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0DIHDR\0\0\0\x64\0\0\0\x64\x08\x06\0\0\0", 29);
             fs::resize_file(work / "5" / "gg05a.0.png", std::uintmax_t{1} << 30);
         },
         0,
         "Could not find ./5/gg05a.0.png.  The file is there but cannot be read: the file is 1073741824 bytes, far "
         "more than a 100 x 100 image needs.\n",
         true,
         {"gg05.spr"},
         std::size_t{256} << 20},
        {"view spends minutes on frames placed far apart",
         sprtool,
         {"view", "unit-hot-points-1000-pixels-away.spr", "-o", "page.html"},
         Copy("sprite-file/unit-hot-points-1000-pixels-away.spr"),
         1,
         "sprtool: unit-hot-points-1000-pixels-away.spr: the viewer page's pictures of it would draw 120913728 "
         "pixels, more than the 67108864 a preview may\n"},
        {"info --json aborts on a name that is not UTF-8",
         sprtool,
         {"info", "bad\xFF.spr", "--json"},
         [](const fs::path& work) {
             fs::copy_file(Regress("sprite-file/hot-point-8000-pixels-away.spr"), work / "bad\xFF.spr");
         },
         0,
         "",
         false,
         {},
         kMemory,
         false,
         [](const fs::path&, const RunResult& result) {
             const auto report = nlohmann::json::parse(result.out, nullptr, false);
             ASSERT_FALSE(report.is_discarded()) << result.out;
             EXPECT_EQ(report["file"], "bad\xEF\xBF\xBD.spr");
         }},
        {"two names that are not UTF-8 become one in the viewer's index",
         sprtool,
         {"view", "a\xFE.spr", "a\xFF.spr", "-o", "page.html"},
         TwoNamesApartOnlyInBytesThatAreNotUtf8,
         0,
         "",
         false,
         {"page.html"},
         kMemory,
         false,
         [](const fs::path& work, const RunResult&) {
             const std::string page = testing_support::ReadBinaryFile(work / "page.html");
             EXPECT_NE(page.find("\"name\":\"a\xEF\xBF\xBD\""), std::string::npos);
             EXPECT_NE(page.find("\"name\":\"a\xEF\xBF\xBD (2)\""), std::string::npos);
         }},
    };
}

TEST(InputBudget, HostileInputsEndWithinTheirBoundsAndChangeNothingElse)
{
    for (const HostileRun& run : Runs()) {
        SCOPED_TRACE(run.fault);
        if (run.outOfMemory && testing_support::UnderAddressSanitizer())
            continue;
        TempDir dir;
        const fs::path work = dir.Path() / "work";
        fs::create_directories(work);
        fs::create_directories(dir.Path() / "outside");
        std::ofstream(work / "notes.txt") << "inside";
        std::ofstream(dir.Path() / "outside" / "notes.txt") << "outside";
        run.setup(work);
        const std::map<std::string, std::string> before = Snapshot(dir.Path());

        const auto start = std::chrono::steady_clock::now();
        const std::size_t memory = run.memory;
        const RunResult result = RunProgram(run.program, run.args, work, [memory] {
            testing_support::LimitMemory(memory);
            testing_support::LimitTime(kSeconds);
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        EXPECT_EQ(result.signal, 0) << (result.signal == SIGALRM ? "ran out of time" : "ended by a signal");
        EXPECT_LT(seconds, kSeconds);
        EXPECT_EQ(result.exitCode, run.status) << result.out << result.err;
        const std::string& output = run.onStandardOutput ? result.out : result.err;
        if (run.message.empty())
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(output.find(run.message), std::string::npos) << output;

        std::map<std::string, std::string> after = Snapshot(dir.Path());
        for (const std::string& name : run.created)
            EXPECT_EQ(after.erase((fs::path("work") / name).string()), 1u) << name;
        EXPECT_EQ(after, before);
        if (run.alsoCheck)
            run.alsoCheck(work, result);
    }
}

} // namespace
