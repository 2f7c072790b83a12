/*
 * Runs the framesmith program in temporary folders, on copies of the bundled examples or on
 * hand-written scripts, and checks its standard output, exit status and the bytes of the .spr it
 * writes or leaves alone. U32At and Header read and build the fixed start of those files. The last
 * two tests run progress-dot and out-of-memory code in a child process instead, with standard
 * output made fully buffered and left without exit's flush, so only what that code sends itself is
 * seen.
 */
#include "common/ProgressDot.h"
#include "framesmith/ProgramAllocator.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <unistd.h>

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

RunResult RunFramesmith(const TempDir& dir, const std::string& option, const std::string& id)
{
    return RunProgram(FRAMESMITH_EXE, {option, id}, dir.Path());
}

// Little-endian: the byte at offset + 3 ends up highest, so "\x14\0\0\0" gives 20. at() throws
// when the file is shorter than offset + 4.
uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
    return value;
}

std::string Header(uint8_t fileKind)
{
    // The length 8 is needed because the literal holds NUL bytes. The result is 12 bytes: eight
    // fixed bytes, the file kind, then three zeros.
    return std::string("FRPS\x03\x00\x01\x00", 8) + std::string(1, static_cast<char>(fileKind)) + std::string(3, '\0');
}

std::string Dots(int count)
{
    return std::string(count, '.');
}

void CopyExamples(const TempDir& dir)
{
    // Framesmith finds the script and its numbered frame folder relative to its working folder.
    std::filesystem::copy(EXAMPLES_DIR, dir.Path(), std::filesystem::copy_options::recursive);
}

TEST(Conversion, BundledExamplesConvertWithTheirProgressLines)
{
    struct Case {
        std::string option, id, output, progress;
        // Expected kind byte: 7 for -g, 6 for -x, 4 for -u and -c, 5 for -p.
        uint8_t fileKind;
    };
    const Case cases[] = {
        {"-g", "1", "gg01.spr", "Good Processing 'gg01.txt'\n [Idle" + Dots(4) + "]\n", 7},
        {"-x", "2", "gx02.spr", "Processing 'gx02.txt'\n [Effect" + Dots(3) + "]\n [Flash" + Dots(3) + "]\n", 6},
        {"-u", "3", "gu03.spr",
         "Processing 'gu03.txt'\n [Move" + Dots(10) + "]\n [Attack" + Dots(10) + "]\n [Idle" + Dots(2) +
             "]\n [Victory" + Dots(2) + "]\n [Work/A2" + Dots(10) + "]\n",
         4},
        {"-c", "4", "gc004.spr", "Processing 'gc004.txt'\n [City" + Dots(1) + "]\n", 4},
        {"-p", "5", "gp05.spr", "Processing 'gp05.txt'\n [Move" + Dots(10) + "]\n", 5},
    };
    TempDir dir;
    CopyExamples(dir);
    for (const Case& c : cases) {
        RunResult result = RunFramesmith(dir, c.option, c.id);
        EXPECT_EQ(result.out, c.progress + "Conversion completed successfully.\n") << c.option;
        EXPECT_EQ(result.exitCode, 0);
        std::string first = dir.ReadFile(c.output);
        ASSERT_GT(first.size(), 12u) << c.output;
        EXPECT_EQ(first.substr(0, 12), Header(c.fileKind));

        // Nothing time-dependent is stored: a second run writes the same bytes over the first.
        RunFramesmith(dir, c.option, c.id);
        EXPECT_EQ(dir.ReadFile(c.output), first) << c.output;
    }
    // The good group's only sprite record starts right after its presence word.
    std::string good = dir.ReadFile("gg01.spr");
    // The word at offset 12 holds 20, just past the word at offset 16, which holds 1.
    EXPECT_EQ(U32At(good, 12), 20u);
    EXPECT_EQ(U32At(good, 16), 1u);
}

TEST(Conversion, EmptyGroupsHaveTheirFixedSizes)
{
    struct Case {
        std::string option, script, scriptName, output;
        std::size_t size;
        std::string start;
    };
    // An all-ones word stands against an all-zero one in the expected starts below.
    const std::string none("\xFF\xFF\xFF\xFF", 4);
    const std::string zero(4, '\0');
    const Case cases[] = {
        {"-g", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 0 }", "gg05.txt", "gg05.spr", 20, Header(7) + none + zero},
        {"-x", "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 0 EFFECT_SPRITE_FLASH 0 }", "gx05.txt", "gx05.spr", 20,
         Header(6) + zero + zero},
        {"-u",
         "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 "
         "UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0 "
         "UNIT_SPRITE_SHIELDPOINTS 0 }",
         "gu05.txt", "gu05.spr", 940, Header(4) + none + none + none + none + none + zero + zero + zero + zero + zero},
        {"-p",
         "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS 0 "
         "PROJECTILE_SPRITE_MOVEOFFSETS 0 }",
         "gp05.txt", "gp05.spr", 382, Header(5) + none + zero},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.WriteFile(c.scriptName, c.script);
        // Every script is named with id 5, and each case gets a fresh folder.
        RunResult result = RunFramesmith(dir, c.option, "5");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("Conversion completed successfully.\n"), std::string::npos) << result.out;
        std::string bytes = dir.ReadFile(c.output);
        EXPECT_EQ(bytes.size(), c.size) << c.output;
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.output;
    }
}

TEST(Conversion, IdleOnlyUnitHasOneOffset)
{
    TempDir dir;
    CopyExamples(dir);
    dir.WriteFile(
        "gu03.txt",
        "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 1 "
        "{ SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 48 SPRITE_HEIGHT 48 SPRITE_HOT_POINT 24 40 } "
        "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 800 ANIM_DELAY 0 ANIM_FRAME_DATA 0 1 "
        "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 } "
        "UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 "
        "UNIT_SPRITE_MOVEOFFSETS 0 UNIT_SPRITE_SHIELDPOINTS 0 }");
    RunResult result = RunFramesmith(dir, "-u", "3");
    EXPECT_EQ(result.out, "Processing 'gu03.txt'\n [Idle..]\nConversion completed successfully.\n");
    std::string bytes = dir.ReadFile("gu03.spr");
    ASSERT_GE(bytes.size(), 44u);
    // Of the five words at offsets 12 to 31, only the third, the idle action, holds an offset; the
    // rest are all ones.
    const uint32_t expected[] = {0xFFFFFFFF, 0xFFFFFFFF, 44, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int action = 0; action < 5; ++action)
        EXPECT_EQ(U32At(bytes, 12 + 4 * action), expected[action]) << "action " << action;
}

TEST(Conversion, MissingFacedFrameEndsTheRunWith255)
{
    TempDir dir;
    CopyExamples(dir);
    // The attack frames are read after all ten move frames, so output stops after three attack
    // dots. No .spr is written.
    std::filesystem::remove(dir / "3/gu03aa2.1.tif");
    RunResult result = RunFramesmith(dir, "-u", "3");
    EXPECT_EQ(result.out, "Processing 'gu03.txt'\n [Move" + Dots(10) + "]\n [Attack" + Dots(3) +
                              "Could not locate ./3/gu03aa2.1.tif.  Aborting.\n\n");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(dir.Exists("gu03.spr"));
}

TEST(Conversion, FailedImportWritesNothingAndKeepsAnOldFile)
{
    TempDir dir;
    // GOOD_SPRITE_IDLE without its number is a syntax error. The run exits 1 and the earlier
    // gg05.spr keeps its bytes.
    dir.WriteFile("gg05.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE }");
    dir.WriteFile("gg05.spr", "previous");
    RunResult result = RunFramesmith(dir, "-g", "5");
    EXPECT_EQ(result.out,
              "Good Processing 'gg05.txt'\nERR: gg05.txt line 1:Expected number not found\n"
              "Error in conversion process.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(dir.ReadFile("gg05.spr"), "previous");

    // A unit script given to -g is refused as not a good file, and nothing is written.
    dir.WriteFile("gg06.txt", "0 UNIT_SPRITE { }");
    result = RunFramesmith(dir, "-g", "6");
    EXPECT_EQ(result.out, "File is not a Good file or is corrupted.\nError in conversion process.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(dir.Exists("gg06.spr"));
}

TEST(Conversion, WriteFailureIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    CopyExamples(dir);
    dir.WriteFile("gg01.spr", "previous");
    // A file size limit makes every write past 64 bytes fail, as a full disk would.
    RunResult result = RunProgram(FRAMESMITH_EXE, {"-g", "1"}, dir.Path(), [] {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process, so framesmith can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.out,
              "Good Processing 'gg01.txt'\n [Idle....]\nERR: SpriteFileCould not write './gg01.spr'.\n"
              "Error in conversion process.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(dir.ReadFile("gg01.spr"), "previous");
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("gg01.spr."), std::string::npos) << entry.path();
}

// Dots that come close together are sent together, and none waits longer than
// the next dot after the sending interval: a run cut short without exit's
// flush shows a dot count behind by less than one interval's frames.
TEST(Conversion, ProgressDotsAreSentTogetherButNotLate)
{
    constexpr int kBurst = 1000;
    for (bool pause : {false, true}) {
        const RunResult result = testing_support::RunInChild([pause] {
            // Reopening makes stdout fully buffered on the pipe. Since _exit skips the flush, only
            // what PrintProgressDot sent itself reaches the parent.
            if (std::freopen(nullptr, "w", stdout) == nullptr)
                std::abort();
            for (int i = 0; i < kBurst; ++i)
                PrintProgressDot();
            // Sleeping past kShowDotsWithinMs makes the next dot send every dot still held, so all
            // kBurst + 1 arrive. Without the pause, some of the burst is still held and the count
            // stays below kBurst.
            if (pause) {
                usleep((kShowDotsWithinMs + 10) * 1000);
                PrintProgressDot();
            }
            _exit(0);
        });
        if (pause)
            EXPECT_EQ(result.out, Dots(kBurst + 1));
        else
            EXPECT_LT(result.out.size(), std::size_t{kBurst});
        EXPECT_EQ(result.out.find_first_not_of('.'), std::string::npos);
    }
}

// Kept where the compiler cannot see it, so the allocation is not left out.
volatile std::size_t unaffordable = static_cast<std::size_t>(-8);
char* volatile keptBlock = nullptr;

// Running out of memory gives everything printed before it, the progress dots
// still held included, then the report. Both with the streams joined and apart.
TEST(Conversion, OutOfMemoryReportLandsAfterEverythingPrinted)
{
    for (bool joined : {true, false}) {
        const RunResult result = testing_support::RunInChild([joined] {
            // Joined, standard error goes into the same pipe, so the report must follow the
            // printed text in `out`.
            if (joined)
                dup2(STDOUT_FILENO, STDERR_FILENO);
            // Buffered as framesmith's output to a pipe is.
            if (std::freopen(nullptr, "w", stdout) == nullptr)
                std::abort();
            std::printf("Processing 'gu03.txt'\n [Move");
            for (int i = 0; i < 3; ++i)
                PrintProgressDot();
            std::printf("]\n [Attack");
            try {
                // A size near SIZE_MAX makes new[] throw std::bad_alloc.
                keptBlock = new char[unaffordable];
            } catch (const std::bad_alloc&) {
                ReportOutOfMemory("gu03.txt");
                _exit(1);
            }
        });
        EXPECT_EQ(result.exitCode, 1) << joined;
        const std::string printed = "Processing 'gu03.txt'\n [Move" + Dots(3) + "]\n [Attack";
        const std::string report = "Out of memory! framesmith: gu03.txt: out of memory\n";
        // _exit does not flush, so the held dots and " [Attack" can reach `out` only if
        // ReportOutOfMemory sends them before its report.
        EXPECT_EQ(result.out, joined ? printed + report : printed) << joined;
        EXPECT_EQ(result.err, joined ? "" : report) << joined;
    }
}

} // namespace
