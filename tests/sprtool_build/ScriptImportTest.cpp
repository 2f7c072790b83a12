// Which `import`s of a script count as its dependencies, seen through
// `sprtool build --dry-run`: a sprite whose only changed input is inc.txt is out
// of date exactly when framesmith would read inc.txt.
#include "sprtool_build/SpriteFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace sprtool_build_test;
using testing_support::RunResult;
using testing_support::TempDir;

TEST(ScriptImports, FollowFramesmithsLexicalRules)
{
    struct Case {
        const char* what;
        std::string script;
        std::string reason;  // "" when the sprite is up to date
    };
    const std::string newer = "imported script 'inc.txt' changed";
    const Case cases[] = {
        {"plain import", "0 GOOD_SPRITE import \"inc.txt\"", newer},
        {"no space before the path", "0 GOOD_SPRITE{import\"inc.txt\"}", newer},
        {"escapes in the path", "import \"in\\c.txt\"", newer},
        {"a later import in the main file", "import \"old.txt\" x import \"inc.txt\"", newer},
        {"inside a comment", "0 # import \"inc.txt\"\nGOOD_SPRITE", ""},
        {"inside a quoted string", "0 \"import \\\"inc.txt\\\"\"", ""},
        {"part of a longer word", "ximport \"inc.txt\" import.txt \"inc.txt\" IMPORT \"inc.txt\"", ""},
        {"after a 0xFF byte, which ends the script", "0 \xff import \"inc.txt\"", ""},
        // A word after `import` is dropped with the character after it.
        {"a path that is not quoted", "import inc.txt \"inc.txt\"", ""},
        {"a chain resolved inside the first import", "import import \"old.txt\" \"inc.txt\"", ""},
        {"a missing import", "import \"absent.txt\"", "imported script 'absent.txt' is missing"},
        {"an empty import path", "import \"\"", "imported script '' is missing"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.WriteFile("gg09.txt", c.script);
        dir.WriteFile("9/gg09a.0.tif", "");
        dir.WriteFile("old.txt", "WORD another");
        dir.WriteFile("inc.txt", "");
        // The scripts are no sprites: a stand-in converts them, so that the
        // build records what it read.
        RunBuildWithStandIn(dir.Path(), {"--quiet"},
                            "echo built > gg09.spr; echo 'Conversion completed successfully.'\n");
        Touch(dir / "inc.txt");

        RunResult result = RunBuild(dir.Path(), {"--dry-run"});
        EXPECT_EQ(result.exitCode, 0) << c.what;
        const std::string expected =
            c.reason.empty() ? "sprtool build: 0 to convert, 1 up to date (dry run)\n"
                             : "would convert good 9 (gg09.txt): " + c.reason +
                                   "\nsprtool build: 1 to convert, 0 up to date (dry run)\n";
        EXPECT_EQ(result.out, expected) << c.what;
    }
}

TEST(ScriptImports, PathsAreReadFromTheBuiltFolder)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    dir.WriteFile("sub/anim.txt", "");
    dir.WriteFile("gg09.txt", GoodScript(1) + "import \"sub/anim.txt\"\n");
    fs::create_directory(dir / "elsewhere");
    ASSERT_EQ(RunBuild(dir / "elsewhere", {dir.Path().string(), "--quiet"}).exitCode, 0);
    Touch(dir / "sub/anim.txt");

    RunResult result = RunBuild(dir / "elsewhere", {"--dry-run", dir.Path().string()});
    EXPECT_EQ(result.out, "would convert good 9 (gg09.txt): imported script 'sub/anim.txt' changed\n"
                          "sprtool build: 1 to convert, 4 up to date (dry run)\n");
}

} // namespace
