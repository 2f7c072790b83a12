#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files a description script imports, found by scanning it with
// framesmith's lexical rules: comments, quoted strings and words are told apart
// exactly as framesmith does, so an `import` inside a comment or a string does
// not count and one written without a space before its path does.
struct ScriptImports {
    std::vector<std::string> paths;  // as written in the script, in order
    // The script or an import that could not be read (framesmith fails on it
    // too, and nothing after it is known); "" when all could.
    std::string unreadablePath;
};

// `scriptPath` and the import paths are read relative to `dir`, which is where
// framesmith runs. An unreadable main script is reported the same way.
ScriptImports FindScriptImports(const std::filesystem::path& dir, const std::string& scriptPath);
