#include "script/Token.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cstdlib>

#include "common/CheckedFile.h"
#include "common/Diagnostics.h"
#include "common/PathInFolder.h"
#include "script/ScriptErrorRecord.h"

namespace {

// getc's EOF lands on 0xFF once squeezed into 8 bits, so that byte ends the input.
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
bool IsNumberText(const char* text, int32_t length)
{
    int32_t i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const int32_t digitsStart = i;
    while (i < length && IsDigit(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i == digitsStart) {
        return false;
    }
    if (i < length && text[i] == '.') {
        ++i;
        const int32_t fractionStart = i;
        while (i < length && IsDigit(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i == fractionStart) {
            return false;
        }
    }
    return i == length;
}

struct KeywordLengths {
    int32_t of[kKeywordCount];
    KeywordLengths()
    {
        for (int32_t id = 0; id < kKeywordCount; ++id) {
            of[id] = static_cast<int32_t>(std::strlen(keywordTable[id].name));
        }
    }
};

// Copies at most size - 1 characters and always terminates.
void CopyName(char* destination, std::size_t size, const char* source)
{
    std::size_t length = std::strlen(source);
    if (length >= size) {
        length = size - 1;
    }
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

} // namespace

Token::Token(const char* name)
{
    Open(name, 0, nullptr);
}

Token::Token(const char* name, int32_t count, const KeywordEntry* table)
{
    Open(name, count, table);
}

Token::Token(const char* name, const char* folder) : importFolder(folder != nullptr ? folder : ".")
{
    Open(name, 0, nullptr);
}

Token::~Token()
{
    CloseStreams();
}

void Token::CloseStreams()
{
    if (importStream != nullptr) {
        // In the middle of an import the main file is parked in savedStream.
        FileClose(importStream);
        if (savedStream != nullptr) {
            FileClose(savedStream);
        }
    } else if (stream != nullptr) {
        FileClose(stream);
    }
}

void Token::Open(const char* name, int32_t count, const KeywordEntry* table)
{
    CopyName(fileName, sizeof fileName, name);
    stream = FileOpenOrThrow(name, "r");
    next = ReadPosition{};
    savedNext = ReadPosition{};
    wordLength = 0;
    type = kw::TOKEN_UNKNOWN;
    lookahead = ' ';
    extraCount = table != nullptr && count > 0 ? count : 0;
    extraTable = table;
    importStream = nullptr;
    savedStream = nullptr;
    // A constructor that throws runs no destructor: the files are closed here.
    try {
        Next();
    } catch (...) {
        CloseStreams();
        throw;
    }
}

unsigned char Token::ReadChar()
{
    const int c = std::getc(stream);
    lookaheadLine = next.line;
    lookaheadColumn = next.column;
    if (c == '\r' || (c == '\n' && !next.afterCarriageReturn)) {
        ++next.line;
        next.column = 1;
    } else if (c == '\n') {
        next.column = 1;
    } else if (c != EOF) {
        ++next.column;
    }
    next.afterCarriageReturn = c == '\r';
    return static_cast<unsigned char>(c);
}

void Token::RefuseNestedImport()
{
    // The current token is the nested `import` word.
    ScriptErrorRecord record{fileName, tokenLine, tokenColumn, "", "import", "Nested import is not supported."};
    RecordScriptError(record);
    FatalError(ConversionError::Cause::NestedImport, "Token",
               "Nested import is not supported. The import on %s line %d is inside an imported file.\n", fileName,
               tokenLine);
}

int32_t Token::Next()
{
    if (type == kw::TOKEN_EOF) {
        return type;  // the main input has ended, even if a stray 0xFF ended it early
    }
    // `import` words still waiting for the token that names their file. Counted
    // instead of recursing so that a long run of `import` words cannot exhaust the stack.
    int pendingImports = 0;
    for (;;) {
        const int32_t found = ScanToken();
        if (found == kw::TOKEN_EOF) {
            return found;
        }
        if (found == kw::IMPORT) {
            if (importStream != nullptr) {
                RefuseNestedImport();
            }
            ++pendingImports;
            continue;
        }
        if (pendingImports == 0) {
            return found;
        }
        --pendingImports;
        if (found == kw::TOKEN_QUOTED_STRING) {
            BeginImport();
        } else {
            // Not a file name: drop it and the character after it.
            lookahead = ReadChar();
        }
    }
}

int32_t Token::ScanToken()
{
    for (;;) {
        for (;;) {
            while (IsWhiteSpace(lookahead)) {
                lookahead = ReadChar();
            }
            if (lookahead != '#') {
                break;
            }
            // The comment's closing line feed is left for the white-space loop.
            do {
                lookahead = ReadChar();
            } while (lookahead != '\n' && lookahead != kEndOfInput);
        }
        tokenLine = lookaheadLine;
        tokenColumn = lookaheadColumn;

        if (lookahead == kEndOfInput) {
            if (importStream != nullptr) {
                EndImport();
                continue;
            }
            type = kw::TOKEN_EOF;
            lookahead = ' ';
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
}

int32_t Token::ScanQuotedString()
{
    stringLength = 0;
    type = kw::TOKEN_QUOTED_STRING;
    // A full buffer ends the string; what follows is scanned as further tokens.
    while (stringLength < static_cast<int32_t>(kStringSize)) {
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
                c = 8;  // stored scripts rely on \t giving a backspace
            }
        } else if (c == '\r' || c == '\n') {
            c = ' ';
        }
        if (c == kEndOfInput) {
            string[stringLength] = '\0';
            type = kw::TOKEN_MISSING_QUOTE;
            lookahead = c;
            return type;
        }
        string[stringLength++] = static_cast<char>(c);
    }
    string[stringLength] = '\0';
    lookahead = ' ';
    return type;
}

int32_t Token::ScanWord()
{
    // Whatever began the token is its first character. Characters beyond the
    // buffer are consumed as part of the word but not kept.
    wordLength = 0;
    word[wordLength++] = static_cast<char>(lookahead);
    for (;;) {
        lookahead = ReadChar();
        if (!IsWordChar(lookahead)) {
            break;
        }
        if (wordLength < static_cast<int32_t>(kNameSize) - 1) {
            word[wordLength++] = static_cast<char>(lookahead);
        }
    }
    word[wordLength] = '\0';
    type = ClassifyWord();
    return type;
}

int32_t Token::ClassifyWord()
{
    if (IsNumberText(word, wordLength)) {
        number = std::strtod(word, nullptr);
        return kw::TOKEN_NUMBER;
    }
    // Comparing lengths first keeps the walk over ~450 names cheap.
    static const KeywordLengths lengths;
    for (int32_t id = kw::OPEN_BRACE; id <= kw::CONST_DO_NOT_USE_LAST; ++id) {
        if (lengths.of[id] == wordLength &&
            std::memcmp(word, keywordTable[id].name, static_cast<std::size_t>(wordLength)) == 0) {
            return id;
        }
    }
    for (int32_t i = 0; i < extraCount; ++i) {
        if (std::strncmp(word, extraTable[i].name, sizeof extraTable[i].name) == 0) {
            return extraTable[i].id;
        }
    }
    std::memcpy(string, word, static_cast<std::size_t>(wordLength));
    stringLength = wordLength;
    string[stringLength] = '\0';
    return kw::TOKEN_STRING;
}

void Token::BeginImport()
{
    // Reached only by an `import` inside the imported file that names a file
    // through a chain of `import` words; that is still a nested import.
    if (importStream != nullptr) {
        RefuseNestedImport();
    }
    // Opened first, so that a file that cannot be opened leaves the main file current.
    const std::string path = PathInFolder(importFolder.c_str(), string);
    FILE* opened = FileOpenOrThrow(path.c_str(), "r");
    savedNext = next;
    next = ReadPosition{};
    CopyName(savedFileName, sizeof savedFileName, fileName);
    // The file is opened by its full path; only the name shown in messages is cut to fit.
    CopyName(fileName, sizeof fileName, path.c_str());
    savedStream = stream;
    importStream = opened;
    stream = importStream;
    lookahead = ReadChar();
}

void Token::EndImport()
{
    FileClose(importStream);
    importStream = nullptr;
    stream = savedStream;
    savedStream = nullptr;
    CopyName(fileName, sizeof fileName, savedFileName);
    next = savedNext;
    savedNext = ReadPosition{};
    lookahead = ReadChar();
}

const char* Token::AnyKeywordName(int32_t id) const
{
    if (id >= kFirstExtraKeyword) {
        const int32_t index = id - kFirstExtraKeyword;
        if (index < extraCount) {
            return extraTable[index].name;
        }
        return "";
    }
    return KeywordName(id);
}

int Token::Match(int32_t keyword)
{
    return Next() == keyword ? 1 : 0;
}

int Token::ExpectKeywordInt(int32_t keyword, int32_t* out)
{
    if (!Match(keyword)) {
        ReportError(AnyKeywordName(keyword), "Expected keword %s not found", AnyKeywordName(keyword));
        return 0;
    }
    if (Next() != kw::TOKEN_NUMBER) {
        ReportError("number", "Expected number not found");
        return 0;
    }
    GetInt(out);
    return 1;
}

int Token::ExpectKeywordDouble(int32_t keyword, double* out)
{
    if (!Match(keyword)) {
        ReportError(AnyKeywordName(keyword), "Expected keword %s not found", AnyKeywordName(keyword));
        return 0;
    }
    if (Next() != kw::TOKEN_NUMBER) {
        ReportError("number", "Expected number not found");
        return 0;
    }
    GetDouble(out);
    return 1;
}

int Token::ExpectOpenBrace()
{
    if (Next() != kw::OPEN_BRACE) {
        ReportError("{", "Expected open brace missing");
        return 0;
    }
    return 1;
}

int Token::ExpectCloseBrace()
{
    if (Next() != kw::CLOSE_BRACE) {
        ReportError("}", "Expected close brace missing");
        return 0;
    }
    return 1;
}

int Token::IsCloseBrace()
{
    if (type != kw::CLOSE_BRACE) {
        ReportError("}", "Expected close brace missing");
        return 0;
    }
    return 1;
}

int Token::ExpectKeyword(int32_t keyword)
{
    if (!Match(keyword)) {
        ReportError(AnyKeywordName(keyword), "Expected keword %s not found", AnyKeywordName(keyword));
        return 0;
    }
    return 1;
}

int Token::ExpectNumber(int32_t* out)
{
    if (Next() != kw::TOKEN_NUMBER) {
        ReportError("number", "Expected number not found");
        return 0;
    }
    GetInt(out);
    return 1;
}

int Token::ExpectPoint(POINT* out)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!ExpectNumber(&x) || !ExpectNumber(&y)) {
        return 0;
    }
    *out = POINT{x, y};
    return 1;
}

void Token::GetString(char* destination, std::size_t destinationSize)
{
    if (destinationSize == 0) {
        return;
    }
    if (type != kw::TOKEN_STRING && type != kw::TOKEN_QUOTED_STRING) {
        ReportError("string", "current type is not string");
        destination[0] = '\0';
        return;
    }
    std::size_t length = static_cast<std::size_t>(stringLength);
    if (length >= destinationSize) {
        length = destinationSize - 1;
    }
    std::memcpy(destination, string, length);
    destination[length] = '\0';
}

void Token::GetInt(int32_t* out)
{
    if (type != kw::TOKEN_NUMBER) {
        ReportError("number", "Token is not number");
    }
    // Out-of-range values saturate instead of overflowing the conversion.
    if (std::isnan(number)) {
        *out = 0;
    } else if (number >= 2147483647.0) {
        *out = INT32_MAX;
    } else if (number <= -2147483648.0) {
        *out = INT32_MIN;
    } else {
        *out = static_cast<int32_t>(number);
    }
}

void Token::GetDouble(double* out)
{
    if (type != kw::TOKEN_NUMBER) {
        ReportError("number", "Token is not number");
    }
    *out = number;
}

POINT Token::GetPoint()
{
    POINT point{-1, -1};
    if (Next() == kw::TOKEN_NUMBER) {
        GetInt(&point.x);
        if (Next() == kw::TOKEN_NUMBER) {
            GetInt(&point.y);
        }
    }
    return point;
}

std::string Token::TokenText() const
{
    switch (type) {
    case kw::TOKEN_EOF:
        return "end of file";
    case kw::TOKEN_UNKNOWN:
        return "";
    case kw::TOKEN_STRING:
        return std::string(string, static_cast<std::size_t>(stringLength));
    case kw::TOKEN_QUOTED_STRING:
        return "\"" + std::string(string, static_cast<std::size_t>(stringLength)) + "\"";
    case kw::TOKEN_MISSING_QUOTE:
        return "\"" + std::string(string, static_cast<std::size_t>(stringLength));
    case kw::TOKEN_NUMBER:
        return std::string(word, static_cast<std::size_t>(wordLength));
    default:
        return AnyKeywordName(type);
    }
}

void Token::ReportError(const char* expected, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    }
    va_end(args);
    LogError(ErrorPrefix(), "%s", message.c_str());
    RecordScriptError(ScriptErrorRecord{fileName, tokenLine, tokenColumn, expected, TokenText(), message});
}

const char* Token::ErrorPrefix()
{
    // A name near the buffer limit would not fit with its line number; cut it.
    if (std::snprintf(errorPrefix, sizeof errorPrefix, "%s line %d:", fileName, tokenLine) < 0) {
        errorPrefix[0] = '\0';
    }
    return errorPrefix;
}
