// Where savemend writes: links at PATH or at PATH.fixed, names already taken,
// hard links, permissions, owners and folders it may not write. Each case
// checks every file in the folder afterwards, so nothing is written anywhere
// it should not be.
#include "SaveGameBuilder.h"

#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace savegame;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Contents that no savemend run may change. Notes() writes them with mode 0600, so both the bytes
// and the bits show any write that goes through a link or over a taken name.
const std::string kNotes = "private notes, not a saved game";

// The damaged game every placement case starts from: one unrepaired record for player 6 at offset
// 400 of a 9000-byte state. This is why the expected output names player 6.
SaveGame DamagedGame()
{
    Layout layout;
    layout.state = Filler(9000, 21);
    Place(layout.state, 400, Record(6));
    return Build(layout);
}

// The state a RepairedGame entry must inflate to. It repeats DamagedGame's size and seed (9000,
// 21), so the record at offset 400 is the only difference.
std::string RepairedState()
{
    std::string state = Filler(9000, 21);
    Place(state, 400, RepairedRecord(6));
    return state;
}

// What one name in the folder must be afterwards.
struct Entry {
    // Game means the damaged bytes must be left unchanged. RepairedGame is checked through
    // ExpectRepaired against RepairedState.
    enum Kind { File, Game, RepairedGame, Link, Folder } kind;
    std::string bytes;  // File: its contents; Link: its target ("@" stands for the folder's path)
    mode_t mode = 0644; // File, Game, RepairedGame
};

Entry Game(mode_t mode = 0644)
{
    return {Entry::Game, "", mode};
}
Entry Repaired(mode_t mode = 0644)
{
    return {Entry::RepairedGame, "", mode};
}
Entry Notes()
{
    return {Entry::File, kNotes, 0600};
}
// The target is kept as written; only a leading "@" is expanded later. A relative target is left
// for the system to resolve from the link's own folder.
Entry LinkTo(const std::string& target)
{
    return {Entry::Link, target};
}
Entry Folder()
{
    return {Entry::Folder, ""};
}

// For example, "@/made.txt" becomes the folder's path followed by "/made.txt"; empty or any other
// text comes back unchanged. Make and the checks both call this, so the target read back matches
// the one created.
std::string Expand(const std::string& text, const TempDir& dir)
{
    return !text.empty() && text[0] == '@' ? dir.Path().string() + text.substr(1) : text;
}

void Make(const TempDir& dir, const std::string& name, const Entry& entry, const std::string& game)
{
    fs::path path = dir / name;
    // Creating the parent first lets an entry such as "saves/game.sav" be made in any map order.
    // create_directory below does not fail on a folder that was already made here.
    fs::create_directories(path.parent_path());
    switch (entry.kind) {
    case Entry::Folder:
        fs::create_directory(path);
        return;
    case Entry::Link:
        fs::create_symlink(Expand(entry.bytes, dir), path);
        return;
    default:
        // Game and RepairedGame entries both start out as the damaged game; only the later check
        // differs. chmod then sets the exact bits, whatever mode the write left. A failed ASSERT
        // returns from Make only.
        dir.WriteFile(name, entry.kind == Entry::File ? entry.bytes : game);
        ASSERT_EQ(chmod(path.c_str(), entry.mode), 0);
    }
}

// Every name under the folder, links not followed (not even to see whether
// they lead to a folder: a link to itself must not stop the listing).
void List(const fs::path& root, const fs::path& folder, std::map<std::string, fs::file_status>& names)
{
    for (const auto& item : fs::directory_iterator(folder)) {
        // Keys are relative to the root, e.g. "saves/game.sav", which is the form the cases use
        // for names.
        names[item.path().lexically_relative(root).string()] = item.symlink_status();
        if (item.symlink_status().type() == fs::file_type::directory)
            List(root, item.path(), names);
    }
}

std::map<std::string, fs::file_status> Listing(const TempDir& dir)
{
    std::map<std::string, fs::file_status> names;
    List(dir.Path(), dir.Path(), names);
    return names;
}

void ExpectFolderHolds(const TempDir& dir, const std::map<std::string, Entry>& expected, const SaveGame& game)
{
    // The stray-name pass uses EXPECT, so every extra name is reported. In the second pass, a
    // failed ASSERT ends the checks for the remaining names.
    auto listing = Listing(dir);
    for (const auto& [name, status] : listing)
        EXPECT_TRUE(expected.count(name)) << name << " should not be there";
    for (const auto& [name, entry] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(listing.count(name)) << "missing";
        const fs::file_type type = listing[name].type();
        struct stat info;
        // lstat, like the listing, looks at the name itself rather than through a link.
        ASSERT_EQ(lstat((dir / name).c_str(), &info), 0);
        switch (entry.kind) {
        case Entry::Folder:
            EXPECT_EQ(type, fs::file_type::directory);
            break;
        case Entry::Link:
            ASSERT_EQ(type, fs::file_type::symlink);
            EXPECT_EQ(fs::read_symlink(dir / name).string(), Expand(entry.bytes, dir));
            break;
        default:
            ASSERT_EQ(type, fs::file_type::regular);
            // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky, so
            // any of those appearing also fails the case.
            EXPECT_EQ(info.st_mode & 07777, entry.mode);
            if (entry.kind == Entry::File)
                EXPECT_EQ(dir.ReadFile(name), entry.bytes);
            else if (entry.kind == Entry::Game)
                EXPECT_EQ(Difference(dir.ReadFile(name), game.Bytes()), "") << "the game must be untouched";
            else
                ExpectRepaired(dir.ReadFile(name), game, RepairedState());
        }
    }
}

// Describes one run of savemend on a single path: the folder before the run, the exact stdout,
// stderr and exit code, and the folder after. umask is the mask the run gets, 022 unless a case
// sets another.
struct PlacementCase {
    const char* name;
    std::map<std::string, Entry> before;
    std::string arg;
    std::string out;
    std::string err;
    int exitCode;
    std::map<std::string, Entry> after;
    mode_t umask = 022;
};

// Lets gtest print a case as its name instead of dumping both maps.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavemendPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(SavemendPlacement, WritesOnlyWhereItShould)
{
    const PlacementCase& c = GetParam();
    SaveGame game = DamagedGame();
    TempDir dir;
    // Links may be made before their targets, e.g. "a.sav" before "saves", because a symlink does
    // not need its target to exist.
    for (const auto& [name, entry] : c.before)
        Make(dir, name, entry, game.Bytes());

    mode_t mask = c.umask;
    // The mask reaches the run only through the beforeExec callback; the test body never calls
    // umask itself.
    auto result = RunSavemend(dir, {c.arg}, [mask] {
        umask(mask);
    });
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
    ExpectFolderHolds(dir, c.after, game);
}

// Output of a full repair of DamagedGame. kStarted is just its first line, which is printed before
// any refusal.
const std::string kFixed = "Fixing game.sav ...\nFixing player 6\n - Save game fixed.\n";
const std::string kStarted = "Fixing game.sav ...\n";
const std::string kInTheWay = "game.sav.fixed is in the way (move it away and try again)\n";

// Failures exit with 255, put only the "Fixing" line on stdout and leave every name as it was. A
// link given as the path is followed through each hop, even into another folder. The game it
// reaches is repaired in place while the links stay links. The output name is then looked for
// beside that game, as saves/game.sav.fixed shows. The Mode cases expect the game's bits back
// exactly, 0400 and 0664 under umask 077 included.
INSTANTIATE_TEST_SUITE_P(
    Names, SavemendPlacement,
    testing::Values(
        // The repaired game must not go through the link into the notes.
        PlacementCase{"LinkAtOutputName",
                      {{"game.sav", Game()}, {"notes.txt", Notes()}, {"game.sav.fixed", LinkTo("notes.txt")}},
                      "game.sav",
                      kStarted,
                      kInTheWay,
                      255,
                      {{"game.sav", Game()}, {"notes.txt", Notes()}, {"game.sav.fixed", LinkTo("notes.txt")}}},
        // Nor create the file a dangling link names.
        PlacementCase{"DanglingLinkAtOutputName",
                      {{"game.sav", Game()}, {"game.sav.fixed", LinkTo("@/made.txt")}},
                      "game.sav",
                      kStarted,
                      kInTheWay,
                      255,
                      {{"game.sav", Game()}, {"game.sav.fixed", LinkTo("@/made.txt")}}},
        PlacementCase{"FileAtOutputName",
                      {{"game.sav", Game()}, {"game.sav.fixed", Notes()}},
                      "game.sav",
                      kStarted,
                      kInTheWay,
                      255,
                      {{"game.sav", Game()}, {"game.sav.fixed", Notes()}}},
        PlacementCase{"PathIsLinkToGame",
                      {{"game.sav", Game()}, {"link.sav", LinkTo("game.sav")}},
                      "link.sav",
                      "Fixing link.sav ...\nFixing player 6\n - Save game fixed.\n",
                      "",
                      0,
                      {{"game.sav", Repaired()}, {"link.sav", LinkTo("game.sav")}}},
        // Relative targets count from the link's folder; the output goes beside the game.
        PlacementCase{"ChainOfLinksIntoAnotherFolder",
                      {{"saves", Folder()},
                       {"saves/game.sav", Game(0640)},
                       {"saves/b.sav", LinkTo("@/saves/game.sav")},
                       {"a.sav", LinkTo("saves/b.sav")}},
                      "a.sav",
                      "Fixing a.sav ...\nFixing player 6\n - Save game fixed.\n",
                      "",
                      0,
                      {{"saves", Folder()},
                       {"saves/game.sav", Repaired(0640)},
                       {"saves/b.sav", LinkTo("@/saves/game.sav")},
                       {"a.sav", LinkTo("saves/b.sav")}}},
        PlacementCase{"OutputNameTakenBesideTheLinkedGame",
                      {{"saves", Folder()},
                       {"saves/game.sav", Game()},
                       {"saves/game.sav.fixed", Notes()},
                       {"link.sav", LinkTo("saves/game.sav")}},
                      "link.sav",
                      "Fixing link.sav ...\n",
                      "saves/game.sav.fixed is in the way (move it away and try again)\n",
                      255,
                      {{"saves", Folder()},
                       {"saves/game.sav", Game()},
                       {"saves/game.sav.fixed", Notes()},
                       {"link.sav", LinkTo("saves/game.sav")}}},
        PlacementCase{"DanglingLink",
                      {{"link.sav", LinkTo("gone/game.sav")}},
                      "link.sav",
                      "Fixing link.sav ...\n",
                      "Broken link link.sav: gone/game.sav does not exist\n",
                      255,
                      {{"link.sav", LinkTo("gone/game.sav")}}},
        PlacementCase{"LinkToItself",
                      {{"loop.sav", LinkTo("loop.sav")}},
                      "loop.sav",
                      "Fixing loop.sav ...\n",
                      "loop.sav: Too many levels of symbolic links\n",
                      255,
                      {{"loop.sav", LinkTo("loop.sav")}}},
        PlacementCase{
            "Mode0600Kept", {{"game.sav", Game(0600)}}, "game.sav", kFixed, "", 0, {{"game.sav", Repaired(0600)}}},
        PlacementCase{
            "Mode0640Kept", {{"game.sav", Game(0640)}}, "game.sav", kFixed, "", 0, {{"game.sav", Repaired(0640)}}},
        // The game's bits, not what the umask would leave of them.
        PlacementCase{"Mode0664KeptUnderAStrictUmask",
                      {{"game.sav", Game(0664)}},
                      "game.sav",
                      kFixed,
                      "",
                      0,
                      {{"game.sav", Repaired(0664)}},
                      077},
        PlacementCase{"ReadOnlyGameRepaired",
                      {{"game.sav", Game(0400)}},
                      "game.sav",
                      kFixed,
                      "",
                      0,
                      {{"game.sav", Repaired(0400)}}}),
    [](const testing::TestParamInfo<PlacementCase>& info) {
        // The case name becomes the test name, so names must stay unique and hold only letters,
        // digits or underscores.
        return std::string(info.param.name);
    });

// Replacing one of two names would leave the other holding the damaged game
// while the run reports success, so such a game is refused.
TEST(SavemendPlacement, HardLinkedGameIsRefused)
{
    SaveGame game = DamagedGame();
    TempDir dir;
    dir.WriteFile("game.sav", game.Bytes());
    // Makes game.sav and backup.sav one file with a link count of 2, the count the message below
    // names.
    fs::create_hard_link(dir / "game.sav", dir / "backup.sav");

    auto result = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(result.out, kStarted);
    EXPECT_EQ(result.err, "game.sav has 2 hard links, which a repair would split (repair a copy, then copy it back)\n");
    EXPECT_EQ(result.exitCode, 255);
    ExpectFolderHolds(dir, {{"game.sav", Game()}, {"backup.sav", Game()}}, game);
    // The refusal must leave the two names sharing one file, not merely holding equal bytes.
    EXPECT_EQ(fs::hard_link_count(dir / "game.sav"), 2u);

    // A game already repaired needs nothing, hard links or not.
    std::string repaired = game.Bytes();
    // Only the four marker bytes in the header change. The state still holds the damaged record,
    // so "No fix necessary" can come from the marker alone.
    repaired.replace(kMarkerOffset, 4, std::string("fix\0", 4));
    dir.WriteFile("game.sav", repaired);
    // backup.sav shows the marker only if writing game.sav reached the file both names share.
    result = RunSavemend(dir, {"backup.sav"});
    EXPECT_EQ(result.out, "Fixing backup.sav ...\n - No fix necessary.\n");
    EXPECT_EQ(result.exitCode, 0);
}

constexpr uid_t kNobody = 65534;

// Root ignores permission bits; the run gives up root so the folder's bits count.
void RunAsNobody()
{
    // Groups and the group id are dropped before the user id, because once the process is no
    // longer root it may not change them. Any failure exits with 125, so the probe below fails and
    // the test is skipped instead of running as root.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(125);
}

TEST(SavemendPlacement, ReadOnlyFolderLeavesTheGame)
{
    SaveGame game = DamagedGame();
    TempDir dir;
    dir.WriteFile("saves/game.sav", game.Bytes());
    // Others need read and search on the temporary folder, or the unprivileged run could not reach
    // saves at all.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // A run with no paths prints nothing and exits 0, so a nonzero code here means the program
    // could not run as that user from this folder.
    if (RunSavemend(dir, {}, RunAsNobody).exitCode != 0)
        GTEST_SKIP() << "an unprivileged user cannot run " << SAVEMEND_EXE << " from here";
    // Without write permission on saves, the run cannot create saves/game.sav.fixed, which is the
    // error it must report.
    ASSERT_EQ(chmod((dir / "saves").c_str(), 0555), 0);

    auto result = RunSavemend(dir, {"saves/game.sav"}, RunAsNobody);
    // Write permission comes back right after the run, before any check, so the folder is writable
    // again whatever the checks find.
    chmod((dir / "saves").c_str(), 0755);
    EXPECT_EQ(result.out, "Fixing saves/game.sav ...\n");
    EXPECT_EQ(result.err, "saves/game.sav.fixed: Permission denied\n");
    EXPECT_EQ(result.exitCode, 255);
    ExpectFolderHolds(dir, {{"saves", Folder()}, {"saves/game.sav", Game()}}, game);
}

TEST(SavemendPlacement, OwnerAndGroupKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner";
    SaveGame game = DamagedGame();
    TempDir dir;
    dir.WriteFile("game.sav", game.Bytes());
    // The game's owner and group now differ from those of the root process running savemend, so
    // keeping them shows in the checks below.
    ASSERT_EQ(chown((dir / "game.sav").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod((dir / "game.sav").c_str(), 0640), 0);

    auto result = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(result.out, kFixed);
    ExpectFolderHolds(dir, {{"game.sav", Repaired(0640)}}, game);
    struct stat info;
    ASSERT_EQ(stat((dir / "game.sav").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
}

} // namespace
