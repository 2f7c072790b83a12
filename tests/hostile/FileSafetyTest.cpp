// Folders from strangers: links planted where the programs write, named pipes
// where they read. Each case sets its trap up in a fresh folder beside an
// "outside" folder, runs one program with a time limit (a hang fails the case
// instead of hanging the run), and compares every file in both before and
// after.
#include "image/TiffFrameLoader.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::TempDir;

// Every entry under root: a file's bytes, a link's target, or its kind.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& root)
{
    Snapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status))
            snapshot[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            snapshot[name] = "folder";
        else if (fs::is_fifo(status))
            snapshot[name] = "named pipe";
        else
            snapshot[name] = "file: " + testing_support::ReadBinaryFile(entry.path());
    }
    return snapshot;
}

// Far above any of these runs under the sanitizers; a hang ends with SIGALRM.
constexpr unsigned kSecondsAllowed = 30;

RunResult RunBounded(const std::string& program, const std::vector<std::string>& args, const fs::path& dir)
{
    RunResult result = testing_support::RunProgram(program, args, dir, [] {
        alarm(kSecondsAllowed);
    });
    EXPECT_NE(result.signal, SIGALRM) << program << " waited past " << kSecondsAllowed << " s";
    return result;
}

std::string Framesmith()
{
    return FRAMESMITH_EXE;
}

std::string Sprtool()
{
    return SPRTOOL_EXE;
}

std::string Savemend()
{
    return SAVEMEND_EXE;
}

const char kGoodScript[] =
    "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1\n"
    "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 "
    "SPRITE_HOT_POINT 2 3 }\n"
    "import \"anim.txt\"\n}\n";
const char kAnimBlock[] =
    "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0\n"
    "  ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";

void WriteFrame(const fs::path& path)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i)
        rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 16), 200, 40, 255});
    testing_support::WriteTiffRGBA(path, 4, 4, rgba);
}

// Good sprite 9: gg09.txt importing anim.txt, and its frame 9/gg09a.0.tif.
void WriteGoodSprite(const fs::path& dir)
{
    fs::create_directories(dir / "9");
    testing_support::WriteBinaryFile(dir / "gg09.txt", kGoodScript);
    testing_support::WriteBinaryFile(dir / "anim.txt", kAnimBlock);
    WriteFrame(dir / "9" / "gg09a.0.tif");
}

// A sprite file made by framesmith from the good sprite.
std::string GoodSpriteFile()
{
    TempDir dir;
    WriteGoodSprite(dir.Path());
    const RunResult made = testing_support::RunProgram(Framesmith(), {"-g", "9"}, dir.Path());
    EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
    return testing_support::ReadBinaryFile(dir / "gg09.spr");
}

void MakePipe(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void Link(const fs::path& at, const fs::path& target)
{
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

// The folder a case works in ("in") and the one beside it that no run may
// touch ("outside", which holds a file worth keeping).
struct Scene {
    TempDir root;
    fs::path in = root / "in";
    fs::path outside = root / "outside";

    Scene()
    {
        fs::create_directories(in);
        fs::create_directories(outside);
        testing_support::WriteBinaryFile(outside / "precious.txt", "the user's own file\n");
    }
};

struct Case {
    std::string name;
    std::function<void(Scene&)> setUp;
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string message; // found in the run's standard output or error
    // What the folder given should hold afterwards, from what it held before.
    std::function<void(Snapshot&)> expectedChange = [](Snapshot&) {};
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class HostileFolder : public testing::TestWithParam<Case> {};

TEST_P(HostileFolder, RefusedWithoutHangingOrWritingOutside)
{
    const Case& c = GetParam();
    Scene scene;
    c.setUp(scene);
    const Snapshot outsideBefore = Take(scene.outside);
    Snapshot expected = Take(scene.in);
    c.expectedChange(expected);

    const RunResult result = RunBounded(c.program, c.args, scene.in);
    EXPECT_EQ(result.exitCode, c.status) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos) << result.out << result.err;
    EXPECT_EQ(Take(scene.outside), outsideBefore);
    Snapshot after = Take(scene.in);
    // What a conversion writes is checked by its own tests; here only that it is there.
    for (auto& [name, contents] : after) {
        if (expected.count(name) != 0 && expected[name] == "any file" && contents.rfind("file: ", 0) == 0)
            contents = "any file";
    }
    EXPECT_EQ(after, expected);
}

void BuiltFrom(Snapshot& snapshot)
{
    snapshot[".built-from"] = "folder";
    snapshot[".built-from/gg09.inputs"] = "any file";
    snapshot["gg09.spr"] = "any file";
}

// Fault: a build wrote through links planted in .built-from/: it truncated
// the clock's target and overwrote the old temporary record name's.
std::vector<Case> RecordFolderLinks()
{
    const auto linkIn = [](const std::string& name) {
        return [name](Scene& s) {
            WriteGoodSprite(s.in);
            Link(s.in / ".built-from" / name, s.outside / "precious.txt");
        };
    };
    const std::string built = "converted gg09.txt";
    return {
        // Each link stays as it was, and so does what it leads to.
        {"ClockLink", linkIn("clock"), Sprtool(), {"build"}, 0, built, BuiltFrom},
        {"OldTemporaryRecordLink", linkIn("gg09.inputs.new"), Sprtool(), {"build"}, 0, built, BuiltFrom},
        // The record's own name: renamed over, the link goes and its target stays.
        {"RecordLink", linkIn("gg09.inputs"), Sprtool(), {"build"}, 0, built, BuiltFrom},
        {"RecordFolderLink",
         [](Scene& s) {
             WriteGoodSprite(s.in);
             Link(s.in / ".built-from", s.outside);
         },
         Sprtool(),
         {"build"},
         0,
         "cannot record what gg09.spr was built from",
         [](Snapshot& s) {
             s["gg09.spr"] = "any file";
         }},
    };
}

// Fault: named pipes where an input or the output is read or written made
// the programs wait forever.
std::vector<Case> NamedPipes()
{
    const auto goodSpriteWithPipe = [](const std::string& name) {
        return [name](Scene& s) {
            WriteGoodSprite(s.in);
            fs::remove(s.in / name);
            MakePipe(s.in / name);
        };
    };
    const auto spriteFile = [](const std::string& name) {
        return [name](Scene& s) {
            testing_support::WriteBinaryFile(s.in / name, GoodSpriteFile());
        };
    };
    return {
        {"FramesmithImport",
         goodSpriteWithPipe("anim.txt"),
         Framesmith(),
         {"-g", "9"},
         255,
         "Could not open 'anim.txt'"},
        {"FramesmithOutput",
         goodSpriteWithPipe("gg09.spr"),
         Framesmith(),
         {"-g", "9"},
         255,
         "Could not open './gg09.spr'"},
        {"CheckImport", goodSpriteWithPipe("anim.txt"), Sprtool(), {"check"}, 1, "anim.txt"},
        {"BuildImportScan",
         goodSpriteWithPipe("anim.txt"),
         Sprtool(),
         {"build"},
         1,
         "Could not open 'anim.txt'",
         [](Snapshot& s) {
             s[".built-from"] = "folder";
         }},
        // A frame newer than the build's clock is hashed for the record. The
        // sprite converts without it, and check's error fails the build.
        {"BuildFrameHash",
         goodSpriteWithPipe("9/gg09a.0.tif"),
         Sprtool(),
         {"build"},
         1,
         "it is a named pipe",
         BuiltFrom},
        {"InfoPipe",
         goodSpriteWithPipe("gg09.spr"),
         Sprtool(),
         {"info", "gg09.spr"},
         1,
         "sprtool: gg09.spr: it is a named pipe"},
        {"ViewFolderWithPipe",
         [spriteFile](Scene& s) {
             spriteFile("gg08.spr")(s);
             MakePipe(s.in / "gg09.spr");
         },
         Sprtool(),
         {"view", ".", "-o", "viewer.html"},
         1,
         "gg09.spr: it is a named pipe"},
        {"SavemendPipe",
         [](Scene& s) {
             MakePipe(s.in / "game.sav");
         },
         Savemend(),
         {"game.sav"},
         255,
         "Short read from game.sav"},
    };
}

// Fault: unpack followed a link at the frames folder, writing there and, with
// --force, deleting a frame file framesmith would have read.
std::vector<Case> UnpackFramesFolderLink()
{
    const auto setUp = [](Scene& s) {
        testing_support::WriteBinaryFile(s.root / "gg09.spr", GoodSpriteFile());
        WriteFrame(s.outside / "gg09a.0.png"); // framesmith would read it for the sprite: --force removes such files
        Link(s.in / "work" / "9", s.outside);
    };
    const std::string refused =
        "sprtool: work/9: is a link, and nothing is written through a link inside the folder given";
    return {
        {"Unpack", setUp, Sprtool(), {"unpack", "../gg09.spr", "work"}, 1, refused},
        {"UnpackForce", setUp, Sprtool(), {"unpack", "../gg09.spr", "work", "--force"}, 1, refused},
        // A line break in DIR would end the script's header line early.
        {"UnpackLineBreak",
         [](Scene& s) {
             testing_support::WriteBinaryFile(s.root / "gg09.spr", GoodSpriteFile());
         },
         Sprtool(),
         {"unpack", "../gg09.spr", "a\nb"},
         1,
         "a line break in the folder's name would break the script's header line"},
        // framesmith would read the script only up to a 0xFF byte in DIR.
        {"UnpackByteFF",
         [](Scene& s) {
             testing_support::WriteBinaryFile(s.root / "gg09.spr", GoodSpriteFile());
         },
         Sprtool(),
         {"unpack", "../gg09.spr", "a\xff"},
         1,
         "a 0xFF byte in the folder's name would end the script in its header line"},
    };
}

INSTANTIATE_TEST_SUITE_P(RecordFolderLinks, HostileFolder, testing::ValuesIn(RecordFolderLinks()),
                         [](const auto& info) {
                             return info.param.name;
                         });
INSTANTIATE_TEST_SUITE_P(NamedPipes, HostileFolder, testing::ValuesIn(NamedPipes()), [](const auto& info) {
    return info.param.name;
});
INSTANTIATE_TEST_SUITE_P(UnpackFramesFolderLink, HostileFolder, testing::ValuesIn(UnpackFramesFolderLink()),
                         [](const auto& info) {
                             return info.param.name;
                         });

// The build's user (another one under root) writes in the folder.
void OpenToEveryone(const Scene& scene)
{
    fs::permissions(scene.root.Path(), fs::perms::all);
    fs::permissions(scene.in, fs::perms::all);
    fs::permissions(scene.in / "9", fs::perms::all);
}

// Who runs a build: this process's user, or one whom permissions stop. Root
// ignores them, so a test of an unreadable file run as root takes nobody.
enum class Runner { Self, Unprivileged };

void BecomeUnprivileged()
{
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(125);
}

// Whether the unprivileged user can reach the programs (a checkout in a
// private folder cannot be run by nobody).
bool UnprivilegedCanRunPrograms()
{
    const RunResult probe = testing_support::RunInChild([] {
        BecomeUnprivileged();
        _exit(access(SPRTOOL_EXE, X_OK) == 0 && access(FRAMESMITH_EXE, X_OK) == 0 ? 0 : 1);
    });
    return probe.exitCode == 0;
}

// Runs `sprtool build ARGS` in dir with framesmith on PATH.
RunResult RunBuild(const fs::path& dir, const std::vector<std::string>& args, Runner runner = Runner::Self)
{
    const std::string path = fs::path(FRAMESMITH_EXE).parent_path().string() + ":/usr/bin:/bin";
    std::vector<std::string> all{"build"};
    all.insert(all.end(), args.begin(), args.end());
    RunResult result = testing_support::RunProgram(Sprtool(), all, dir, [&] {
        alarm(kSecondsAllowed);
        setenv("PATH", path.c_str(), 1);
        if (runner == Runner::Unprivileged)
            BecomeUnprivileged();
    });
    EXPECT_NE(result.signal, SIGALRM);
    return result;
}

// Fault: a frame framesmith could not open was recorded as an input like any
// other, so once its permissions were fixed (size and time unchanged) the next
// build skipped the sprite, which kept the empty frame until --force.
TEST(HostileBuild, FrameUnreadableWhenBuiltIsConvertedAgain)
{
    if (!UnprivilegedCanRunPrograms())
        GTEST_SKIP() << "the unprivileged user cannot reach the programs, and root reads any file";
    Scene scene;
    WriteGoodSprite(scene.in);
    OpenToEveryone(scene);
    const fs::path frame = scene.in / "9" / "gg09a.0.tif";
    fs::permissions(frame, fs::perms::none);

    // framesmith converts the sprite without the frame; check's error fails the build.
    const RunResult first = RunBuild(scene.in, {}, Runner::Unprivileged);
    ASSERT_EQ(first.exitCode, 1) << first.out << first.err;
    EXPECT_NE(first.out.find("Could not find"), std::string::npos) << first.out;

    fs::permissions(frame, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const RunResult dryRun = RunBuild(scene.in, {"--dry-run"}, Runner::Unprivileged);
    EXPECT_NE(dryRun.out.find("would convert good 9 (gg09.txt): frame file '9/gg09a.0.tif' could not be read when it "
                              "was last built\n"),
              std::string::npos)
        << dryRun.out;
    const RunResult second = RunBuild(scene.in, {}, Runner::Unprivileged);
    EXPECT_NE(second.out.find("converted gg09.txt"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("Could not find"), std::string::npos) << second.out;
    const RunResult third = RunBuild(scene.in, {"--dry-run"}, Runner::Unprivileged);
    EXPECT_EQ(third.out, "sprtool build: 0 to convert, 1 up to date (dry run)\n") << third.err;
}

bool UnnamedFilesWork(const fs::path& dir)
{
    const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// Fault: framesmith killed while writing left its partial temporary file
// beside the sprite file. Here the file size limit kills it at its first write.
TEST(HostileBuild, KilledFramesmithLeavesNothing)
{
    Scene scene;
    if (!UnnamedFilesWork(scene.in))
        GTEST_SKIP() << "this file system has no unnamed files; a killed run leaves its named temporary file";
    WriteGoodSprite(scene.in);
    const Snapshot before = Take(scene.in);
    const RunResult killed = testing_support::RunProgram(Framesmith(), {"-g", "9"}, scene.in, [] {
        alarm(kSecondsAllowed);
        rlimit noCore{0, 0};
        rlimit tiny{16, 16};
        std::signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &tiny) != 0)
            _exit(125);
    });
    EXPECT_EQ(killed.signal, SIGXFSZ) << killed.out << killed.err;
    EXPECT_EQ(Take(scene.in), before);
}

// Fault: two builds at once on one folder shared the record's temporary name,
// and the one that renamed second warned that it could not record its inputs.
TEST(HostileBuild, TwoBuildsAtOnceWarnNothing)
{
    Scene scene;
    WriteGoodSprite(scene.in);
    for (int round = 0; round < 4; ++round) {
        RunResult results[2];
        std::thread other([&] {
            results[1] = RunBuild(scene.in, {"--force"});
        });
        results[0] = RunBuild(scene.in, {"--force"});
        other.join();
        for (const RunResult& result : results) {
            EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
            EXPECT_EQ(result.err, "") << "round " << round;
        }
    }
    EXPECT_EQ(Take(scene.in / ".built-from").size(), 1u); // the record alone
}

// The library's own TIFF loaders, given a path, refuse a named pipe at once
// rather than wait in libtiff's open.
TEST(HostileLibrary, TiffFrameAtANamedPipeIsRefusedAtOnce)
{
    TempDir dir;
    MakePipe(dir / "frame.tif");
    const std::string path = (dir / "frame.tif").string();
    const RunResult result = testing_support::RunInChild([&] {
        alarm(kSecondsAllowed);
        uint16_t width = 0;
        uint16_t height = 0;
        const bool refused =
            !LoadTiffFrameExplained(path.c_str()) && LoadTiffFrame(path.c_str(), width, height) == nullptr;
        std::_Exit(refused ? 0 : 1);
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
