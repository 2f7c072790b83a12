// Two sprites converted at once on two threads, each from a folder of its own
// and into a sink of its own, as a host that converts several sprites at a
// time does. Built with ThreadSanitizer too (FRAMESMITH_TSAN).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "common/ConversionError.h"
#include "common/Messages.h"
#include "group/GoodSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "image/PixelFormat.h"
#include "render/DrawReadyFrames.h"
#include "render/Surface.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::TempDir;

// Each thread converts its sprite this many times. Every round is checked against the one
// framesmith reference, so output or bytes leaking between threads or between rounds show up as a
// mismatch in some round.
constexpr int kRounds = 20;

// An example sprite, changed so that its import prints a frame's file name
// besides the script's.
struct SpriteCase {
    // The command-line option framesmith gets for this sprite kind; it is also part of the folder
    // name FramesmithReference uses.
    const char* option;
    // The sprite id. It names the examples' frame folder that is copied, and it replaces
    // "./<number>/" in framesmith's messages.
    int number;
    const char* script;
    // Edits the copied folder before anything imports from it. It is applied alike to the threads'
    // copies and to framesmith's copy, so all of them start from the same files.
    std::function<void(const fs::path& folder)> change;
    // Imports from folder and saves to output when that succeeded; the import's result.
    std::function<Result<void>(const char* folder, const fs::path& output)> convert;
};

const SpriteCase kUnit{"-u", 3, "gu03.txt",
                       [](const fs::path& folder) {
                           fs::remove(folder / "3" / "gu03va4.1.tif");
                       },
                       [](const char* folder, const fs::path& output) {
                           UnitSpriteGroup group(UnitSpriteGroup::kUnitKind);
                           Result<void> result = group.Import(3, UnitSpriteGroup::kUnitKind, folder);
                           // The file is saved only when the import succeeded. The Result is
                           // returned either way, so the round records both success and reason.
                           if (result)
                               group.Save(output.c_str());
                           return result;
                       }};

const SpriteCase kGood{"-g", 1, "gg01.txt",
                       [](const fs::path& folder) {
                           testing_support::WriteBinaryFile(folder / "1" / "gg01s.2.tif", "not a frame\n");
                       },
                       [](const char* folder, const fs::path& output) {
                           GoodSpriteGroup group(5);
                           Result<void> result = group.Import(1, folder);
                           if (result)
                               group.Save(output.c_str());
                           return result;
                       }};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on from at + to.size(), past the text just put in, so a replacement that
    // contains `from` again is not matched again and cannot loop forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A copy of the example in dir/name, changed.
fs::path ChangedCopy(const TempDir& dir, const std::string& name, const SpriteCase& sprite)
{
    // Copies the script and the numbered frame folder from EXAMPLES_DIR into dir/name, then
    // applies the sprite's change.
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    fs::copy_file(fs::path(EXAMPLES_DIR) / sprite.script, folder / sprite.script);
    fs::copy(fs::path(EXAMPLES_DIR) / std::to_string(sprite.number), folder / std::to_string(sprite.number));
    sprite.change(folder);
    return folder;
}

struct Reference {
    std::string file; // the .spr framesmith writes
    std::string out;  // what the library prints for it from `folder`: framesmith's lines
    std::string err;  // but its last one, with the folder in the names
};

Reference FramesmithReference(const TempDir& dir, const SpriteCase& sprite, const fs::path& folder)
{
    const fs::path copy = ChangedCopy(dir, std::string("framesmith") + sprite.option, sprite);
    const testing_support::RunResult run =
        RunProgram(FRAMESMITH_EXE, {sprite.option, std::to_string(sprite.number)}, copy);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    Reference reference;
    // The output name is the script's stem plus ".spr", so gu03.txt gives gu03.spr.
    reference.file = ReadBinaryFile(copy / (fs::path(sprite.script).stem().string() + ".spr"));
    EXPECT_FALSE(reference.file.empty());
    reference.out = run.out;
    reference.err = run.err;
    const std::string last = "Conversion completed successfully.\n";
    EXPECT_TRUE(reference.out.ends_with(last)) << reference.out;
    // Drops the closing success line, which only the program prints. The min keeps the size from
    // wrapping below zero when the output is shorter, since the EXPECT above does not stop the
    // test.
    reference.out.resize(reference.out.size() - std::min(reference.out.size(), last.size()));
    const std::string number = std::to_string(sprite.number);
    // Framesmith names files relative to its working folder, while the library given `folder`
    // prints full paths. For example, 'gu03.txt' becomes '<folder>/gu03.txt' and ./3/ becomes
    // <folder>/3/.
    for (std::string* text : {&reference.out, &reference.err}) {
        ReplaceAll(*text, std::string("'") + sprite.script + "'", "'" + folder.string() + "/" + sprite.script + "'");
        ReplaceAll(*text, "./" + number + "/", folder.string() + "/" + number + "/");
    }
    return reference;
}

// One conversion's outcome. `stopped` is set when a ConversionError escaped instead of a Result
// being returned. `file` holds the bytes read back from the output path.
struct Round {
    bool imported = false;
    std::string reason;
    bool stopped = false;
    std::string out;
    std::string err;
    std::string file;
};

std::vector<Round> ConvertRepeatedly(const SpriteCase& sprite, const fs::path& folder, const fs::path& outputs,
                                     std::latch& start, std::atomic<int>& running)
{
    std::vector<Round> rounds(kRounds);
    // Both converter threads and the main thread meet here, so the conversions and the drawing
    // overlap.
    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i) {
        Round& round = rounds[i];
        const fs::path output = outputs / (std::to_string(i) + ".spr");
        {
            // Each round installs its own sink and appends by stream. Its scope closes before the
            // file is read, so each round's text holds only that conversion's messages.
            const ScopedMessageSink sink([&round](MessageStream stream, std::string_view text) {
                (stream == MessageStream::Out ? round.out : round.err).append(text);
            });
            try {
                const Result<void> imported = sprite.convert(folder.c_str(), output);
                round.imported = static_cast<bool>(imported);
                round.reason = imported.Reason();
            } catch (const ConversionError&) {
                round.stopped = true;
            }
        }
        round.file = ReadBinaryFile(output);
    }
    // The main thread draws until both converters have passed this point.
    --running;
    return rounds;
}

// Standard output, file descriptor 1, goes to a file until Finish.
class StandardOutputCapture {
public:
    explicit StandardOutputCapture(fs::path file) : file_(std::move(file))
    {
        // Flushing first keeps text already buffered from landing in the capture file.
        std::fflush(stdout);
        saved_ = dup(1);
        const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Fd 1 is redirected only when both the saved copy and the file exist. Otherwise standard
        // output is left as it is and Finish has nothing to restore.
        if (saved_ >= 0 && fd >= 0)
            dup2(fd, 1);
        if (fd >= 0)
            close(fd);
    }
    ~StandardOutputCapture() { Finish(); }
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

    // Can be called more than once. The flush puts text still in stdio's buffer into the file
    // before fd 1 goes back, and setting saved_ to -1 keeps the destructor from restoring twice.
    std::string Finish()
    {
        if (saved_ >= 0) {
            std::fflush(stdout);
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
        }
        return ReadBinaryFile(file_);
    }

private:
    fs::path file_;
    int saved_ = -1;
};

// Every round must have imported and must match framesmith's messages and bytes.
void ExpectEveryRound(const std::vector<Round>& rounds, const Reference& reference, const char* name)
{
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE(std::string(name) + " round " + std::to_string(i));
        EXPECT_TRUE(rounds[i].imported) << rounds[i].reason;
        EXPECT_FALSE(rounds[i].stopped);
        EXPECT_EQ(rounds[i].out, reference.out);
        EXPECT_EQ(rounds[i].err, reference.err);
        EXPECT_TRUE(rounds[i].file == reference.file) << "the saved file differs from framesmith's";
    }
}

TEST(ConcurrentImport, TwoSpritesOnTwoThreadsEqualFramesmithEachIntoItsOwnSink)
{
    InitPixelTables();
    TempDir dir;
    const fs::path unitFolder = ChangedCopy(dir, "unit art", kUnit);
    const fs::path goodFolder = ChangedCopy(dir, "goods", kGood);
    const Reference unitReference = FramesmithReference(dir, kUnit, unitFolder);
    const Reference goodReference = FramesmithReference(dir, kGood, goodFolder);
    // Both sprites print a frame's name, so the names in each sink are compared.
    ASSERT_NE(unitReference.out.find(unitFolder.string() + "/3/gu03va4.1.tif"), std::string::npos);
    ASSERT_NE(goodReference.out.find(goodFolder.string() + "/1/gg01s.2.tif"), std::string::npos);
    // One output folder per sprite, so the two threads never write the same file.
    fs::create_directories(dir / "out" / "unit");
    fs::create_directories(dir / "out" / "good");

    // Meanwhile this thread draws a group of its own, so that the forms built
    // on first draw are there to forget the frames the imports release.
    GoodSpriteGroup drawn(5);
    ASSERT_TRUE(drawn.LoadFull((dir / "framesmith-g" / "gg01.spr").c_str()));
    std::vector<uint16_t> pixels(128 * 128);
    // 128 * 2 is the byte length of a row of 128 uint16_t pixels.
    SurfaceRecord surface{0, pixels.data(), 128, 128, 128 * 2};
    SurfaceRecord* const savedSurface = currentSurface;
    currentSurface = &surface;
    const std::size_t formsBefore = FirstDrawFormCount();

    std::vector<Round> unitRounds;
    std::vector<Round> goodRounds;
    StandardOutputCapture capture(dir / "stdout");
    {
        // The count is three: the two converters plus this thread.
        std::latch start(3);
        std::atomic<int> running{2};
        std::thread unitThread([&] {
            unitRounds = ConvertRepeatedly(kUnit, unitFolder, dir / "out" / "unit", start, running);
        });
        std::thread goodThread([&] {
            goodRounds = ConvertRepeatedly(kGood, goodFolder, dir / "out" / "good", start, running);
        });
        start.arrive_and_wait();
        while (running > 0) {
            for (uint16_t frame = 0; frame < drawn.GetNumFrames(0); ++frame)
                drawn.Draw(0, frame, 64, 64, 0, 1.0, 0, 0, 0);
        }
        unitThread.join();
        goodThread.join();
    }
    // Finished before any EXPECT here, so failure messages reach the real standard output.
    const std::string printed = capture.Finish();
    currentSurface = savedSurface;
    EXPECT_GT(FirstDrawFormCount(), formsBefore);

    EXPECT_EQ(printed, "");
    ExpectEveryRound(unitRounds, unitReference, "unit");
    ExpectEveryRound(goodRounds, goodReference, "good");
}

} // namespace
