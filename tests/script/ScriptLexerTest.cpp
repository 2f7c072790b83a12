/*
 * Drives ScriptLexer over in-memory strings and compares each token with an expected list. Each
 * token is written as its line, column, kind and text. Describe formats the current token after a
 * Next. Lex collects tokens until TOKEN_EOF and then calls Next once more, so every expected list
 * ends with two EOF entries, showing that the end is sticky. The cases pin line counting for LF,
 * CR LF and a lone CR, as well as comments, escapes, which texts count as numbers, the 0xFF end
 * byte, length cuts, DropNextCharacter and extra keywords.
 */
#include "script/ScriptLexer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// "line:column kind(text)" for the current token.
std::string Describe(const ScriptLexer& lexer)
{
    // Line and Column are those of the token's first character. For example, an X that follows two
    // CR LF lines, a blank and a tab is at 3:3.
    std::ostringstream text;
    text << lexer.Line() << ":" << lexer.Column() << " ";
    switch (lexer.Type()) {
    case kw::TOKEN_STRING:
        text << "word(" << lexer.String() << ")";
        break;
    case kw::TOKEN_QUOTED_STRING:
        text << "str(" << lexer.String() << ")";
        break;
    case kw::TOKEN_MISSING_QUOTE:
        text << "missing(" << lexer.String() << ")";
        break;
    case kw::TOKEN_NUMBER:
        // Word gives the raw text and Number the parsed value, so "+4.50" shows as num(+4.50=4.5).
        text << "num(" << lexer.Word() << "=" << lexer.Number() << ")";
        break;
    case kw::TOKEN_EOF:
        text << "EOF";
        break;
    case kw::OPEN_BRACE:
        text << "{";
        break;
    case kw::CLOSE_BRACE:
        text << "}";
        break;
    default:
        // Every keyword id lands here with its number, as in kw(319 UNIT_SPRITE).
        text << "kw(" << lexer.Type() << " " << lexer.Word() << ")";
    }
    return text.str();
}

// Every token through the end, and one Next more to show the end stays.
std::vector<std::string> Lex(const std::string& input)
{
    ScriptLexer lexer(input);
    std::vector<std::string> tokens;
    do {
        lexer.Next();
        tokens.push_back(Describe(lexer));
    } while (lexer.Type() != kw::TOKEN_EOF && tokens.size() < 100);
    lexer.Next();
    tokens.push_back(Describe(lexer));
    return tokens;
}

struct LexCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

TEST(ScriptLexer, TokensWithTheirLinesAndColumns)
{
    const LexCase cases[] = {
        {"empty", "", {"1:1 EOF", "1:1 EOF"}},
        {"LF, CR LF and lone CR are one break each",
         "A\nB\r\nC\rD",
         {"1:1 word(A)", "2:1 word(B)", "3:1 word(C)", "4:1 word(D)", "4:2 EOF", "4:2 EOF"}},
        {"LF then CR is two breaks", "A\n\rB", {"1:1 word(A)", "3:1 word(B)", "3:2 EOF", "3:2 EOF"}},
        {"blank CR LF lines and a tab", "\r\n\r\n \tX", {"3:3 word(X)", "3:4 EOF", "3:4 EOF"}},
        {"end of input after line breaks", "A\r\n\r\n", {"1:1 word(A)", "3:1 EOF", "3:1 EOF"}},
        {"braces and keywords glued",
         "UNIT_SPRITE{import}",
         {"1:1 kw(319 UNIT_SPRITE)", "1:12 {", "1:13 kw(8 import)", "1:19 }", "1:20 EOF", "1:20 EOF"}},
        {"a comment ends at LF, CR LF or a lone CR",
         "A # x\r y#v\r\nB#z\nC",
         {"1:1 word(A)", "2:2 word(y)", "3:1 word(B)", "4:1 word(C)", "4:2 EOF", "4:2 EOF"}},
        {"a comment may end the input", "# only", {"1:7 EOF", "1:7 EOF"}},
        {"escapes", R"("\n\r\t\"\\\q" X)", {"1:1 str(\n\r\b\"\\q)", "1:16 word(X)", "1:17 EOF", "1:17 EOF"}},
        {"line breaks in a string are spaces and count",
         "\"a\r\nb\rc\" X",
         {"1:1 str(a  b c)", "3:4 word(X)", "3:5 EOF", "3:5 EOF"}},
        {"an escaped line break is kept", "\"a\\\nb\" X", {"1:1 str(a\nb)", "2:4 word(X)", "2:5 EOF", "2:5 EOF"}},
        {"unterminated string", "x \"ab\ncd", {"1:1 word(x)", "1:3 missing(ab cd)", "2:3 EOF", "2:3 EOF"}},
        {"escape at the end of input", "\"ab\\", {"1:1 missing(ab)", "1:5 EOF", "1:5 EOF"}},
        {"0xFF ends the input where it stands", "A \xff B", {"1:1 word(A)", "1:3 EOF", "1:3 EOF"}},
        {"0xFF ends a string", "\"a\xff\" B", {"1:1 missing(a)", "1:3 EOF", "1:3 EOF"}},
        {"numbers",
         "12 -3 +4.50 007",
         {"1:1 num(12=12)", "1:4 num(-3=-3)", "1:7 num(+4.50=4.5)", "1:13 num(007=7)", "1:16 EOF", "1:16 EOF"}},
        {"almost numbers are words",
         "1. .5 1e5 1.2.3 - 12abc",
         {"1:1 word(1.)", "1:4 word(.5)", "1:7 word(1e5)", "1:11 word(1.2.3)", "1:17 word(-)", "1:19 word(12abc)",
          "1:24 EOF", "1:24 EOF"}},
        {"any other character starts a word of its own",
         "(x);",
         {"1:1 word((x)", "1:3 word())", "1:4 word(;)", "1:5 EOF", "1:5 EOF"}},
    };
    for (const LexCase& c : cases) {
        // Lex builds a fresh lexer for each case, so no state carries over from one case to the
        // next.
        EXPECT_EQ(Lex(c.input), c.tokens) << c.name;
    }
}

TEST(ScriptLexer, LongTokensAreCut)
{
    // The 300 digits exceed kWordLength. The word keeps only the first kWordLength digits, but the
    // rest are still consumed, so B starts at column 302: 300 digits, a space, then B.
    const std::string longNumber = std::string(300, '7') + " B";
    ScriptLexer words(longNumber);
    EXPECT_EQ(words.Next(), kw::TOKEN_NUMBER);
    EXPECT_EQ(words.Word(), std::string(ScriptLexer::kWordLength, '7'));
    EXPECT_EQ(words.Next(), kw::TOKEN_STRING);
    EXPECT_EQ(words.String(), "B");
    EXPECT_EQ(words.Column(), 302);

    // A full string ends there; its closing quote then opens a string that never ends.
    const std::string full(ScriptLexer::kStringLength, 'x');
    const std::string overfull = "\"" + full + "yz\"";
    ScriptLexer strings(overfull);
    EXPECT_EQ(strings.Next(), kw::TOKEN_QUOTED_STRING);
    EXPECT_EQ(strings.String(), full);
    // yz comes back as a plain word because scanning restarts right after the cut, before the real
    // closing quote.
    EXPECT_EQ(strings.Next(), kw::TOKEN_STRING);
    EXPECT_EQ(strings.String(), "yz");
    EXPECT_EQ(strings.Next(), kw::TOKEN_MISSING_QUOTE);
}

TEST(ScriptLexer, DropNextCharacterSkipsOneByte)
{
    // After a word the byte that ended it goes; a brace or a string has read
    // nothing past itself, so nothing is lost after one.
    ScriptLexer lexer("X;Y{} \"s\";");
    std::vector<std::string> tokens;
    while (lexer.Next() != kw::TOKEN_EOF) {
        tokens.push_back(Describe(lexer));
        lexer.DropNextCharacter();
    }
    // The ; after X and the { after Y are the bytes that get dropped, which is why { never
    // appears. The } and the ; after the string survive because nothing was pending when
    // DropNextCharacter was called.
    EXPECT_EQ(tokens, (std::vector<std::string>{"1:1 word(X)", "1:3 word(Y)", "1:5 }", "1:7 str(s)", "1:10 word(;)"}));
}

TEST(ScriptLexer, ExtraKeywordsComeAfterTheFixedTable)
{
    static const KeywordEntry extra[] = {{kFirstExtraKeyword, "MY_WORD"}, {kFirstExtraKeyword + 1, "ATTACK"}};
    // Extra keywords are looked up after the fixed table. An extra row named ATTACK therefore
    // still yields kw::ATTACK, and matching is case sensitive, so my_word stays a plain word.
    ScriptLexer lexer("MY_WORD ATTACK my_word", 2, extra);
    EXPECT_EQ(lexer.Next(), kFirstExtraKeyword);
    EXPECT_EQ(lexer.Next(), kw::ATTACK);
    EXPECT_EQ(lexer.Next(), kw::TOKEN_STRING);
}

} // namespace
