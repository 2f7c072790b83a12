// Whole runs of savemend over saved games that repair cleanly.
#include "SaveGameBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <regex>

using namespace savegame;
using testing_support::TempDir;

namespace {

// With no paths, savemend does nothing at all. The placement tests rely on this for their probe
// run.
TEST(SavemendRun, NoArgumentsPrintsNothing)
{
    TempDir dir;
    auto result = RunSavemend(dir, {});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(SavemendRun, VersionAloneIsNoPath)
{
    TempDir dir;
    auto version = RunSavemend(dir, {"--version"});
    // Matches "savemend" and three dotted numbers, optionally followed by a hex commit in
    // parentheses with "-modified" after it. The output is streamed so that a mismatch shows it.
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex(R"(savemend \d+\.\d+\.\d+( \(commit [0-9a-f]+(-modified)?\))?\n)")))
        << version.out;
    EXPECT_EQ(version.exitCode, 0);

    // Among paths it names a file, as before.
    auto amongPaths = RunSavemend(dir, {"--version", "--version"});
    // With two arguments, each "--version" is a path. Both get their "Fixing" line, so the first
    // one does not stop the run, and the exit code is nonzero.
    EXPECT_EQ(amongPaths.out, "Fixing --version ...\nFixing --version ...\n");
    EXPECT_NE(amongPaths.exitCode, 0);
}

// The sizes of the two grids and the bit mask of entries that have a body, copied into a Layout.
struct LayoutCase {
    const char* name;
    std::uint32_t firstGrid[2];
    std::uint32_t secondGrid[2];
    std::uint32_t entriesInUse;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavemendLayouts : public testing::TestWithParam<LayoutCase> {};

// Every block before the state must come through unchanged, whatever the grid
// sizes and whichever entries carry a body; the two records are repaired in
// order and the bytes after the stream are dropped.
TEST_P(SavemendLayouts, RepairsAndReplacesTheFile)
{
    const LayoutCase& c = GetParam();
    Layout layout;
    layout.firstGrid[0] = c.firstGrid[0];
    layout.firstGrid[1] = c.firstGrid[1];
    layout.secondGrid[0] = c.secondGrid[0];
    layout.secondGrid[1] = c.secondGrid[1];
    layout.entriesInUse = c.entriesInUse;
    // Records at 100 and 9000 do not overlap (100 + 4484 = 4584), and the second ends at 13484,
    // inside the 20000-byte state.
    layout.state = Filler(20000, 5);
    Place(layout.state, 100, Record(7));
    Place(layout.state, 9000, Record(-3));
    SaveGame game = Build(layout);

    // The expected state starts from the damaged one, so only the two records' repair areas may
    // differ.
    std::string expected = layout.state;
    Place(expected, 100, RepairedRecord(7));
    Place(expected, 9000, RepairedRecord(-3));

    TempDir dir;
    dir.WriteFile("game.sav", game.Bytes());
    auto result = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(result.out, "Fixing game.sav ...\nFixing player 7\nFixing player -3\n - Save game fixed.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    // Success leaves no output file behind: the repaired game has replaced game.sav.
    EXPECT_FALSE(dir.Exists("game.sav.fixed"));
    ExpectRepaired(dir.ReadFile("game.sav"), game, expected);
}

// Grid data takes 2 bytes per cell and exists only when both sizes are nonzero. So {0, 9} and {7,
// 0} add none, and {0x100, 0x800} adds exactly 1,048,576 bytes. 0xF00F marks entries 0 to 3 and 12
// to 15; 0x80000001 marks only the first and the last.
INSTANTIATE_TEST_SUITE_P(Grids, SavemendLayouts,
                         testing::Values(LayoutCase{"SmallGridsSomeEntries", {3, 5}, {2, 4}, 0x0000F00Fu},
                                         // 1,228,800 bytes: more than the working buffer, not a multiple of it.
                                         LayoutCase{"GridOverOneMebibyte", {1024, 600}, {0, 9}, 0xFFFFFFFFu},
                                         LayoutCase{"NoGridDataNoBodies", {0, 0}, {7, 0}, 0},
                                         LayoutCase{"GridOfOneValue", {1, 1}, {0x100, 0x800}, 0x80000001u}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// One placement: `before` goes into the state given to savemend, and `after` goes into the
// expected state.
struct Placed {
    std::size_t offset;
    std::string before;
    std::string after; // equal to `before` when the bytes must stay as they are
};

struct ScanCase {
    const char* name;
    std::size_t stateSize;
    std::vector<Placed> placed;
    std::string playerLines;
    bool zeroState = false; // filler holds stray 'V's that keep the search from reaching the end
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavemendScan : public testing::TestWithParam<ScanCase> {};

TEST_P(SavemendScan, RepairsExactlyTheRecordsThatFit)
{
    const ScanCase& c = GetParam();
    Layout layout;
    // The expected and damaged states start equal. Each placement is applied to both in list
    // order, so a later one overwrites an earlier one where they overlap.
    layout.state = c.zeroState ? std::string(c.stateSize, '\0') : Filler(c.stateSize, 9);
    std::string expected = layout.state;
    for (const Placed& p : c.placed) {
        Place(layout.state, p.offset, p.before);
        Place(expected, p.offset, p.after);
    }
    SaveGame game = Build(layout);

    TempDir dir;
    dir.WriteFile("game.sav", game.Bytes());
    auto result = RunSavemend(dir, {"game.sav"});
    // Every run ends with " - Save game fixed." even when no record was found, and ExpectRepaired
    // still wants the marker and a new stream.
    EXPECT_EQ(result.out, "Fixing game.sav ...\n" + c.playerLines + " - Save game fixed.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    ExpectRepaired(dir.ReadFile("game.sav"), game, expected);
}

// Both sides share RecordHead and the same filler, so only bytes 4456 to 4483 of the record may
// differ.
Placed Repaired(std::size_t offset, std::int32_t player)
{
    return {offset, Record(player), RepairedRecord(player)};
}
Placed Untouched(std::size_t offset, const std::string& bytes)
{
    return {offset, bytes, bytes};
}

// 4484 in SeveralInFileOrder is right after the first record. 2000 and 4440 lie inside the 4457
// bytes skipped after the signature at 0. 9000 - 4483 = 4517 leaves a record one byte short; 8986
// leaves 2 of the player number's 4 bytes; 8988 leaves only the signature; 9000 - 4484 = 4516 ends
// exactly at the end. A 4456-byte state ends where the repair area would start.
INSTANTIATE_TEST_SUITE_P(
    Records, SavemendScan,
    testing::Values(
        ScanCase{"NoSignatureStillRewritten", 30000, {}, ""}, ScanCase{"EmptyState", 0, {}, ""},
        ScanCase{"SeveralInFileOrder",
                 20000,
                 {Repaired(0, 1), Repaired(4484, INT32_MIN), Repaired(12000, 2147483647)},
                 "Fixing player 1\nFixing player -2147483648\nFixing player 2147483647\n"},
        // The search resumes 4457 bytes after a repaired signature.
        ScanCase{"SignatureInsideRepairedRecordIsSkipped",
                 12000,
                 {Repaired(0, 5), Untouched(2000, RecordHead(6)), Untouched(4440, RecordHead(8)), Repaired(4484, 9)},
                 "Fixing player 5\nFixing player 9\n"},
        ScanCase{"FalseStartsBeforeARecord",
                 10000,
                 {Untouched(10, std::string("VELD89-U\x7C\x7D\x7E\x00", 12)), Untouched(99, "V"), Repaired(100, 4)},
                 "Fixing player 4\n"},
        ScanCase{"RecordFillingTheWholeState", 4484, {Repaired(0, 12)}, "Fixing player 12\n"},
        // Candidates whose repair area or player number would pass the end.
        ScanCase{"RepairAreaOneBytePastTheEnd", 9000, {Untouched(9000 - 4483, RecordHead(14))}, "", true},
        ScanCase{"PlayerNumberPastTheEnd", 9000, {Untouched(9000 - 14, RecordHead(15).substr(0, 14))}, "", true},
        ScanCase{"SignatureAtTheVeryEnd", 9000, {Untouched(9000 - 12, RecordHead(16).substr(0, 12))}, "", true},
        ScanCase{"RecordEndingAtTheEndOfZeros", 9000, {Repaired(9000 - 4484, 18)}, "Fixing player 18\n", true},
        ScanCase{"StateNoLongerThanARepairOffset", 4456, {Untouched(0, RecordHead(17))}, ""}),
    [](const testing::TestParamInfo<ScanCase>& info) {
        return std::string(info.param.name);
    });

// The first repair writes the marker that the second run then finds.
TEST(SavemendRun, SecondRunFindsNothingToFix)
{
    Layout layout;
    layout.state = Filler(10000, 2);
    Place(layout.state, 50, Record(3));
    TempDir dir;
    dir.WriteFile("game.sav", Build(layout).Bytes());

    auto first = RunSavemend(dir, {"game.sav"});
    ASSERT_EQ(first.out, "Fixing game.sav ...\nFixing player 3\n - Save game fixed.\n");
    std::string repaired = dir.ReadFile("game.sav");

    auto second = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(second.out, "Fixing game.sav ...\n - No fix necessary.\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.exitCode, 0);
    // The second run must leave the file byte for byte as the first run left it.
    EXPECT_EQ(dir.ReadFile("game.sav"), repaired);
    EXPECT_FALSE(dir.Exists("game.sav.fixed"));
}

// Paths longer than any fixed name buffer work as well as short ones.
TEST(SavemendRun, LongPath)
{
    // Three 120-character folders plus game.sav make a 371-character relative path.
    std::string folder = std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(120, 'c');
    std::string path = folder + "/game.sav";
    Layout layout;
    layout.state = Filler(5000, 4);
    // The state holds no record, so the repair only sets the marker and rewrites the stream.
    SaveGame game = Build(layout);
    TempDir dir;
    dir.WriteFile(path, game.Bytes());

    auto result = RunSavemend(dir, {path});
    EXPECT_EQ(result.out, "Fixing " + path + " ...\n - Save game fixed.\n");
    EXPECT_EQ(result.exitCode, 0);
    ExpectRepaired(dir.ReadFile(path), game, layout.state);
}

} // namespace
