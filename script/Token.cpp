#include "script/Token.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/CheckedFile.h"
#include "common/Diagnostics.h"
#include "common/Messages.h"
#include "common/PathInFolder.h"
#include "script/ScriptErrorRecord.h"

static_assert(Token::kNameSize - 1 == ScriptLexer::kWordLength);
static_assert(Token::kStringSize == ScriptLexer::kStringLength);

namespace {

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

Token::~Token() = default;

std::string Token::ReadScriptFile(const char* name)
{
    FILE* stream = FileOpenOrThrow(name, "r");
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const std::size_t read = FileRead(buffer, 1, sizeof buffer, stream);
        bytes.append(buffer, read);
        // A read error ends the script where it happened, as the end of the file does.
        if (read < sizeof buffer) {
            break;
        }
    }
    FileClose(stream);
    return bytes;
}

void Token::Open(const char* name, int32_t count, const KeywordEntry* table)
{
    CopyName(fileName, sizeof fileName, name);
    mainBytes = ReadScriptFile(name);
    type = kw::TOKEN_UNKNOWN;
    extraCount = table != nullptr && count > 0 ? count : 0;
    extraTable = table;
    mainLexer.emplace(mainBytes, extraCount, extraTable);
    lexer = &*mainLexer;
    importing = false;
    Next();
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
        return type; // the main input has ended, even if a stray 0xFF ended it early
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
            if (importing) {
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
            lexer->DropNextCharacter();
        }
    }
}

int32_t Token::ScanToken()
{
    for (;;) {
        const int32_t found = lexer->Next();
        tokenLine = lexer->Line();
        tokenColumn = lexer->Column();
        if (found == kw::TOKEN_EOF && importing) {
            EndImport();
            continue;
        }
        type = found;
        // Kept past later tokens: GetInt of a non-number still gives the last number.
        if (found == kw::TOKEN_NUMBER) {
            number = lexer->Number();
        }
        return found;
    }
}

void Token::BeginImport()
{
    // Reached only by an `import` inside the imported file that names a file
    // through a chain of `import` words; that is still a nested import.
    if (importing) {
        RefuseNestedImport();
    }
    // A NUL in the quoted name ends it, as it ends any file name.
    const std::string name(lexer->String());
    const std::string path = PathInFolder(importFolder.c_str(), name.c_str());
    // Read first, so that a file that cannot be opened leaves the main file current.
    importBytes = ReadScriptFile(path.c_str());
    CopyName(savedFileName, sizeof savedFileName, fileName);
    // The file is opened by its full path; only the name shown in messages is cut to fit.
    CopyName(fileName, sizeof fileName, path.c_str());
    importLexer.emplace(importBytes, extraCount, extraTable);
    lexer = &*importLexer;
    importing = true;
}

void Token::EndImport()
{
    // The main file's lexer stopped right after the import's quoted name.
    importing = false;
    lexer = &*mainLexer;
    CopyName(fileName, sizeof fileName, savedFileName);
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
    return ExpectKeyword(keyword) && ExpectNumber(out) ? 1 : 0;
}

int Token::ExpectKeywordDouble(int32_t keyword, double* out)
{
    if (!ExpectKeyword(keyword) || !ExpectNumberToken()) {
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

int Token::ExpectNumberToken()
{
    if (Next() != kw::TOKEN_NUMBER) {
        ReportError("number", "Expected number not found");
        return 0;
    }
    return 1;
}

int Token::ExpectNumber(int32_t* out)
{
    if (!ExpectNumberToken()) {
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
    const std::string_view string = lexer->String();
    std::size_t length = string.size();
    if (length >= destinationSize) {
        length = destinationSize - 1;
    }
    std::memcpy(destination, string.data(), length);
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
        return std::string(lexer->String());
    case kw::TOKEN_QUOTED_STRING:
    case kw::TOKEN_MISSING_QUOTE: {
        // Appended rather than built with operator+: GCC 12 at -O3 warns a false -Wrestrict on
        // the inserting form.
        std::string text = "\"";
        text += lexer->String();
        if (type == kw::TOKEN_QUOTED_STRING) {
            text += '"';
        }
        return text;
    }
    case kw::TOKEN_NUMBER:
        return std::string(lexer->Word());
    default:
        return AnyKeywordName(type);
    }
}

void Token::ReportError(const char* expected, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessageText(format, args);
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
