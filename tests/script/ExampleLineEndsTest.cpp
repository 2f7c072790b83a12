// A script converts the same whatever line ends its editor saved: every bundled
// example, with its comments, as LF (as stored), CR LF and lone CR.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Every LF becomes `eol`, so a lone-CR script has no LF left at all.
std::string WithLineEnds(const std::string& script, const std::string& eol)
{
    std::string out;
    for (const char c : script) {
        if (c == '\n')
            out += eol;
        else
            out += c;
    }
    return out;
}

TEST(ExampleLineEnds, EveryExampleConvertsTheSameWithCrLfAndLoneCr)
{
    const struct {
        const char* option;
        const char* id;
        const char* name;
    } examples[] = {
        {"-g", "1", "gg01"}, {"-x", "2", "gx02"}, {"-u", "3", "gu03"}, {"-c", "4", "gc004"}, {"-p", "5", "gp05"},
    };
    TempDir dir;
    // The examples are copied so the runs write their sprites in the temporary folder.
    std::filesystem::copy(EXAMPLES_DIR, dir.Path(), std::filesystem::copy_options::recursive);
    for (const auto& example : examples) {
        const std::string script = std::string(example.name) + ".txt";
        const std::string sprite = std::string(example.name) + ".spr";
        const std::string stored = dir.ReadFile(script);
        ASSERT_NE(stored.find('#'), std::string::npos) << script << " has no comment to end";
        // With a comment present and no CR in the stored script, the line ends are the only change
        // made below.
        ASSERT_EQ(stored.find('\r'), std::string::npos) << script;
        // The stored LF script gives the sprite and output that the other line ends must
        // reproduce.
        const RunResult original = RunProgram(FRAMESMITH_EXE, {example.option, example.id}, dir.Path());
        ASSERT_EQ(original.exitCode, 0) << original.out;
        const std::string expected = dir.ReadFile(sprite);
        for (const std::string eol : {"\r\n", "\r"}) {
            SCOPED_TRACE(script + (eol == "\r" ? " with lone CR" : " with CR LF"));
            dir.WriteFile(script, WithLineEnds(stored, eol));
            // Removing the sprite means a run that writes nothing cannot pass on the previous
            // run's file.
            std::filesystem::remove(dir / sprite);
            const RunResult run = RunProgram(FRAMESMITH_EXE, {example.option, example.id}, dir.Path());
            EXPECT_EQ(run.out, original.out);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(dir.ReadFile(sprite), expected);
        }
        // Puts the stored script back before the next example.
        dir.WriteFile(script, stored);
    }
}

} // namespace
