#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "script/KeywordTable.h"

// Splits the bytes of one description script into tokens: keywords (their
// ids, see kw::), numbers, words, quoted strings, braces and the end. It knows
// nothing of files or of `import`, which is a keyword like any other here;
// it prints nothing and keeps no state outside the object.
//
// Lines and columns count from 1, with LF, CR LF and a lone CR each one line
// break. A `#` comment runs to the end of its line. A byte 0xFF ends the input, as the
// end of the bytes does, and from then on Next() gives the end again.
class ScriptLexer {
public:
    static constexpr std::size_t kWordLength = 259;     // longer words are consumed whole but cut
    static constexpr std::size_t kStringLength = 16384; // a full string ends there

    // `bytes` and `extraTable` must outlive the lexer. Ids of the extra
    // keywords start at kFirstExtraKeyword; the fixed table wins a name both have.
    explicit ScriptLexer(std::string_view bytes, int32_t extraCount = 0, const KeywordEntry* extraTable = nullptr);
    // A temporary string would be gone before the first token.
    template <typename String, typename = std::enable_if_t<std::is_same_v<String, std::string>>>
    explicit ScriptLexer(String&& bytes, int32_t extraCount = 0, const KeywordEntry* extraTable = nullptr) = delete;

    // Scans the next token, makes it current and returns its type.
    int32_t Next();
    int32_t Type() const { return type; }
    // Where the current token begins.
    int32_t Line() const { return tokenLine; }
    int32_t Column() const { return tokenColumn; }
    // A word, keyword or number as written, cut to kWordLength characters.
    std::string_view Word() const { return word; }
    // A word's text (kw::TOKEN_STRING), or what a quoted string holds with its
    // escapes resolved, cut to kStringLength; also the part of a string the
    // input ended in (kw::TOKEN_MISSING_QUOTE).
    std::string_view String() const { return string; }
    // The value of the last number token.
    double Number() const { return number; }

    // Drops the character that follows the current token. An `import` not
    // followed by a file name loses the token after it and this character.
    void DropNextCharacter();

private:
    // The next byte, noting where it stands; kEndOfInput past the end.
    unsigned char ReadChar();
    int32_t ScanQuotedString();
    int32_t ScanWord();
    int32_t ClassifyWord() const;

    std::string_view bytes;
    std::size_t offset = 0;
    int32_t extraCount = 0;
    const KeywordEntry* extraTable = nullptr;

    unsigned char lookahead = ' ';
    int32_t lookaheadLine = 1;
    int32_t lookaheadColumn = 1;
    // Where the next byte sits; a LF right after a CR is no new line.
    int32_t nextLine = 1;
    int32_t nextColumn = 1;
    bool afterCarriageReturn = false;

    int32_t type = kw::TOKEN_UNKNOWN;
    int32_t tokenLine = 1;
    int32_t tokenColumn = 1;
    std::string word;
    std::string string;
    double number = 0.0;
};
