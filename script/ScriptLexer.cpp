#include "script/ScriptLexer.h"

#include <cstdlib>
#include <cstring>

namespace {

// Scripts were read with getc into 8 bits, where EOF lands on 0xFF, so that
// byte ends the input; stored scripts rely on it.
constexpr unsigned char kEndOfInput = 0xFF;

bool IsWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '.';
}

// [+-]digits[.digits] and nothing else.
bool IsNumberText(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i == digitsStart) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i == fractionStart) {
            return false;
        }
    }
    return i == text.size();
}

} // namespace

ScriptLexer::ScriptLexer(std::string_view input, int32_t count, const KeywordEntry* table)
    : bytes(input), extraCount(table != nullptr && count > 0 ? count : 0), extraTable(table)
{
}

unsigned char ScriptLexer::ReadChar()
{
    lookaheadLine = nextLine;
    lookaheadColumn = nextColumn;
    if (offset >= bytes.size()) {
        afterCarriageReturn = false;
        return kEndOfInput;
    }
    const unsigned char c = static_cast<unsigned char>(bytes[offset++]);
    if (c == '\r' || (c == '\n' && !afterCarriageReturn)) {
        ++nextLine;
        nextColumn = 1;
    } else if (c == '\n') {
        nextColumn = 1;
    } else {
        ++nextColumn;
    }
    afterCarriageReturn = c == '\r';
    return c;
}

void ScriptLexer::DropNextCharacter()
{
    lookahead = ReadChar();
}

int32_t ScriptLexer::Next()
{
    if (type == kw::TOKEN_EOF) {
        return type; // even if a stray 0xFF ended the input early
    }
    for (;;) {
        while (IsWhiteSpace(lookahead)) {
            lookahead = ReadChar();
        }
        if (lookahead != '#') {
            break;
        }
        // A comment ends where its line does, at LF, CR LF or a lone CR; the
        // line break is left for the white-space loop.
        do {
            lookahead = ReadChar();
        } while (lookahead != '\n' && lookahead != '\r' && lookahead != kEndOfInput);
    }
    tokenLine = lookaheadLine;
    tokenColumn = lookaheadColumn;

    if (lookahead == kEndOfInput) {
        type = kw::TOKEN_EOF;
        return type;
    }
    if (lookahead == '{' || lookahead == '}') {
        type = lookahead == '{' ? kw::OPEN_BRACE : kw::CLOSE_BRACE;
        lookahead = ' ';
        return type;
    }
    if (lookahead == '"') {
        return ScanQuotedString();
    }
    return ScanWord();
}

int32_t ScriptLexer::ScanQuotedString()
{
    string.clear();
    type = kw::TOKEN_QUOTED_STRING;
    // A full string ends; what follows is scanned as further tokens.
    while (string.size() < kStringLength) {
        unsigned char c = ReadChar();
        if (c == '"') {
            break;
        }
        if (c == '\\') {
            c = ReadChar();
            if (c == 'n') {
                c = '\n';
            } else if (c == 'r') {
                c = '\r';
            } else if (c == 't') {
                c = 8; // stored scripts rely on \t giving a backspace
            }
        } else if (c == '\r' || c == '\n') {
            c = ' ';
        }
        if (c == kEndOfInput) {
            type = kw::TOKEN_MISSING_QUOTE;
            lookahead = c;
            return type;
        }
        string.push_back(static_cast<char>(c));
    }
    lookahead = ' ';
    return type;
}

int32_t ScriptLexer::ScanWord()
{
    // Whatever began the token is its first character.
    word.assign(1, static_cast<char>(lookahead));
    for (;;) {
        lookahead = ReadChar();
        if (!IsWordChar(lookahead)) {
            break;
        }
        if (word.size() < kWordLength) {
            word.push_back(static_cast<char>(lookahead));
        }
    }
    type = ClassifyWord();
    if (type == kw::TOKEN_NUMBER) {
        number = std::strtod(word.c_str(), nullptr);
    } else if (type == kw::TOKEN_STRING) {
        string = word;
    }
    return type;
}

int32_t ScriptLexer::ClassifyWord() const
{
    if (IsNumberText(word)) {
        return kw::TOKEN_NUMBER;
    }
    // The first character rules out almost every one of the ~450 names cheaply.
    for (int32_t id = kw::OPEN_BRACE; id <= kw::CONST_DO_NOT_USE_LAST; ++id) {
        const char* name = keywordTable[id].name;
        if (name[0] == word[0] && std::strlen(name) == word.size() &&
            std::memcmp(word.data(), name, word.size()) == 0) {
            return id;
        }
    }
    for (int32_t i = 0; i < extraCount; ++i) {
        if (std::strncmp(word.c_str(), extraTable[i].name, sizeof extraTable[i].name) == 0) {
            return extraTable[i].id;
        }
    }
    return kw::TOKEN_STRING;
}
