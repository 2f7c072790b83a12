// sprtool view: one self-contained HTML page that plays every action and direction.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/Surface.h"
#include "sprtool/AtomicOutput.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/ViewerAssets.h"
#include "sprtool/inspect/ViewerModel.h"

namespace {

namespace fs = std::filesystem;

const CommandSyntax kSyntax{
    "usage: sprtool view FILE.spr... -o OUT.html\n"
    "       sprtool view DIR -o OUT.html\n"
    "\n"
    "Writes one HTML page, with nothing to install and nothing fetched, that\n"
    "shows the sprite files (every .spr file of DIR): each action playing in\n"
    "any direction as the game plays it, all eight directions at once, full or\n"
    "half size, zoomed 1x to 8x, over a checkerboard or a colour, with the\n"
    "frame bounds, hot point, fire points, work fire points, shield points,\n"
    "move offset and missing frames drawn over it, and the info --json data\n"
    "beside it. The frames are drawn by the sprite library as sheet draws them.\n"
    "The view is kept in the address: OUT.html?file=NAME&action=ACTION&\n"
    "direction=D&frame=F&half=0|1&zoom=Z&ground=checker|RRGGBB&\n"
    "overlays=bounds,hot,fire,work,shield,move,missing|none&paused=1\n"
    "\n"
    "  -o OUT.html   the page to write\n",
    kOneOrMorePositionals,
    {},
    {"-o"}};

bool HasSprSuffix(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return std::tolower(c);
    });
    return extension == ".spr";
}

// The files named, a folder standing for every .spr file in it, by name.
std::vector<std::string> SpriteFilePaths(const std::vector<std::string>& arguments)
{
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            paths.push_back(argument);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(argument, error)) {
            if (HasSprSuffix(entry.path()) && !entry.is_directory())
                found.push_back(entry.path().string());
        }
        if (error)
            throw CommandFailure(argument, "cannot list the folder: " + error.message());
        if (found.empty())
            throw CommandFailure(argument, "holds no .spr files");
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    return paths;
}

// The name the page shows and the address uses: the file name without .spr.
std::string PageName(const std::string& path)
{
    const fs::path name = fs::path(path).filename();
    return HasSprSuffix(name) ? name.stem().string() : name.string();
}

// The name as the page's data holds it: bytes that are not UTF-8 replaced as
// the data's dump replaces them.
std::string AsPageText(const std::string& name)
{
    const std::string dumped =
        nlohmann::ordered_json(name).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return nlohmann::ordered_json::parse(dumped).get<std::string>();
}

// Names that differ only in bytes that are not UTF-8 read the same on the
// page; the later ones are told apart by a number, so none hides another.
std::string DistinctPageName(const std::string& text, const std::set<std::string>& taken)
{
    std::string name = text;
    for (int copy = 2; taken.count(name) != 0; ++copy)
        name = text + " (" + std::to_string(copy) + ")";
    return name;
}

// Embedded data must not end its script element early: every "<", ">" and
// "&" of the JSON text (which only strings hold) is written as an escape.
std::string ScriptSafeJson(const nlohmann::ordered_json& data)
{
    const std::string json = data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string safe;
    safe.reserve(json.size());
    // Copied a run at a time: the pictures' text, most of it, holds none of them.
    for (std::size_t at = 0; at < json.size();) {
        const std::size_t next = std::min(json.find_first_of("<>&", at), json.size());
        safe.append(json, at, next - at);
        if (next == json.size())
            break;
        safe += json[next] == '<' ? "\\u003c" : json[next] == '>' ? "\\u003e" : "\\u0026";
        at = next + 1;
    }
    return safe;
}

std::string Replace(std::string text, const std::string& marker, const std::string& value)
{
    const std::size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        if (parsed.values.count("-o") == 0)
            throw UsageError("the page to write is given with -o OUT.html");
        const std::string outPath = parsed.Value("-o", "");
        RequireOutputSuffix(outPath, ".html");

        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        std::set<std::string> names, pageNames;
        for (const std::string& path : SpriteFilePaths(parsed.positionals)) {
            const std::string fileName = PageName(path);
            if (!names.insert(fileName).second)
                throw CommandFailure(path, "another file given is also called \"" + fileName + "\"");
            const std::string name = DistinctPageName(AsPageText(fileName), pageNames);
            pageNames.insert(name);
            auto file = LoadSpriteFile(path);
            LibraryMessageCapture capture;
            nlohmann::ordered_json model = ViewerModel(*file, name);
            const std::string drawMessages = capture.Finish();
            ReportLibraryWarnings(file->Path(), drawMessages);
            files.push_back(std::move(model));
        }

        // Last marker first: each one found is then the page's own, never its
        // text inside data put in before it (a path holding "/*@SCRIPT@*/").
        std::string page = Replace(kViewerHtml, "/*@SCRIPT@*/", kViewerScript);
        page = Replace(page, "@DATA@", ScriptSafeJson(nlohmann::ordered_json{{"files", files}}));
        page = Replace(page, "/*@STYLE@*/", kViewerStyle);
        AtomicOutput output(outPath);
        output.WriteAll(page);
        output.Commit();
        std::printf("%s: %zu sprite file%s\n", output.Path().c_str(), files.size(), files.size() == 1 ? "" : "s");
        return 0;
    });
}

const SprtoolCommandRegistrar kRegistrar({"view", "write an HTML page that plays every action and direction", Run});

} // namespace
