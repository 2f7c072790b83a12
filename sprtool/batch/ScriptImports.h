#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "script/ScriptLexer.h"

// The files a description script imports, found by scanning it with
// framesmith's lexical rules: comments, quoted strings and words are told apart
// exactly as framesmith does, so an `import` inside a comment or a string does
// not count and one written without a space before its path does.
struct ScriptImports {
    std::vector<std::string> paths; // as written in the script, in order
    // The script or an import that could not be read (framesmith fails on it
    // too, and nothing after it is known); "" when all could.
    std::string unreadablePath;
};

// `scriptPath` and the import paths are read relative to `dir`, which is where
// framesmith runs. An unreadable main script is reported the same way.
ScriptImports FindScriptImports(const std::filesystem::path& dir, const std::string& scriptPath);

// Walks a script and its imports as framesmith's tokenizer does, over the same
// lexer, and hands out the tokens framesmith's parsers would get. It ends
// where framesmith stops with an error: at a nested import or at a file it
// cannot read.
class ScriptImportScanner {
public:
    ScriptImportScanner(const std::filesystem::path& dir, const std::string& scriptPath);
    // The lexers look into the texts held here.
    ScriptImportScanner(const ScriptImportScanner&) = delete;
    ScriptImportScanner& operator=(const ScriptImportScanner&) = delete;

    // The next token's type; kw::TOKEN_EOF at the end, and from then on.
    int32_t Next();
    // The current token, and the file it is in as the script names it.
    const ScriptLexer& Current() const { return importing_ ? *import_ : main_; }
    const std::string& CurrentFile() const { return importing_ ? importPath_ : scriptPath_; }
    // True when the walk ended where framesmith stops with an error.
    bool Stopped() const { return stopped_; }
    const ScriptImports& Imports() const { return result_; }

private:
    int32_t Scan();
    bool OpenImport(const std::string& path);
    int32_t End(bool stopped);

    std::filesystem::path dir_;
    std::string scriptPath_;
    std::optional<std::string> mainText_;
    ScriptLexer main_;
    std::string importPath_;
    std::string importText_;
    std::optional<ScriptLexer> import_;
    bool importing_ = false;
    bool ended_ = false;
    bool stopped_ = false;
    ScriptImports result_;
};
