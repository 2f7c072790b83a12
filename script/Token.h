#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "script/KeywordTable.h"
#include "script/Point.h"
#include "script/ScriptLexer.h"

// The description-script scanner. Reads one script (and at most one level of
// `import`) and hands out the keyword, number, word, quoted-string and brace
// tokens ScriptLexer finds in it. Token types are keyword ids (see kw::).
//
// Errors are printed as "ERR: <file> line <n>:<message>" and the first one on
// the thread is kept (ScriptErrorRecord.h). Lines and columns count as an
// editor does: from 1, with LF, CR LF and a lone CR each one line break; the
// line shown is that of the token the error is about. Two errors stop the
// reading: a script or imported script that cannot be opened ("Could not open
// '<name>'") and a nested import ("ERR: TokenNested import is not supported."
// and where that `import` is); both are printed and thrown as ConversionError
// from the constructor or from the reading call that met them. The Token stays destructible and closes its files.
class Token {
public:
    static constexpr std::size_t kNameSize = 260;       // file names and bare words
    static constexpr std::size_t kStringSize = 16384;   // quoted strings
    static constexpr std::size_t kErrorPrefixSize = 271;
    static constexpr std::size_t kSavedFileNameSize = 264;

    // Opens the script (throwing ConversionError if it cannot be opened) and
    // reads the first token.
    explicit Token(const char* fileName);
    // The same, with an extra keyword table the caller keeps alive; its ids
    // start at kFirstExtraKeyword.
    Token(const char* fileName, int32_t extraCount, const KeywordEntry* extraTable);
    // The same as the first, with `import` names taken inside importFolder
    // (PathInFolder: "." reads them by their bare names) and shown that way.
    Token(const char* fileName, const char* importFolder);
    virtual ~Token();

    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    // Scans the next token, makes it current and returns its type.
    int32_t Next();
    int32_t Type() const { return type; }

    // Next(), then 1 if the new token is `keyword`, else 0. Prints nothing.
    int Match(int32_t keyword);
    // `keyword` followed by a number; 1 and *out set, or 0 after a message.
    int ExpectKeywordInt(int32_t keyword, int32_t* out);
    int ExpectKeywordDouble(int32_t keyword, double* out);
    int ExpectOpenBrace();
    int ExpectCloseBrace();
    // Checks the current token without reading another.
    int IsCloseBrace();
    // Next() must give `keyword`; 1, or 0 after "Expected keword <name> not found".
    int ExpectKeyword(int32_t keyword);
    // Next() must give a number; 1 and *out set (as GetInt), or 0 after "Expected number not found".
    int ExpectNumber(int32_t* out);
    // Two numbers, x then y; 1, or 0 after the message of the one missing.
    int ExpectPoint(POINT* out);

    // Copies the current word or quoted string into `destination`, which holds
    // `destinationSize` bytes; longer text is cut to fit. Other tokens give "".
    void GetString(char* destination, std::size_t destinationSize);
    // The current number truncated toward zero (saturated to the int32_t range).
    void GetInt(int32_t* out);
    void GetDouble(double* out);
    // Up to two numbers; missing ones stay -1. A non-number ends the point and is consumed.
    POINT GetPoint();

    // "<file> line <n>:" for the file being read now and the current token's line.
    const char* ErrorPrefix();
    // Where the current token begins in the file being read now, from 1.
    int32_t TokenLine() const { return tokenLine; }
    int32_t TokenColumn() const { return tokenColumn; }
    // The current token as written: a keyword's name, a number's text, a quoted
    // string in its quotes, "end of file".
    std::string TokenText() const;

    // Prints "ERR: <prefix><message>" and records it as the thread's first script
    // error when none is held; `expected` names what the parser wanted ("" for nothing in particular).
    void ReportError(const char* expected, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    void Open(const char* fileName, int32_t extraCount, const KeywordEntry* extraTable);
    // The whole file, or ConversionError after "Could not open '<name>'".
    static std::string ReadScriptFile(const char* name);
    [[noreturn]] void RefuseNestedImport();
    // Next() must give a number; 1, or 0 after "Expected number not found".
    int ExpectNumberToken();
    int32_t ScanToken();
    void BeginImport();
    void EndImport();
    const char* AnyKeywordName(int32_t id) const;

    char fileName[kNameSize] = {};
    int32_t type = kw::TOKEN_UNKNOWN;
    double number = 0.0;
    char errorPrefix[kErrorPrefixSize] = {};
    int32_t extraCount = 0;
    const KeywordEntry* extraTable = nullptr;
    char savedFileName[kSavedFileNameSize] = {};
    std::string importFolder = ".";

    // The main file and the imported one each have their own bytes, lexer and
    // line count; `lexer` is the one being read.
    std::string mainBytes;
    std::string importBytes;
    std::optional<ScriptLexer> mainLexer;
    std::optional<ScriptLexer> importLexer;
    ScriptLexer* lexer = nullptr;
    bool importing = false;
    int32_t tokenLine = 1;
    int32_t tokenColumn = 1;
};
