#include "sprtool/batch/ScriptImports.h"

#include <cstdio>
#include <optional>
#include <sstream>

#include "common/SafeFiles.h"
#include "script/ScriptLexer.h"

namespace {

// A named pipe or a folder under a script's name cannot be read (and is not
// waited on): framesmith refuses it too.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    const char* refusal = nullptr;
    FILE* stream = OpenRegularInputStream(path.c_str(), &refusal);
    if (stream == nullptr)
        return std::nullopt;
    std::string contents;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        contents.append(buffer, got);
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed)
        return std::nullopt;
    return contents;
}

} // namespace

ScriptImportScanner::ScriptImportScanner(const std::filesystem::path& dir, const std::string& scriptPath)
    : dir_(dir),
      scriptPath_(scriptPath),
      mainText_(ReadWholeFile(dir / scriptPath)),
      main_(mainText_ ? std::string_view(*mainText_) : std::string_view())
{
    if (!mainText_) {
        result_.unreadablePath = scriptPath;
        End(true);
    }
}

int32_t ScriptImportScanner::Next()
{
    if (ended_)
        return kw::TOKEN_EOF;
    // `import` words still waiting for the token that names their file.
    int pendingImports = 0;
    for (;;) {
        const int32_t found = Scan();
        if (found == kw::TOKEN_EOF)
            return End(false);
        if (found == kw::IMPORT) {
            if (importing_)
                return End(true);
            ++pendingImports;
            continue;
        }
        if (pendingImports == 0)
            return found;
        --pendingImports;
        if (found != kw::TOKEN_QUOTED_STRING) {
            // Not a file name: it and the character after it are dropped.
            (importing_ ? *import_ : main_).DropNextCharacter();
            continue;
        }
        if (importing_ || !OpenImport(std::string(main_.String())))
            return End(true);
    }
}

int32_t ScriptImportScanner::Scan()
{
    if (!importing_)
        return main_.Next();
    const int32_t found = import_->Next();
    if (found != kw::TOKEN_EOF)
        return found;
    // The main script goes on right after the import's quoted name.
    importing_ = false;
    return main_.Next();
}

bool ScriptImportScanner::OpenImport(const std::string& path)
{
    result_.paths.push_back(path);
    // An empty name would read as the folder itself; framesmith cannot open it.
    std::optional<std::string> text = path.empty() ? std::nullopt : ReadWholeFile(dir_ / path);
    if (!text) {
        result_.unreadablePath = path;
        return false;
    }
    importPath_ = path;
    importText_ = std::move(*text);
    import_.emplace(importText_);
    importing_ = true;
    return true;
}

int32_t ScriptImportScanner::End(bool stopped)
{
    ended_ = true;
    stopped_ = stopped;
    return kw::TOKEN_EOF;
}

ScriptImports FindScriptImports(const std::filesystem::path& dir, const std::string& scriptPath)
{
    ScriptImportScanner scanner(dir, scriptPath);
    while (scanner.Next() != kw::TOKEN_EOF) {
    }
    return scanner.Imports();
}
