/*
 * Lists the files a framesmith script pulls in with import "name". It reads the script into memory
 * and steps through it with ImportScanner, which handles characters the way framesmith's scanner
 * does. The scanner keeps two sources, the main script and at most one open import; when the
 * import runs out, reading goes back to the main script where it stopped. Each import path is
 * recorded as it is found. The scan stops at the first import that cannot be read, or at an import
 * inside an import.
 */
#include "sprtool/ScriptImports.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "script/Token.h"

namespace {

// framesmith reads characters with getc into 8 bits, so a 0xFF byte reads like
// the end of the file.
constexpr unsigned char kEndOfInput = 0xFF;

// Reads in binary so the bytes are kept as they are. A file that will not open, or a read that
// fails, gives nullopt, which both callers treat as unreadable.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return contents.str();
}

// A reduced copy of framesmith's scanner: it only tells `import`, quoted
// strings and the end of input from everything else, but steps through the
// characters the same way, so it finds the same imports.
class ImportScanner {
public:
    enum TokenKind { kEnd, kImport, kQuoted, kOther };

    ImportScanner(const std::filesystem::path& dir, std::string mainText) : dir_(dir)
    {
        sources_[0].text = std::move(mainText);
    }

    // The tokens themselves are thrown away; only what Next records in result_ matters.
    ScriptImports Run()
    {
        while (Next() != kEnd) {
        }
        return std::move(result_);
    }

private:
    struct Source {
        std::string text;
        std::size_t position = 0;
    };

    unsigned char ReadChar()
    {
        // Reads from the import while one is open, otherwise from the main script, whose position
        // is left untouched meanwhile.
        Source& source = sources_[importOpen_ ? 1 : 0];
        if (source.position >= source.text.size())
            return kEndOfInput;
        return static_cast<unsigned char>(source.text[source.position++]);
    }

    static bool IsWhiteSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool IsWordChar(unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.';
    }

    TokenKind Next()
    {
        if (ended_)
            return kEnd;
        // Each import word waits for one following token as its operand, and Next returns an
        // ordinary token only when none is waiting. So in import import "a", the quoted string
        // serves one import and the other takes whatever token comes next.
        int pendingImports = 0;
        for (;;) {
            const TokenKind found = ScanToken();
            if (found == kEnd) {
                ended_ = true;
                return kEnd;
            }
            if (found == kImport) {
                if (importOpen_)
                    return Stop();  // a nested import ends framesmith's run
                ++pendingImports;
                continue;
            }
            if (pendingImports == 0)
                return found;
            --pendingImports;
            if (found != kQuoted) {
                lookahead_ = ReadChar();  // not a path: it and the next character are dropped
                continue;
            }
            // A quoted operand that arrives while an import is already open cannot open a second
            // one, so the scan ends.
            if (importOpen_)
                return Stop();
            if (!OpenImport())
                return Stop();
        }
    }

    TokenKind Stop()
    {
        ended_ = true;
        return kEnd;
    }

    bool OpenImport()
    {
        // The path is recorded before it is tried, so an unreadable import is both listed in paths
        // and named in unreadablePath.
        result_.paths.push_back(string_);
        // An empty name would read as the folder itself; framesmith cannot open it.
        std::optional<std::string> text =
            string_.empty() ? std::nullopt : ReadWholeFile(dir_ / string_);
        if (!text) {
            result_.unreadablePath = string_;
            return false;
        }
        sources_[1].text = std::move(*text);
        sources_[1].position = 0;
        importOpen_ = true;
        // This replaces the main script's pending character. After a quoted string that character
        // is always the placeholder space, so nothing of the main script is lost.
        lookahead_ = ReadChar();
        return true;
    }

    TokenKind ScanToken()
    {
        for (;;) {
            while (IsWhiteSpace(lookahead_))
                lookahead_ = ReadChar();
            if (lookahead_ == '#') {
                do {
                    lookahead_ = ReadChar();
                } while (lookahead_ != '\n' && lookahead_ != kEndOfInput);
                continue;
            }
            if (lookahead_ == kEndOfInput) {
                if (!importOpen_) {
                    lookahead_ = ' ';
                    return kEnd;
                }
                // The end of an import only closes it. Scanning goes on in the main script with
                // the character after the import's closing quote.
                importOpen_ = false;
                lookahead_ = ReadChar();
                continue;
            }
            if (lookahead_ == '{' || lookahead_ == '}') {
                // A brace is a token of one character; a space takes its place so the next scan
                // reads on.
                lookahead_ = ' ';
                return kOther;
            }
            if (lookahead_ == '"')
                return ScanQuotedString();
            return ScanWord();
        }
    }

    TokenKind ScanQuotedString()
    {
        string_.clear();
        // A full buffer ends the string in framesmith; the rest is scanned as tokens.
        while (string_.size() < Token::kStringSize) {
            unsigned char c = ReadChar();
            if (c == '"')
                break;
            if (c == '\\') {
                c = ReadChar();
                if (c == 'n')
                    c = '\n';
                else if (c == 'r')
                    c = '\r';
                else if (c == 't')
                    c = 8;
            } else if (c == '\r' || c == '\n') {
                c = ' ';
            }
            // This test comes after escape handling, so a backslash right before the end also
            // lands here, and a 0xFF byte in the text counts as the end.
            if (c == kEndOfInput) {
                lookahead_ = c;
                return kOther;  // a missing closing quote is no file name
            }
            string_.push_back(static_cast<char>(c));
        }
        lookahead_ = ' ';
        return kQuoted;
    }

    TokenKind ScanWord()
    {
        static const std::string kImportWord = "import";
        std::string word(1, static_cast<char>(lookahead_));
        for (;;) {
            lookahead_ = ReadChar();
            if (!IsWordChar(lookahead_))
                break;
            // At most seven characters are kept, one more than "import", so a longer word such as
            // "imports" never matches.
            if (word.size() <= kImportWord.size())
                word.push_back(static_cast<char>(lookahead_));
        }
        return word == kImportWord ? kImport : kOther;
    }

    std::filesystem::path dir_;
    Source sources_[2];
    bool importOpen_ = false;
    bool ended_ = false;
    unsigned char lookahead_ = ' ';
    std::string string_;
    ScriptImports result_;
};

} // namespace

ScriptImports FindScriptImports(const std::filesystem::path& dir, const std::string& scriptPath)
{
    // A main script that cannot be read is reported through unreadablePath with an empty path
    // list, and no scan is made.
    std::optional<std::string> text = ReadWholeFile(dir / scriptPath);
    if (!text) {
        ScriptImports unreadable;
        unreadable.unreadablePath = scriptPath;
        return unreadable;
    }
    return ImportScanner(dir, std::move(*text)).Run();
}
