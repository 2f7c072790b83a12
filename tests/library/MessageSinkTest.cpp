// A host that embeds the library takes its texts through a message sink:
// exactly what framesmith prints, and nothing on the process's own streams.
#include "common/ConversionError.h"
#include "common/Messages.h"
#include "group/GoodSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "support/InDirectory.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::InDirectory;
namespace fs = std::filesystem;
using testing_support::RunInChild;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

using Received = std::vector<std::pair<MessageStream, std::string>>;

// Replaces only the first occurrence of from. If from is absent, the assertion returns before the
// file is rewritten, leaving it as it was copied.
void ReplaceInFile(const fs::path& path, const std::string& from, const std::string& to)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary) << text;
}

// framesmith's conversion in this process, with the line framesmith itself
// prints at the end (none after a stop).
template <typename Group, typename Import>
std::string Convert(int32_t groupType, Import import, const char* output)
{
    // Mirrors the lines framesmith prints after an import. A result of -1 gives its two failure
    // lines, and a result of 1 followed by a successful save gives the success line. Any other
    // result, or a failed save, gives the error line.
    try {
        Group group(groupType);
        const int result = import(group);
        if (result == -1)
            return "File is not a Good file or is corrupted.\nError in conversion process.\n";
        // The && keeps Save from running unless the import returned 1.
        const bool saved = result == 1 && group.Save(output);
        return saved ? "Conversion completed successfully.\n" : "Error in conversion process.\n";
    } catch (const ConversionError&) {
        return "";
    }
}

// One way to make an example import fail: the framesmith arguments, an edit applied to a fresh
// copy of the examples, and the text expected.
struct FailingImport {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> damage;
    // A text of the failure, as the sink must receive it: in one piece.
    std::string wholeText;
};

TEST(MessageSink, ReceivesWhatFramesmithPrintsAndNothingReachesTheStreams)
{
    const std::vector<FailingImport> cases = {
        {"missing frame",
         {"-g", "1"},
         [](const fs::path& dir) {
             fs::remove(dir / "1/gg01a.2.tif");
         },
         "Could not find ./1/gg01a.2.tif.\n"},
        {"script error",
         {"-g", "1"},
         [](const fs::path& dir) {
             ReplaceInFile(dir / "gg01.txt", "SPRITE_WIDTH\t32", "SPRITE_WIDTH\tx");
         },
         "ERR: gg01.txt line 9:Expected number not found\n"},
        {"missing faced frame",
         {"-u", "3"},
         [](const fs::path& dir) {
             fs::remove(dir / "3/gu03aa2.1.tif");
         },
         "Could not locate ./3/gu03aa2.1.tif.  Aborting.\n\n"},
    };
    for (const FailingImport& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::copy(EXAMPLES_DIR, dir.Path(), fs::copy_options::recursive);
        c.damage(dir.Path());
        // framesmith's own output on the same damaged copy is the reference that the in-process
        // run must reproduce.
        const RunResult framesmith = RunProgram(FRAMESMITH_EXE, c.args, dir.Path());

        // The import runs in a child whose own streams are read: they must stay
        // empty. A check that fails in the child prints its report there too.
        const RunResult child = RunInChild([&] {
            Received received;
            std::string ownLine;
            {
                // The sink and the changed working directory last only for the import, so the
                // checks after them run with neither in place.
                ScopedMessageSink sink([&](MessageStream stream, std::string_view text) {
                    received.emplace_back(stream, text);
                });
                InDirectory in(dir.Path());
                // The first argument picks the group and the import that framesmith would run:
                // good 1 or unit 3.
                if (c.args[0] == "-g")
                    ownLine = Convert<GoodSpriteGroup>(
                        5,
                        [](GoodSpriteGroup& g) {
                            return g.Import(1);
                        },
                        "./gg01.spr");
                else
                    ownLine = Convert<UnitSpriteGroup>(
                        1,
                        [](UnitSpriteGroup& g) {
                            return g.Import(3, 1);
                        },
                        "./gu03.spr");
            }

            std::string out;
            std::string err;
            // Splitting the received texts by stream rebuilds what framesmith wrote to each of its
            // streams.
            for (const auto& [stream, text] : received)
                (stream == MessageStream::Out ? out : err) += text;
            EXPECT_EQ(out + ownLine, framesmith.out);
            EXPECT_EQ(err, framesmith.err);
            // The whole failure text must arrive as a single Out message, not joined from pieces.
            EXPECT_NE(std::find(received.begin(), received.end(), std::make_pair(MessageStream::Out, c.wholeText)),
                      received.end());
        });
        // Empty streams show that nothing went around the sink and that no check in the child
        // failed; exit code 0 shows the child finished.
        EXPECT_EQ(child.out, "");
        EXPECT_EQ(child.err, "");
        EXPECT_EQ(child.exitCode, 0);
    }
}

} // namespace
