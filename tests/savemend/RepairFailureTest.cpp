// Whole runs of savemend over saved games that cannot be repaired, or whose
// repair meets a failing machine.
#include "SaveGameBuilder.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace savegame;
using testing_support::TempDir;

namespace {

// Builds the game every test starts from: Filler(9000, 8) with Record(2) placed at offset 300.
// RepairedSmallGameState must use the same filler arguments and offset, or every ExpectRepaired
// check compares against the wrong state.
SaveGame SmallGame()
{
    Layout layout;
    layout.state = Filler(9000, 8);
    Place(layout.state, 300, Record(2));
    return Build(layout);
}

// The state a repaired SmallGame should hold: the same filler and offset, with RepairedRecord(2)
// in place of Record(2).
std::string RepairedSmallGameState()
{
    std::string state = Filler(9000, 8);
    Place(state, 300, RepairedRecord(2));
    return state;
}

// damage receives both the built bytes and the SaveGame they came from, so it can look up block
// offsets, the stream and its lengths; err is the complete stderr text expected from the run.
struct FailureCase {
    std::string name;
    std::function<void(std::string&, const SaveGame&)> damage;
    std::string err;
};

// Gives gtest the case's name to print; the std::function member has no printer of its own.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

void Truncate(std::string& bytes, std::size_t size)
{
    bytes.resize(size);
}

// Overwrites four bytes at offset with Word(value) in place, rather than inserting them.
void SetWord(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    bytes.replace(offset, 4, Word(value));
}

// Blocks 2 to 10 of the small game, each cut halfway.
std::vector<FailureCase> CutCases()
{
    const std::string shortRead = "Short read from game.sav\n";
    std::vector<FailureCase> cases;
    for (std::string block : {"first grid size", "first grid data", "second grid size", "second grid data",
                              "entry lead word", "entry 0 in-use word", "entry 0 body", "entry 4 trailer",
                              "entry 31 trailer", "tail", "state header", "compressed state"}) {
        // Test names may hold only letters, digits and underscores, so spaces and hyphens become
        // underscores: "entry 0 in-use word" gives "CutInside_entry_0_in_use_word".
        std::string name = "CutInside " + block;
        for (char& ch : name)
            if (ch == ' ' || ch == '-')
                ch = '_';
        cases.push_back({name,
                         [block](std::string& bytes, const SaveGame& game) {
                             // The cut point is found in three steps. Start at this block's
                             // offset. Take the end of the trailing bytes (game.after) as the
                             // first bound, and lower it to the nearest block that starts after
                             // this one. Then keep half the distance. For example, a block at 100
                             // whose next block starts at 108 leaves a 104-byte file.
                             std::size_t start = game.BlockOffset(block);
                             std::size_t next = bytes.size() - game.after.size();
                             for (const auto& [other, offset] : game.blocks)
                                 if (offset > start && offset < next)
                                     next = offset;
                             Truncate(bytes, start + (next - start) / 2);
                         },
                         shortRead});
    }
    // Keeps exactly kHeaderSize bytes, so the header reads in full and the short read happens on
    // the first block after it.
    cases.push_back({"EndsAfterHeader",
                     [](std::string& b, const SaveGame&) {
                         Truncate(b, kHeaderSize);
                     },
                     shortRead});
    return cases;
}

std::vector<FailureCase> DamageCases()
{
    const std::string shortRead = "Short read from game.sav\n";
    const std::string corrupt = "Error uncompressing save game (corrupt?)\n";
    // The cases below use the state header as two words, the stored length at +0 and the
    // compressed length at +4, with the stream starting at +8.
    auto stateHeader = [](const SaveGame& game) {
        return game.BlockOffset("state header");
    };
    // Starts from the cut cases, so every truncation and every damaged field runs in the same
    // suite with the same checks.
    std::vector<FailureCase> cases = CutCases();
    // A compressed length of zero is reported as a short read, not as a corrupt stream.
    cases.push_back({"CompressedLengthZero",
                     [&](std::string& b, const SaveGame& g) {
                         SetWord(b, stateHeader(g) + 4, 0);
                     },
                     shortRead});
    // Longer than what is left of the file: refused before any allocation.
    cases.push_back({"CompressedLengthPastTheEnd",
                     [&](std::string& b, const SaveGame& g) {
                         SetWord(b, stateHeader(g) + 4,
                                 static_cast<std::uint32_t>(g.stream.size() + g.after.size() + 1));
                     },
                     shortRead});
    // The largest 32-bit value must also end as a short read, with no out-of-memory message.
    cases.push_back({"CompressedLengthHuge",
                     [&](std::string& b, const SaveGame& g) {
                         SetWord(b, stateHeader(g) + 4, 0xFFFFFFFFu);
                     },
                     shortRead});
    // Both words non-zero, but 2 x F x S wraps to 0 in 32 bits.
    cases.push_back({"FirstGridProductWraps",
                     [](std::string& b, const SaveGame& g) {
                         // 2 x 0x80000000 x 1 = 0x100000000, which leaves 0 in 32 bits.
                         SetWord(b, g.BlockOffset("first grid size"), 0x80000000u);
                         SetWord(b, g.BlockOffset("first grid size") + 4, 1);
                     },
                     shortRead});
    cases.push_back({"SecondGridProductWraps",
                     [](std::string& b, const SaveGame& g) {
                         // 2 x 0x10000 x 0x8000 = 2 x 2^16 x 2^15 = 2^32, which again leaves 0.
                         SetWord(b, g.BlockOffset("second grid size"), 0x10000u);
                         SetWord(b, g.BlockOffset("second grid size") + 4, 0x8000u);
                     },
                     shortRead});
    // The file stays complete and only the stored length is off by one, up here and down in the
    // next case, so the failure is reported as corrupt rather than short.
    cases.push_back({"StoredLengthTooLong",
                     [&](std::string& b, const SaveGame& g) {
                         SetWord(b, stateHeader(g), g.storedLength + 1);
                     },
                     corrupt});
    cases.push_back({"StoredLengthTooShort",
                     [&](std::string& b, const SaveGame& g) {
                         SetWord(b, stateHeader(g), g.storedLength - 1);
                     },
                     corrupt});
    cases.push_back({"StreamDamagedInTheMiddle",
                     [&](std::string& b, const SaveGame& g) {
                         // The damage starts halfway into the stream, after the 8 header bytes.
                         // Inverting each of the 8 bytes with ~ changes every one of them.
                         std::size_t middle = stateHeader(g) + 8 + g.stream.size() / 2;
                         for (std::size_t i = 0; i < 8; ++i)
                             b[middle + i] = static_cast<char>(~b[middle + i]);
                     },
                     corrupt});
    cases.push_back({"NotAZlibStream",
                     [&](std::string& b, const SaveGame& g) {
                         // Both length words stay intact and only the stream is replaced by 'Z's,
                         // so the run gets as far as decompressing.
                         for (std::size_t i = 0; i < g.stream.size(); ++i)
                             b[stateHeader(g) + 8 + i] = 'Z';
                     },
                     corrupt});
    return cases;
}

class SavemendDamagedFile : public testing::TestWithParam<FailureCase> {};

// A file that fails after the output was created leaves no output behind and
// the input as it was.
TEST_P(SavemendDamagedFile, FailsAndRemovesTheOutput)
{
    // damage works on this copy of Bytes(), and the same damaged bytes are compared at the end, so
    // the input has to be left unchanged byte for byte.
    SaveGame game = SmallGame();
    std::string bytes = game.Bytes();
    GetParam().damage(bytes, game);
    TempDir dir;
    dir.WriteFile("game.sav", bytes);

    auto result = RunSavemend(dir, {"game.sav"});
    // Only the opening line reaches stdout. The error goes to stderr, and one failed file gives
    // exit status 255.
    EXPECT_EQ(result.out, "Fixing game.sav ...\n");
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(dir.Exists("game.sav.fixed"));
    EXPECT_EQ(dir.ReadFile("game.sav"), bytes);
}

// The name generator must return a unique, valid name for each case, which CutCases and the
// literal names provide.
INSTANTIATE_TEST_SUITE_P(Damage, SavemendDamagedFile, testing::ValuesIn(DamageCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return info.param.name;
                         });

// Unlike FailureCase, the expected stdout, stderr and exit code all vary here. Some changes are
// quietly left alone with status 0, others fail with 255, and none may produce an output file.
struct UntouchedCase {
    const char* name;
    std::function<void(std::string&)> change;
    const char* out;
    const char* err;
    int exitCode;
};

void PrintTo(const UntouchedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavemendUntouchedFile : public testing::TestWithParam<UntouchedCase> {};

TEST_P(SavemendUntouchedFile, MakesNoOutput)
{
    std::string bytes = SmallGame().Bytes();
    GetParam().change(bytes);
    TempDir dir;
    dir.WriteFile("game.sav", bytes);

    auto result = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_FALSE(dir.Exists("game.sav.fixed"));
    EXPECT_EQ(dir.ReadFile("game.sav"), bytes);
}

// A file that is not changed still counts as success: this text with an empty stderr and status 0.
const char* kNoFix = "Fixing game.sav ...\n - No fix necessary.\n";

INSTANTIATE_TEST_SUITE_P(Header, SavemendUntouchedFile,
                         testing::Values(UntouchedCase{"MarkerPresent",
                                                       [](std::string& b) {
                                                           // The std::string with an explicit length is needed.
                                                           // Built from the bare literal it would stop at the
                                                           // NUL, and replace would put three bytes in place of
                                                           // four, shrinking the file.
                                                           b.replace(kMarkerOffset, 4, std::string("fix\0", 4));
                                                       },
                                                       kNoFix, "", 0},
                                         UntouchedCase{"MagicDiffers",
                                                       [](std::string& b) {
                                                           // A header that differs here is treated as nothing
                                                           // to fix, not as an error.
                                                           b[6] = '9';
                                                       },
                                                       kNoFix, "", 0},
                                         UntouchedCase{"MagicWithoutItsZeroByte",
                                                       [](std::string& b) {
                                                           // The same holds when byte 7, which the case name
                                                           // calls the magic's zero byte, is changed.
                                                           b[7] = ' ';
                                                       },
                                                       kNoFix, "", 0},
                                         UntouchedCase{"HeaderOneByteShort",
                                                       [](std::string& b) {
                                                           // One byte short of kHeaderSize already fails the
                                                           // header read; compare EndsAfterHeader, which has
                                                           // the full header and fails later.
                                                           b.resize(kHeaderSize - 1);
                                                       },
                                                       "Fixing game.sav ...\n", "Short read from game.sav\n", 255},
                                         UntouchedCase{"EmptyFile",
                                                       [](std::string& b) {
                                                           b.clear();
                                                       },
                                                       "Fixing game.sav ...\n", "Short read from game.sav\n", 255}),
                         [](const testing::TestParamInfo<UntouchedCase>& info) {
                             return std::string(info.param.name);
                         });

// The error is the file name followed by the system's text for ENOENT, and the "Fixing" line still
// comes first on stdout.
TEST(SavemendFailure, InputCannotBeOpened)
{
    TempDir dir;
    auto result = RunSavemend(dir, {"missing.sav"});
    EXPECT_EQ(result.out, "Fixing missing.sav ...\n");
    EXPECT_EQ(result.err, "missing.sav: No such file or directory\n");
    EXPECT_EQ(result.exitCode, 255);
}

// Whatever holds the output's name is left alone, a folder included.
TEST(SavemendFailure, OutputNameTaken)
{
    TempDir dir;
    std::string bytes = SmallGame().Bytes();
    dir.WriteFile("game.sav", bytes);
    // A directory occupies the output name, so the run must refuse rather than write into it or
    // remove it.
    std::filesystem::create_directory(dir / "game.sav.fixed");

    auto result = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(result.out, "Fixing game.sav ...\n");
    EXPECT_EQ(result.err, "game.sav.fixed is in the way (move it away and try again)\n");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(dir.ReadFile("game.sav"), bytes);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "game.sav.fixed"));
}

// Each file counts on its own: two failures among three give 254.
TEST(SavemendFailure, FailuresAddUpInTheExitStatus)
{
    TempDir dir;
    SaveGame game = SmallGame();
    dir.WriteFile("good.sav", game.Bytes());
    // short.sav keeps only the first 100 bytes of a valid game.
    dir.WriteFile("short.sav", game.Bytes().substr(0, 100));

    // A failure does not stop later files. Output follows the argument order, and missing.sav is
    // still attempted after good.sav succeeds.
    auto result = RunSavemend(dir, {"short.sav", "good.sav", "missing.sav"});
    EXPECT_EQ(result.out,
              "Fixing short.sav ...\nFixing good.sav ...\nFixing player 2\n - Save game fixed.\n"
              "Fixing missing.sav ...\n");
    EXPECT_EQ(result.err, "Short read from short.sav\nmissing.sav: No such file or directory\n");
    // One failed file gives 255 in the other tests; the two failures here give 254.
    EXPECT_EQ(result.exitCode, 254);
    // The repaired game is read back as good.sav itself, so the finished output has taken the
    // input's name.
    ExpectRepaired(dir.ReadFile("good.sav"), game, RepairedSmallGameState());
}

// A full disk (here: a file size limit) leaves the game and its folder as
// they were: a partial PATH.fixed would refuse every later run.
TEST(SavemendFailure, WriteFailureLeavesNoOutput)
{
    TempDir dir;
    std::string bytes = SmallGame().Bytes();
    dir.WriteFile("game.sav", bytes);

    auto result = RunSavemend(dir, {"game.sav"}, [] {
        // By default, passing RLIMIT_FSIZE delivers SIGXFSZ and ends the process. Ignoring it
        // turns the oversized write into an EFBIG error, whose text "File too large" the expected
        // stderr contains.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 2000 bytes; the expected error shows the repaired output grows
        // past this.
        rlimit limit{2000, 2000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(125);
    });
    EXPECT_EQ(result.out, "Fixing game.sav ...\n");
    EXPECT_EQ(result.err, "Failed write to game.sav.fixed: File too large\n");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(dir.ReadFile("game.sav"), bytes);
    EXPECT_FALSE(dir.Exists("game.sav.fixed"));
    // The folder holds exactly one entry, game.sav, so no temporary or partial file was left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // The next run, with room, is not refused.
    auto again = RunSavemend(dir, {"game.sav"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    ExpectRepaired(dir.ReadFile("game.sav"), SmallGame(), RepairedSmallGameState());
}

// Makes every rename in the process fail with EPERM, which even root cannot
// get around.
void DenyRename()
{
    // Instruction 0 loads the architecture. Instruction 1 skips one instruction on x86-64; any
    // other architecture falls through to allow everything. Instruction 3 loads the call number.
    // Instructions 4 to 6 jump 3, 2 and 1 ahead for rename, renameat and renameat2, which all land
    // on the EPERM return. Anything else falls through to allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    // The instruction count, 9, is derived from the array so the two stay in step.
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without PR_SET_NO_NEW_PRIVS, installing a filter needs CAP_SYS_ADMIN. Once installed, the
    // filter stays for this process and is kept across fork and execve.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(125);
}

// A failed move still counts as success and leaves the complete output beside
// the untouched input.
TEST(SavemendFailure, RenameFailureKeepsBothFiles)
{
    TempDir dir;
    SaveGame game = SmallGame();
    dir.WriteFile("game.sav", game.Bytes());

    auto result = RunSavemend(dir, {"game.sav"}, DenyRename);
    EXPECT_EQ(result.out,
              "Fixing game.sav ...\nFixing player 2\nWarning: Unable to move fixed game: Operation not permitted\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(dir.ReadFile("game.sav"), game.Bytes());
    // The complete repaired game is kept under the output name.
    ExpectRepaired(dir.ReadFile("game.sav.fixed"), game, RepairedSmallGameState());
}

#if defined(__SANITIZE_ADDRESS__)
// True when the build defines __SANITIZE_ADDRESS__.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

struct MemoryCase {
    const char* name;
    // Replaces the stored length the game reports, independent of stateSize.
    std::uint32_t storedLength;
    std::size_t stateSize; // of zero bytes
    // RLIMIT_AS cap in bytes, applied to the run as both its soft and hard limit.
    rlim_t addressSpace;
    const char* err;
};

void PrintTo(const MemoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavemendOutOfMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(SavemendOutOfMemory, FailsAndRemovesTheOutput)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
    const MemoryCase& c = GetParam();
    Layout layout;
    // An all-zero state keeps the file small even when the reported stored length is huge.
    layout.state = std::string(c.stateSize, '\0');
    SaveGame game = Build(layout);
    game.storedLength = c.storedLength;
    TempDir dir;
    dir.WriteFile("game.sav", game.Bytes());

    // Copied out so the hook captures a plain number by value.
    rlim_t addressSpace = c.addressSpace;
    auto result = RunSavemend(dir, {"game.sav"}, [addressSpace] {
        rlimit limit{addressSpace, addressSpace};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(125);
    });
    EXPECT_EQ(result.out, "Fixing game.sav ...\n");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(dir.Exists("game.sav.fixed"));
    EXPECT_EQ(dir.ReadFile("game.sav"), game.Bytes());
}

INSTANTIATE_TEST_SUITE_P(Allocation, SavemendOutOfMemory,
                         testing::Values(
                             // U + C is shown in full, not wrapped into 32 bits.
                             MemoryCase{"StateAndInputNearFourGiB", 0xFFFFFFF0u, 4, rlim_t(1) << 30,
                                        "Out of memory (allocating 4294967292 bytes)\n"},
                             // 32 MiB state; the output buffer of 32 MiB x 1.01 + 12.5 no longer fits.
                             MemoryCase{"OutputBuffer", 32u << 20, 32u << 20, rlim_t(56) << 20,
                                        "Out of memory (allocating 33889988 bytes)\n"}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
