/*
 * Tests Token, the file-based reader, by writing scripts into a temporary directory and reading
 * them back. Token reads its first token in the constructor, so Drain describes the current token
 * before any Next. Cases that print errors or depend on the working directory run in a child
 * process through RunIn, and the captured standard output holds their ERR lines. Besides scanning,
 * the tests cover line and column counting, the Expect and Get helpers with their messages, the
 * first-error record, import of another file, how failed imports stop or are skipped, and long
 * paths.
 */
#include "script/Token.h"

#include "script/ScriptErrorRecord.h"
#include "support/RunProgram.h"
#include "support/StoppedConversions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::RunInChild;
using testing_support::RunResult;
using testing_support::TempDir;

std::string Describe(Token& token)
{
    switch (token.Type()) {
    case kw::TOKEN_STRING:
    case kw::TOKEN_QUOTED_STRING: {
        // The size kStringSize + 1 leaves room for the terminator after a full-length string, so
        // the longest string is shown whole.
        std::vector<char> text(Token::kStringSize + 1);
        token.GetString(text.data(), text.size());
        return (token.Type() == kw::TOKEN_STRING ? "word(" : "str(") + std::string(text.data()) + ")";
    }
    case kw::TOKEN_MISSING_QUOTE:
        return "MISSING";
    case kw::TOKEN_NUMBER: {
        double value = 0;
        // Numbers are shown through GetDouble, so 4.50 prints as 4.5; the raw text is not compared
        // here.
        token.GetDouble(&value);
        std::ostringstream text;
        text << "num(" << value << ")";
        return text.str();
    }
    case kw::TOKEN_EOF:
        return "EOF";
    case kw::OPEN_BRACE:
        return "{";
    case kw::CLOSE_BRACE:
        return "}";
    default:
        return "kw(" + std::to_string(token.Type()) + ")";
    }
}

// Every token up to the end, then one more Next to show the end stays the end.
std::vector<std::string> Drain(Token& token)
{
    // The constructor has already read the first token, so that token is described before the
    // first Next.
    std::vector<std::string> tokens{Describe(token)};
    while (token.Type() != kw::TOKEN_EOF && tokens.size() < 100) {
        token.Next();
        tokens.push_back(Describe(token));
    }
    token.Next();
    tokens.push_back(Describe(token));
    return tokens;
}

std::string Joined(const std::vector<std::string>& tokens)
{
    std::string text;
    for (const std::string& t : tokens) {
        // Every token is followed by a space, the last one included, which is why expected strings
        // end in "EOF ".
        text += t + " ";
    }
    return text;
}

// Runs body in a child whose working directory is dir, so relative script and
// import names and the messages that quote them are as a user would see them.
RunResult RunIn(const TempDir& dir, const std::function<void()>& body)
{
    // The chdir happens only inside the child, so the test process and later cases keep their own
    // working directory.
    return RunInChild([&] {
        if (chdir(dir.Path().c_str()) != 0) {
            // Exit code 126 marks a failed chdir; every caller expects 0, so the failure shows up
            // as a mismatch.
            _exit(126);
        }
        body();
    });
}

struct ScanCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

TEST(Token, ScansTokenSequences)
{
    // The minus in "a-b" ends the word a and begins the word -b. CONST_DO_NOT_USE_LAST is read as
    // a keyword, while the TOKEN_* names stay plain words even though the table holds them.
    const ScanCase cases[] = {
        {"empty file", "", {"EOF", "EOF"}},
        {"only blanks and a comment", " \t\r\n# note", {"EOF", "EOF"}},
        {"keyword glued to brace", "UNIT_SPRITE{}", {"kw(319)", "{", "}", "EOF", "EOF"}},
        {"word ends before a comment", "abc#x y\nq", {"word(abc)", "word(q)", "EOF", "EOF"}},
        {"minus starts a new word", "a-b", {"word(a)", "word(-b)", "EOF", "EOF"}},
        {"any character starts a word", "(x) ;", {"word((x)", "word())", "word(;)", "EOF", "EOF"}},
        {"numbers", "12 -3 +4.50 0.25", {"num(12)", "num(-3)", "num(4.5)", "num(0.25)", "EOF", "EOF"}},
        {"almost numbers are words",
         "12abc 1. .5 1e5 0x10 1.2.3 - 5",
         {"word(12abc)", "word(1.)", "word(.5)", "word(1e5)", "word(0x10)", "word(1.2.3)", "word(-)", "num(5)", "EOF",
          "EOF"}},
        {"keywords are exact and case sensitive",
         "ATTACK NULL unit_sprite UNIT_SPRITE_MOVE CONST_DO_NOT_USE_LAST",
         {"kw(40)", "kw(33)", "word(unit_sprite)", "kw(328)", "kw(452)", "EOF", "EOF"}},
        {"token type names are never keywords",
         "TOKEN_STRING TOKEN_EOF TOKEN_MAX_DO_NOT_USE",
         {"word(TOKEN_STRING)", "word(TOKEN_EOF)", "word(TOKEN_MAX_DO_NOT_USE)", "EOF", "EOF"}},
        {"quoted strings keep what they hold",
         "\"a b # { }\" \"\"x",
         {"str(a b # { })", "str()", "word(x)", "EOF", "EOF"}},
        {"escapes", R"("\n\r\t\"\\\q")", {"str(\n\r\b\"\\q)", "EOF", "EOF"}},
        {"line break inside a string is a space", "\"a\r\nb\"", {"str(a  b)", "EOF", "EOF"}},
        {"escaped line break is kept", "\"a\\\nb\"", {"str(a\nb)", "EOF", "EOF"}},
        {"end inside a string", "x \"abc", {"word(x)", "MISSING", "EOF", "EOF"}},
        {"byte 0xFF ends the input", "A \xff B C", {"word(A)", "EOF", "EOF"}},
        {"byte 0xFF ends a string", "\"ab\xff\" B", {"MISSING", "EOF", "EOF"}},
    };
    // One directory and one file name are reused; each case writes s.txt again and opens a fresh
    // Token on it.
    TempDir dir;
    for (const ScanCase& c : cases) {
        dir.WriteFile("s.txt", c.input);
        Token token((dir / "s.txt").c_str());
        EXPECT_EQ(Joined(Drain(token)), Joined(c.tokens)) << c.name;
    }
}

TEST(Token, ExtraKeywordsComeAfterTheFixedTable)
{
    static const KeywordEntry extra[] = {{kFirstExtraKeyword, "MY_WORD"}, {kFirstExtraKeyword + 1, "ATTACK"}};
    TempDir dir;
    dir.WriteFile("s.txt", "MY_WORD ATTACK my_word");
    // The count 2 says how many rows of extra to use. MY_WORD gets the first extra id, and ATTACK
    // keeps the fixed id 40.
    Token token((dir / "s.txt").c_str(), 2, extra);
    EXPECT_EQ(Joined(Drain(token)), "kw(454) kw(40) word(my_word) EOF EOF ");
}

TEST(Token, OverlongWordIsCutButConsumedWhole)
{
    const std::string longWord(300, 'a');
    TempDir dir;
    dir.WriteFile("s.txt", longWord + " B");
    Token token((dir / "s.txt").c_str());
    // Only 259 of the 300 characters are kept, but the rest up to the blank is still skipped, so B
    // follows as its own word.
    EXPECT_EQ(Joined(Drain(token)), "word(" + longWord.substr(0, 259) + ") word(B) EOF EOF ");
}

TEST(Token, FullStringBufferEndsTheString)
{
    const std::string full(Token::kStringSize, 'x');
    TempDir dir;
    dir.WriteFile("s.txt", "\"" + full + "yz\" Q");
    Token token((dir / "s.txt").c_str());
    // The rest is scanned afresh, so the closing quote opens a string that never ends.
    EXPECT_EQ(Joined(Drain(token)), "str(" + full + ") word(yz) MISSING EOF EOF ");
}

TEST(Token, GetStringCutsToTheDestination)
{
    TempDir dir;
    dir.WriteFile("s.txt", "\"abcdef\"");
    Token token((dir / "s.txt").c_str());
    char small[4] = {'#', '#', '#', '#'};
    // With a 4-byte destination, three characters and a terminator are written over the # fill.
    token.GetString(small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

struct LineCase {
    const char* name;
    std::string input;
    int nexts; // Next calls after the constructor's first token
    int line;
    int column;
};

TEST(Token, CountsLinesAndColumnsAsAnEditorDoes)
{
    // A tab counts as one column, so the { after two blanks and a tab is at column 4. A string is
    // placed where its opening quote stands, even when it runs on into the next line.
    const LineCase cases[] = {
        {"first token", "A\nB", 0, 1, 1},
        {"third line, LF", "A\nB\nC", 2, 3, 1},
        {"third line, CR LF", "A\r\nB\r\nC", 2, 3, 1},
        {"third line, lone CR", "A\rB\rC", 2, 3, 1},
        {"empty CR LF lines", "A\r\n\r\n\r\nB", 1, 4, 1},
        {"CR LF split by nothing else", "A\n\rB", 1, 3, 1},
        {"a comment ends at a lone CR", "# c\rd\nX", 0, 2, 1},
        {"column after blanks and a tab", "A\n  \t{ X", 1, 2, 4},
        {"column after a brace", "{X", 1, 1, 2},
        {"line break in a string", "\"a\nb\" X", 1, 2, 4},
        {"escaped line break", "\"a\\\nb\" X", 1, 2, 4},
        {"string begins where it starts", "A\n \"a\r\nb\"", 1, 2, 2},
        {"end of file", "A\n\n", 1, 3, 1},
    };
    TempDir dir;
    for (const LineCase& c : cases) {
        dir.WriteFile("s.txt", c.input);
        Token token((dir / "s.txt").c_str());
        for (int i = 0; i < c.nexts; ++i) {
            token.Next();
        }
        // The prefix is the path as given, then " line ", the token's line and a colon. The column
        // is checked separately through TokenColumn.
        EXPECT_EQ(std::string(token.ErrorPrefix()), (dir / "s.txt").string() + " line " + std::to_string(c.line) + ":")
            << c.name;
        EXPECT_EQ(token.TokenColumn(), c.column) << c.name;
    }
}

struct ExpectCase {
    const char* name;
    std::string input;
    std::function<std::string(Token&)> run;
    std::string output;
};

// Prints the returned flag and the value, so -7 in the output shows that the value was left
// untouched on failure.
std::string Result(int ok, double value)
{
    std::ostringstream text;
    text << ok << " " << value;
    return text.str();
}

TEST(Token, ExpectationsReportWhatIsMissing)
{
    // Each helper returns a runner bound to one keyword. The value starts at -7 so that the output
    // shows whether it was written.
    auto expectInt = [](int32_t keyword) {
        return [keyword](Token& t) {
            int32_t value = -7;
            const int ok = t.ExpectKeywordInt(keyword, &value);
            return Result(ok, value);
        };
    };
    auto expectDouble = [](int32_t keyword) {
        return [keyword](Token& t) {
            double value = -7;
            const int ok = t.ExpectKeywordDouble(keyword, &value);
            return Result(ok, value);
        };
    };
    static const KeywordEntry extra[] = {{kFirstExtraKeyword, "MY_WORD"}};
    const ExpectCase cases[] = {
        {"keyword and number", "0 UNIT_SPRITE_MOVE 1", expectInt(kw::UNIT_SPRITE_MOVE), "1 1"},
        {"other keyword", "0 UNIT_SPRITE_ATTACK 1", expectInt(kw::UNIT_SPRITE_MOVE),
         "ERR: s.txt line 1:Expected keword UNIT_SPRITE_MOVE not found\n0 -7"},
        {"no number", "0\nSPRITE_WIDTH\nwide", expectInt(kw::SPRITE_WIDTH),
         "ERR: s.txt line 3:Expected number not found\n0 -7"},
        {"truncated toward zero", "0 SPRITE_WIDTH -2.9", expectInt(kw::SPRITE_WIDTH), "1 -2"},
        {"double", "0 ANIM_DELAY 2.5", expectDouble(kw::ANIM_DELAY), "1 2.5"},
        {"double, other keyword", "0 ANIM_TYPE 2.5", expectDouble(kw::ANIM_DELAY),
         "ERR: s.txt line 1:Expected keword ANIM_DELAY not found\n0 -7"},
        {"extra keyword name", "0 x",
         [](Token& t) {
             double value = -7;
             return Result(t.ExpectKeywordDouble(kFirstExtraKeyword, &value), value);
         },
         "ERR: s.txt line 1:Expected keword MY_WORD not found\n0 -7"},
        {"open brace", "0 {",
         [](Token& t) {
             return std::to_string(t.ExpectOpenBrace());
         },
         "1"},
        {"no open brace", "0 }",
         [](Token& t) {
             return std::to_string(t.ExpectOpenBrace());
         },
         "ERR: s.txt line 1:Expected open brace missing\n0"},
        {"close brace", "0 }",
         [](Token& t) {
             return std::to_string(t.ExpectCloseBrace());
         },
         "1"},
        {"no close brace", "0\n\n{",
         [](Token& t) {
             return std::to_string(t.ExpectCloseBrace());
         },
         "ERR: s.txt line 3:Expected close brace missing\n0"},
        {"current close brace", "}",
         [](Token& t) {
             return std::to_string(t.IsCloseBrace());
         },
         "1"},
        {"current not close brace", "} x",
         [](Token& t) {
             t.Next();
             return std::to_string(t.IsCloseBrace());
         },
         "ERR: s.txt line 1:Expected close brace missing\n0"},
        {"string of a number", "12",
         [](Token& t) {
             char text[8] = "junk";
             t.GetString(text, sizeof text);
             return "[" + std::string(text) + "]";
         },
         "ERR: s.txt line 1:current type is not string\n[]"},
        {"int of a word", "w",
         [](Token& t) {
             int32_t value = 0;
             t.GetInt(&value);
             return std::to_string(value);
         },
         "ERR: s.txt line 1:Token is not number\n0"},
    };
    TempDir dir;
    for (const ExpectCase& c : cases) {
        dir.WriteFile("s.txt", c.input);
        RunResult result = RunIn(dir, [&] {
            // The file name is relative, so messages quote s.txt as written. The single extra row
            // lets MY_WORD appear by name in a message.
            Token token("s.txt", 1, extra);
            const std::string shown = c.run(token);
            std::printf("%s", shown.c_str());
        });
        EXPECT_EQ(result.out, c.output) << c.name;
        // Exit code 0 shows that these mismatches are reported and reading goes on; nothing here
        // stops the program.
        EXPECT_EQ(result.exitCode, 0) << c.name;
    }
}

TEST(Token, GetIntTruncatesAndSaturates)
{
    TempDir dir;
    // 3000000000 is beyond INT32_MAX and comes back as INT32_MAX, while -2147483648 fits and is
    // kept as is.
    dir.WriteFile("s.txt", "2.9 -2.9 2147483647 -2147483648 3000000000 -3000000000");
    Token token((dir / "s.txt").c_str());
    std::vector<int32_t> values;
    // The loop ends at the first token that is not a number, which here is the end of file.
    for (; token.Type() == kw::TOKEN_NUMBER; token.Next()) {
        int32_t value = 0;
        token.GetInt(&value);
        values.push_back(value);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{2, -2, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}));
}

TEST(Token, GetPointReadsUpToTwoNumbers)
{
    struct Case {
        std::string input;
        int32_t x, y;
        const char* after;
    };
    // GetPoint leaves the last token it read as the current one, whether that is the second number
    // or the }, so one Next reaches what follows. A } in place of a number leaves -1 in that
    // coordinate, and -1.5 truncates to -1.
    const Case cases[] = {
        {"0 3 4 z", 3, 4, "word(z)"},
        {"0 3 } z", 3, -1, "word(z)"},
        {"0 } z", -1, -1, "word(z)"},
        {"0 -1.5 7.9", -1, 7, "EOF"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.WriteFile("s.txt", c.input);
        Token token((dir / "s.txt").c_str());
        const POINT point = token.GetPoint();
        EXPECT_EQ(point.x, c.x) << c.input;
        EXPECT_EQ(point.y, c.y) << c.input;
        token.Next();
        EXPECT_EQ(Describe(token), c.after) << c.input;
    }
}

TEST(Token, ImportReadsTheNamedFileInPlace)
{
    TempDir dir;
    dir.WriteFile("inc.txt", "A B");
    // The path is taken relative to the working directory, not to the script.
    std::filesystem::create_directory(dir / "sub");
    // The imported file's tokens take the place of the import and its name. C, glued to the
    // closing quote, still follows B.
    dir.WriteFile("sub/main.txt", "0 import \"inc.txt\"C");
    RunResult result = RunIn(dir, [] {
        Token token("sub/main.txt");
        std::printf("%s", Joined(Drain(token)).c_str());
    });
    EXPECT_EQ(result.out, "num(0) word(A) word(B) word(C) EOF EOF ");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Token, ImportedFileHasItsOwnNameAndLineCount)
{
    // Each line ending in each file, so that a count carried across the import shows.
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        TempDir dir;
        dir.WriteFile("inc.txt", "A" + eol + eol + "B" + eol);
        dir.WriteFile("main.txt", "0" + eol + "import \"inc.txt\"" + eol + "C" + eol + eol + "D");
        // Each ExpectOpenBrace advances one token and reports the line of the token it found
        // instead.
        RunResult result = RunIn(dir, [] {
            Token token("main.txt");
            token.ExpectOpenBrace(); // A
            token.ExpectOpenBrace(); // B
            token.ExpectOpenBrace(); // C, back in the main file
            token.ExpectOpenBrace(); // D
        });
        EXPECT_EQ(result.out,
                  "ERR: inc.txt line 1:Expected open brace missing\n"
                  "ERR: inc.txt line 3:Expected open brace missing\n"
                  "ERR: main.txt line 3:Expected open brace missing\n"
                  "ERR: main.txt line 5:Expected open brace missing\n")
            << testing::PrintToString(eol);
    }
}

// The first error on the thread is kept with its spot and its tokens, until cleared.
TEST(Token, FirstErrorIsRecorded)
{
    TempDir dir;
    dir.WriteFile("inc.txt", "\n  SPRITE_WIDTH \"w\"");
    dir.WriteFile("main.txt", "0 import \"inc.txt\"\r\n\tSPRITE_HEIGHT\r\n}");
    RunResult result = RunIn(dir, [] {
        ClearFirstScriptError();
        Token token("main.txt");
        int32_t value = 0;
        token.ExpectKeywordInt(kw::SPRITE_WIDTH, &value); // number missing: "w"
        token.ExpectOpenBrace();                          // SPRITE_HEIGHT
        const ScriptErrorRecord* first = FirstScriptError();
        // When there is no record, nothing is printed and the find checks below fail.
        if (first == nullptr)
            return;
        std::printf("[%s %d %d %s %s %s]", first->file.c_str(), first->line, first->column, first->expected.c_str(),
                    first->found.c_str(), first->message.c_str());
        ClearFirstScriptError();
        token.ExpectKeywordInt(kw::SPRITE_WIDTH, &value); // }
        token.ExpectCloseBrace();                         // end of file
        first = FirstScriptError();
        if (first != nullptr)
            std::printf("[%s %d %d %s %s]", first->file.c_str(), first->line, first->column, first->expected.c_str(),
                        first->found.c_str());
    });
    const std::string out = result.out;
    EXPECT_NE(out.find("[inc.txt 2 16 number \"w\" Expected number not found]"), std::string::npos) << out;
    EXPECT_NE(out.find("[main.txt 3 1 SPRITE_WIDTH }]"), std::string::npos) << out;
}

TEST(Token, ImportFailures)
{
    struct Case {
        const char* name;
        std::string main;
        std::string out;
        int exitCode;
    };
    // In the nested case, the import inside inc.txt stops the reading, and so does a file that
    // cannot be opened. An import whose name is not a closed quoted string is dropped together
    // with that name, and reading goes on.
    const Case cases[] = {
        {"nested import", "0 import \"inc.txt\" X",
         "ERR: TokenNested import is not supported. The import on inc.txt line 1 is inside an imported file.\n\n"
         "[stopped]",
         0},
        {"missing file", "0 import \"nope.txt\" X", "Could not open 'nope.txt'\n[stopped]", 0},
        // The word and the character after it are dropped.
        {"no quoted name", "0 import X;Y Z", "num(0) word(Y) word(Z) EOF EOF ", 0},
        {"no closing quote", "0 import \"inc.txt", "num(0) EOF EOF ", 0},
        {"import at the end", "0 import", "num(0) EOF EOF ", 0},
    };
    TempDir dir;
    dir.WriteFile("inc.txt", "A import \"other.txt\" B");
    dir.WriteFile("other.txt", "O");
    for (const Case& c : cases) {
        dir.WriteFile("main.txt", c.main);
        RunResult result = RunIn(dir, [] {
            // A stop arrives as ConversionError. Catching it keeps the child's exit code at 0, so
            // only the printed output tells the cases apart.
            try {
                Token token("main.txt");
                std::printf("%s", Joined(Drain(token)).c_str());
            } catch (const ConversionError&) {
                std::printf("[stopped]");
            }
        });
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    }
}

std::size_t OpenFileCount()
{
    // Counts the entries of /proc/self/fd, the descriptors this process holds. The iterator's own
    // descriptor is counted in every call alike.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// A stop in the constructor's first read or in a later one leaves no file open.
TEST(Token, StopsCloseEveryFileTheyOpened)
{
    TempDir dir;
    const std::string inc = (dir / "inc.txt").string();
    const std::string other = (dir / "other.txt").string();
    dir.WriteFile("inc.txt", "import \"" + other + "\"");
    dir.WriteFile("other.txt", "O");
    // first.txt stops during the constructor's first read, and later.txt on the Next after 0; both
    // stop at the import nested in inc.txt. missing.txt stops on a file that does not exist.
    dir.WriteFile("first.txt", "import \"" + inc + "\"");
    dir.WriteFile("later.txt", "0 import \"" + inc + "\"");
    dir.WriteFile("missing.txt", "0 import \"" + (dir / "nope.txt").string() + "\"");
    for (const char* name : {"first.txt", "later.txt", "missing.txt"}) {
        const std::size_t before = OpenFileCount();
        // A stop thrown from the constructor runs no Token destructor, so whatever files it opened
        // must already be closed by the time it leaves.
        const testing_support::Stop stop = testing_support::CatchStop([&] {
            Token token((dir / name).c_str());
            token.Next();
        });
        EXPECT_TRUE(stop.thrown) << name;
        EXPECT_EQ(OpenFileCount(), before) << name;
    }
}

TEST(Token, LongRunOfImportWordsDoesNotExhaustTheStack)
{
    std::string script = "0 ";
    // 200000 import words in a row, which must be read without running out of stack.
    for (int i = 0; i < 200000; ++i) {
        script += "import ";
    }
    TempDir dir;
    dir.WriteFile("s.txt", script + "X Y");
    Token token((dir / "s.txt").c_str());
    // Each import takes the following token as its file name and drops it.
    EXPECT_EQ(Joined(Drain(token)), "num(0) EOF EOF ");
}

TEST(Token, LongNamesStayInsideTheirBuffers)
{
    TempDir dir;
    // A directory chain makes the path longer than the name buffers.
    std::string relative;
    for (int i = 0; i < 6; ++i) {
        // Each level is 60 d's, a digit and a slash, so the relative part alone is 6 × 62 = 372
        // characters.
        relative += std::string(60, 'd') + std::to_string(i) + "/";
    }
    std::filesystem::create_directories(dir / relative);
    const std::string inc = (dir / relative).string() + "inc.txt";
    ASSERT_GT(inc.size(), 300u);
    // Enough lines that name and line number together overflow the prefix.
    dir.WriteFile(relative + "inc.txt", std::string(12344, '\n') + "A");
    dir.WriteFile(relative + "main.txt", "import \"" + inc + "\" B");

    Token token(((dir / relative).string() + "main.txt").c_str());
    // The imported file is opened by its full path.
    EXPECT_EQ(Describe(token), "word(A)");
    const std::string prefix = token.ErrorPrefix();
    // The prefix fills its buffer exactly: kErrorPrefixSize - 1 characters plus the terminator.
    EXPECT_EQ(prefix.size(), Token::kErrorPrefixSize - 1);
    // The name is first cut to kNameSize - 1 characters, and then the whole prefix is cut to its
    // own buffer.
    EXPECT_EQ(prefix, (inc.substr(0, Token::kNameSize - 1) + " line 12345:").substr(0, Token::kErrorPrefixSize - 1));
    token.Next();
    // Once the imported file ends, reading resumes in main.txt with B.
    EXPECT_EQ(Describe(token), "word(B)");
}

} // namespace
