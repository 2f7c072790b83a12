// sprtool check: finds the mistakes of a folder of sprites, or of some of its
// scripts, without converting anything.
#include "image/FrameFileLoader.h"
#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/CheckDiagnostic.h"
#include "sprtool/batch/SpriteCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Severity = CheckDiagnostic::Severity;

const char kUsage[] =
    "usage: sprtool check [DIR | SCRIPT...] [--json]\n"
    "\n"
    "Checks description scripts and their frames the way framesmith reads them,\n"
    "without converting: every script of DIR (default: the current folder), or\n"
    "the SCRIPTs given (guNN.txt and the like, read in their own folder).\n"
    "Reports every problem found, one a line, as\n"
    "  FILE:LINE:COLUMN: error|warning|note: message\n"
    "(lines and columns from 1; a problem of a frame file is given at the\n"
    "script block that names the frame, the file first in the message; a\n"
    "problem of a whole file no block names has no LINE:COLUMN).\n"
    "\n"
    "  --json   one JSON array of {file, line, column, severity, code, message}\n"
    "\n"
    "Exit status: 0 when no error was found (warnings and notes allowed), 1 when\n"
    "one was, 2 for a usage error.\n";

struct CheckOptions {
    std::vector<std::string> paths;
    bool json = false;
};

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "sprtool check: %s\n\n%s", message.c_str(), kUsage);
    return kSprtoolUsageError;
}

// Returns an exit status when the command should end now (0 after --help, the usage error code for
// an unknown option), or nullopt to go on checking. After "--", every argument is a path, even
// "--json" or "-h". A lone "-" is also a path.
std::optional<int> ParseOptions(const std::vector<std::string>& args, CheckOptions* options)
{
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--json") {
            options->json = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        } else {
            options->paths.push_back(arg);
        }
    }
    return std::nullopt;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps negative char values out of tolower, where they are
    // undefined.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// For a name that looks meant as a script but that framesmith never opens:
// what is wrong with it, or "" when it does not look like a script at all.
std::string ScriptNameMistake(const std::string& name)
{
    const std::string lower = Lower(name);
    static const std::string kSuffix = ".txt";
    // A script name needs at least 'g', a kind letter, one digit and ".txt", which is 7
    // characters; shorter names are not treated as meant for scripts.
    if (lower.size() < 3 + kSuffix.size() || lower[0] != 'g' ||
        lower.compare(lower.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::string();
    const char kind = lower[1];
    if (std::string("ucgpx").find(kind) == std::string::npos)
        return std::string();
    const std::string digits = lower.substr(2, lower.size() - 2 - kSuffix.size());
    // At most 9 digits are allowed, so stol below cannot overflow a long.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::string();
    const long id = std::stol(digits);
    if (id > 99)
        return "framesmith reads no script of this name: sprite ids run from 0 to 99";
    char canonical[32];
    // The 'c' kind takes three digits and the others take two. Given "GU7.TXT", this suggests
    // "gu07.txt"; given "gc5.txt", it suggests "gc005.txt". "gu123.txt" got the range message
    // above instead.
    std::snprintf(canonical, sizeof canonical, kind == 'c' ? "g%c%03ld.txt" : "g%c%02ld.txt", kind, id);
    return std::string("framesmith reads no script of this name: did you mean ") + canonical + "?";
}

bool IsFrameFileName(const std::string& name)
{
    const std::string lower = Lower(name);
    auto endsWith = [&](const std::string& suffix) {
        return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // The match ignores case, so "A.PNG" counts as a frame file.
    return endsWith(".tif") || endsWith(".tiff") || endsWith(".png");
}

// The line stays 0, so the warning is formatted and serialized as a whole-file problem.
CheckDiagnostic FileWarning(const std::string& file, const char* code, const std::string& message)
{
    CheckDiagnostic diagnostic;
    diagnostic.file = file;
    diagnostic.severity = Severity::Warning;
    diagnostic.code = code;
    diagnostic.message = message;
    return diagnostic;
}

// Frame files in `folder` (relative to dir) that no checked script reads:
// every TIFF and PNG when `prefix` is empty, else only those named like its
// frames. A PNG beside a TIFF that is read is told apart: it is not read
// because the TIFF wins.
void ReportUnusedFrameFiles(const fs::path& dir, const std::string& folder, const std::string& prefix,
                            const std::set<std::string>& used, std::vector<CheckDiagnostic>& out)
{
    // Entries of used are "folder/name" paths, the same form built below, so lookups match. A read
    // file for which PngFrameFileName gives an empty name has no PNG to pass over.
    std::map<std::string, std::string> passedOver; // PNG -> the TIFF read instead
    for (const std::string& path : used) {
        const std::string png = PngFrameFileName(path.c_str());
        if (!png.empty())
            passedOver.emplace(png, path);
    }
    std::error_code error;
    fs::directory_iterator entries(dir / folder, error);
    // A folder that cannot be listed reports nothing rather than throwing.
    if (error)
        return;
    std::vector<std::string> unused;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // An empty prefix compares zero characters and so matches every name.
        if (!IsFrameFileName(name) || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (used.count(folder + "/" + name) == 0)
            unused.push_back(name);
    }
    // The names are sorted so the warnings come out in the same order whatever order the directory
    // lists them.
    std::sort(unused.begin(), unused.end());
    for (const std::string& name : unused) {
        const std::string path = folder + "/" + name;
        const auto tiff = passedOver.find(path);
        if (tiff != passedOver.end())
            out.push_back(FileWarning(ShownPath(dir, path), "frame-png-unread",
                                      "not read: framesmith reads " + ShownPath(dir, tiff->second) +
                                          " beside it (the TIFF wins when both exist)"));
        else
            out.push_back(FileWarning(ShownPath(dir, path), "frame-unused", "no script reads this frame file"));
    }
}

std::vector<CheckDiagnostic> CheckFolder(const fs::path& dir)
{
    std::vector<CheckDiagnostic> out;
    std::vector<std::string> names;
    // This iterator throws on a folder that cannot be read; RunCheck catches the filesystem_error.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::error_code ignored;
        // An entry whose type cannot be read counts as not a regular file.
        if (entry.is_regular_file(ignored))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        SpriteScript script;
        // Names that parse as scripts are checked below; only the other names can get the
        // script-name warning.
        if (ParseSpriteScriptName(name, &script))
            continue;
        const std::string mistake = ScriptNameMistake(name);
        if (!mistake.empty())
            out.push_back(FileWarning(ShownPath(dir, name), "script-name", mistake));
    }

    // A script not read to its end still claims the files named like its
    // frames, so every folder is judged.
    std::set<std::string> used;
    std::set<std::string> folders;
    // used collects across all scripts, so a frame file read by any script is not reported as
    // unused.
    for (const SpriteScript& script : FindSpriteScripts(dir)) {
        std::vector<CheckDiagnostic> found = CheckSprite(dir, script, &used);
        folders.insert(script.framesFolder);
        out.insert(out.end(), found.begin(), found.end());
    }
    // Only the frame folders of scripts that were found are searched.
    for (const std::string& folder : folders)
        ReportUnusedFrameFiles(dir, folder, "", used, out);
    return out;
}

std::vector<CheckDiagnostic> CheckScriptFile(const fs::path& path)
{
    std::vector<CheckDiagnostic> out;
    // A bare "gu01.txt" is read in the current folder.
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
    SpriteScript script;
    if (!ParseSpriteScriptName(name, &script)) {
        const std::string mistake = ScriptNameMistake(name);
        // The severity stays at the default Error, so an unreadable script name makes check exit
        // with failure.
        CheckDiagnostic diagnostic;
        diagnostic.file = path.string();
        diagnostic.code = "script-name";
        diagnostic.message = mistake.empty() ? "framesmith reads no script of this name (guNN.txt, gcNNN.txt, "
                                               "ggNN.txt, gpNN.txt or gxNN.txt)"
                                             : mistake;
        out.push_back(diagnostic);
        return out;
    }
    std::set<std::string> used;
    out = CheckSprite(dir, script, &used);
    // The prefix limits the report to this sprite's files. The folder's other scripts are not
    // checked, so their frames would otherwise all look unused.
    ReportUnusedFrameFiles(dir, script.framesFolder, script.baseName, used, out);
    return out;
}

int RunCheck(const std::vector<std::string>& args)
{
    CheckOptions options;
    if (std::optional<int> status = ParseOptions(args, &options))
        return *status;
    if (options.paths.empty())
        options.paths.push_back(".");

    std::error_code error;
    // The first path decides the mode. A path that does not exist is not a folder here, and the
    // exists test below reports it.
    const bool folder = fs::is_directory(options.paths.front(), error);
    if (folder && options.paths.size() > 1)
        return UsageError("give one folder, or scripts");
    for (const std::string& path : options.paths) {
        if (!fs::exists(path, error))
            return UsageError("'" + path + "' does not exist");
        if (!folder && fs::is_directory(path, error))
            return UsageError("give one folder, or scripts");
    }

    std::vector<CheckDiagnostic> diagnostics;
    try {
        if (folder) {
            diagnostics = CheckFolder(options.paths.front());
        } else {
            for (const std::string& path : options.paths) {
                std::vector<CheckDiagnostic> found = CheckScriptFile(path);
                diagnostics.insert(diagnostics.end(), found.begin(), found.end());
            }
        }
    } catch (const fs::filesystem_error& failure) {
        std::fprintf(stderr, "sprtool check: cannot read '%s': %s\n", failure.path1().c_str(),
                     failure.code().message().c_str());
        return kSprtoolFailure;
    }

    if (options.json) {
        std::printf("%s\n", DiagnosticsAsJson(diagnostics).c_str());
    } else {
        for (const CheckDiagnostic& diagnostic : diagnostics)
            std::printf("%s\n", FormatDiagnostic(diagnostic).c_str());
    }
    // Warnings and notes alone still exit with 0.
    return HasError(diagnostics) ? kSprtoolFailure : 0;
}

// Registration runs during static initialization, before main.
const SprtoolCommandRegistrar registerCheck({"check", "find mistakes in scripts and frames without converting",
                                             RunCheck});

} // namespace
