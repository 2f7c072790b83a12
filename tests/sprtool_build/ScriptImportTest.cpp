// Which `import`s of a script count as its dependencies, seen through
// `sprtool build --dry-run`: a sprite whose only changed input is inc.txt is out
// of date exactly when framesmith would read inc.txt. Below, the scanner behind
// that, token by token against framesmith's tokenizer.
#include "sprtool_build/SpriteFolderFixture.h"

#include "common/ConversionError.h"
#include "script/Token.h"
#include "sprtool/batch/ScriptImports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace sprtool_build_test;
using testing_support::RunResult;
using testing_support::TempDir;

// Each case builds a good from gg09.txt with frame 9/gg09a.0.tif and then touches inc.txt.
// `--dry-run` then tells whether gg09 counts as out of date.
TEST(ScriptImports, FollowFramesmithsLexicalRules)
{
    struct Case {
        const char* what;
        std::string script;
        std::string reason; // "" when the sprite is up to date
    };
    const std::string newer = "imported script 'inc.txt' changed";
    // A backslash in a path is an escape, so `in\c.txt` names inc.txt. In the chain case the inner
    // import opens old.txt, and its first token WORD becomes the outer import's path, so inc.txt
    // is never read.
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
        // old.txt holds only unquoted words, so an import chained through it gets no quoted path.
        dir.WriteFile("old.txt", "WORD another");
        dir.WriteFile("inc.txt", "");
        // The scripts are no sprites: a stand-in converts them, so that the
        // build records what it read.
        RunBuildWithStandIn(dir.Path(), {"--quiet"},
                            "echo built > gg09.spr; echo 'Conversion completed successfully.'\n");
        // Making inc.txt newer than the build is the only change between the two runs.
        Touch(dir / "inc.txt");

        RunResult result = RunBuild(dir.Path(), {"--dry-run"});
        EXPECT_EQ(result.exitCode, 0) << c.what;
        // Up-to-date cases expect only the summary. Otherwise one "would convert" line with the
        // reason comes first, e.g. "imported script 'absent.txt' is missing".
        const std::string expected = c.reason.empty() ? "sprtool build: 0 to convert, 1 up to date (dry run)\n"
                                                      : "would convert good 9 (gg09.txt): " + c.reason +
                                                            "\nsprtool build: 1 to convert, 0 up to date (dry run)\n";
        EXPECT_EQ(result.out, expected) << c.what;
    }
}

// The build runs from the folder `elsewhere` with dir as its argument. The test expects
// sub/anim.txt to be found relative to dir, not to the working folder.
TEST(ScriptImports, PathsAreReadFromTheBuiltFolder)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    dir.WriteFile("sub/anim.txt", "");
    dir.WriteFile("gg09.txt", GoodScript(1) + "import \"sub/anim.txt\"\n");
    fs::create_directory(dir / "elsewhere");
    // ASSERT stops here if the first build fails, since the dry run would then mean nothing.
    ASSERT_EQ(RunBuild(dir / "elsewhere", {dir.Path().string(), "--quiet"}).exitCode, 0);
    Touch(dir / "sub/anim.txt");

    RunResult result = RunBuild(dir / "elsewhere", {"--dry-run", dir.Path().string()});
    // Five sprites are in the folder, and only gg09 imports the touched file.
    EXPECT_EQ(result.out,
              "would convert good 9 (gg09.txt): imported script 'sub/anim.txt' changed\n"
              "sprtool build: 1 to convert, 4 up to date (dry run)\n");
}

// "file line:column type text" of one token.
std::string Seen(const std::string& file, int32_t line, int32_t column, int32_t type, const std::string& text)
{
    return file + " " + std::to_string(line) + ":" + std::to_string(column) + " " + std::to_string(type) + " " + text +
           "\n";
}

// Every token framesmith's tokenizer hands out for main.txt in `dir`, then
// "[stopped]" when it stops the conversion.
std::string TokenizerSees(const TempDir& dir)
{
    // Runs in a child process, so the chdir and whatever the tokenizer prints stay out of the test
    // process; only the child's stdout is returned. Exit status 126 marks a failed chdir.
    return testing_support::RunInChild([&] {
               if (chdir(dir.Path().c_str()) != 0)
                   _exit(126);
               std::string seen;
               try {
                   Token token("main.txt");
                   for (;; token.Next()) {
                       const std::string prefix = token.ErrorPrefix();
                       // ErrorPrefix starts with the file name followed by " line ", so cutting
                       // there gives the file the token came from. That file changes while an
                       // import is being read.
                       const std::string file = prefix.substr(0, prefix.find(" line "));
                       seen += Seen(file, token.TokenLine(), token.TokenColumn(), token.Type(), token.TokenText());
                       if (token.Type() == kw::TOKEN_EOF)
                           break;
                   }
               } catch (const ConversionError&) {
                   // The tokenizer stops a conversion by throwing ConversionError; the tokens
                   // listed so far are kept.
                   seen += "[stopped]";
               }
               // After whatever the tokenizer printed itself.
               std::fflush(stdout);
               // The form feed separates the tokenizer's own output from the token list.
               std::printf("\f%s", seen.c_str());
           })
        .out;
}

// The same from sprtool's scanner, with the tokenizer's text for each token.
std::string ScannerSees(const TempDir& dir)
{
    // The scanner gets the folder and the file name separately, so no chdir is needed.
    ScriptImportScanner scanner(dir.Path(), "main.txt");
    std::string seen;
    for (;;) {
        const int32_t type = scanner.Next();
        // A stop shows as TOKEN_EOF with Stopped() set. Unlike a real end, it adds no end-of-file
        // line.
        if (type == kw::TOKEN_EOF && scanner.Stopped())
            return seen + "[stopped]";
        const ScriptLexer& token = scanner.Current();
        std::string text;
        // Each token is rewritten in the tokenizer's form. Quoted strings get both quotes back, an
        // unclosed one only its opening quote, numbers keep their original word and keywords
        // become their name.
        switch (type) {
        case kw::TOKEN_STRING:
            text = token.String();
            break;
        case kw::TOKEN_QUOTED_STRING:
            text = "\"" + std::string(token.String()) + "\"";
            break;
        case kw::TOKEN_MISSING_QUOTE:
            text = "\"" + std::string(token.String());
            break;
        case kw::TOKEN_NUMBER:
            text = token.Word();
            break;
        case kw::TOKEN_EOF:
            text = "end of file";
            break;
        default:
            text = KeywordName(type);
        }
        seen += Seen(scanner.CurrentFile(), token.Line(), token.Column(), type, text);
        if (type == kw::TOKEN_EOF)
            return seen;
    }
}

TEST(ScriptImports, ScannerSeesWhatTheTokenizerSees)
{
    struct Case {
        const char* what;
        std::string script;
        bool stops;
    };
    // crlf.txt mixes CRLF and lone CR line ends with blank lines and a tab, so line and column
    // counts are compared. nested.txt imports again, which stops the conversion, just as a missing
    // file or an empty name does.
    const Case cases[] = {
        {"an import between lines of each ending", "0 GOOD_SPRITE\r\n{ import \"crlf.txt\"\rx\n}", false},
        {"imports one after another, glued to their neighbours", "A{import\"a.txt\"}import \"crlf.txt\"B", false},
        {"a word after import goes with the character after it", "0 import X;Y Z", false},
        {"a chain of imports takes tokens of the imported file", "import import \"a.txt\" \"crlf.txt\" C", false},
        {"import in comments and strings", "# import \"a.txt\"\n\"import \\\"a.txt\\\"\" Q", false},
        {"0xFF ends an imported file only", "import \"ff.txt\" AFTER", false},
        {"0xFF in an unclosed name is stepped over", "import \"a.t\xff X Y", false},
        {"import at the end", "0 import", false},
        {"a nested import", "S import \"nested.txt\" T", true},
        {"a missing file", "S import \"absent.txt\" T", true},
        {"an empty name", "S import \"\" T", true},
    };
    TempDir dir;
    // Both sides read these same files, written once for all cases; only main.txt changes per
    // case.
    dir.WriteFile("a.txt", "IN_A 1.5 \"q\"");
    dir.WriteFile("crlf.txt", "\r\n  P\r\n\r\n\tQ { 2 }\r\n");
    dir.WriteFile("ff.txt", "F1\n F2 \xff F3");
    dir.WriteFile("nested.txt", "N1 import \"a.txt\" N2");
    for (const Case& c : cases) {
        dir.WriteFile("main.txt", c.script);
        const std::string tokenizer = TokenizerSees(dir);
        const std::string scanner = ScannerSees(dir);
        // Whatever the tokenizer printed comes before the form feed.
        EXPECT_EQ(tokenizer.substr(tokenizer.find('\f') + 1), scanner) << c.what;
        // The expected stop is also checked, so two listings that match but both stop wrongly
        // still fail.
        EXPECT_EQ(scanner.ends_with("[stopped]"), c.stops) << c.what;
    }
}

} // namespace
