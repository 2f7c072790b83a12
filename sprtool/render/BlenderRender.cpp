/*
 * Runs Blender in the background as a child process with a Python render script and reads back the
 * script's report. BlenderArguments builds the command line. RunBlenderRender polls the child's
 * stdout and stderr until its output closes and passes stdout to TaggedLines after each read;
 * TaggedLines prints progress lines and keeps the last result or error line. After the child is
 * reaped, an error line from the script comes first; then a nonzero exit or a missing result fails
 * with the tail of Blender's output. Otherwise ParseResult turns the result line's JSON into a
 * RenderedSprite. FindRenderScript finds the script near the program.
 */
#include "sprtool/render/BlenderRender.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sprtool/CommandLine.h"
#include "sprtool/batch/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// Lines the script means for sprtool start with this; the rest is Blender's.
const std::string kTag = "framesmith-render ";

std::string Number(double value)
{
    // Default stream formatting keeps 6 significant digits: 30.0 becomes "30" and 0.1234567
    // becomes "0.123457".
    std::ostringstream text;
    text << value;
    return text.str();
}

std::vector<std::string> BlenderArguments(const BlenderRequest& request)
{
    std::vector<std::string> args{"-b"};
    // Lowercased first, so ".BLEND" is also opened as a .blend file.
    std::string extension = request.model.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A .blend file is opened as Blender's own file; glTF is imported by the script.
    if (extension == ".blend")
        args.push_back(request.model.string());
    // No user preferences, start-up file or add-ons of the machine's user.
    for (const char* arg : {"--factory-startup", "--python-exit-code", "1", "--python"})
        args.emplace_back(arg);
    args.push_back(request.script);
    // Blender hands the arguments after "--" to the script.
    args.insert(args.end(), {"--",
                             "--model",
                             request.model.string(),
                             "--out",
                             request.framesDir.string(),
                             "--prefix",
                             request.prefix,
                             "--kind",
                             std::string(1, request.kind),
                             "--size",
                             std::to_string(request.width),
                             std::to_string(request.height),
                             "--elevation",
                             Number(request.elevation),
                             "--samples",
                             std::to_string(request.samples),
                             "--frames",
                             std::to_string(request.frames),
                             "--require",
                             request.requiredAction});
    // One "--action ACTION=ANIMATION" pair for each entry.
    for (const auto& [action, animation] : request.actions)
        args.insert(args.end(), {"--action", action + "=" + animation});
    return args;
}

// Passes the script's progress lines on as they arrive and keeps its last
// result or error line.
class TaggedLines {
public:
    void Scan(const std::string& out)
    {
        std::size_t end;
        // scanned_ keeps the position across calls, so the growing output is read once. Only lines
        // that end in '\n' are taken; a partial last line waits for the next call.
        while ((end = out.find('\n', scanned_)) != std::string::npos) {
            const std::string line = out.substr(scanned_, end - scanned_);
            scanned_ = end + 1;
            if (line.compare(0, kTag.size(), kTag) != 0)
                continue;
            const std::string rest = line.substr(kTag.size());
            // With "framesmith-render progress 3/8", kind is "progress" and "  3/8" is printed. A
            // tag line with no space gets the whole rest as kind and empty text.
            const std::size_t space = rest.find(' ');
            const std::string kind = rest.substr(0, space);
            const std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
            if (kind == "progress") {
                std::printf("  %s\n", text.c_str());
                std::fflush(stdout);
            } else if (kind == "result") {
                // Later result or error lines overwrite earlier ones; kinds other than these three
                // are ignored.
                result = text;
            } else if (kind == "error") {
                error = text;
            }
        }
    }

    std::string result;
    std::string error;

private:
    std::size_t scanned_ = 0;
};

RenderedSprite ParseResult(const std::string& text)
{
    // Throws nlohmann::json exceptions on bad JSON or a missing key, and RunBlenderRender reports
    // them.
    const nlohmann::json json = nlohmann::json::parse(text);
    RenderedSprite unit;
    for (const nlohmann::json& entry : json.at("actions")) {
        RenderedAction action;
        action.action = entry.at("action").get<std::string>();
        action.animation = entry.at("animation").get<std::string>();
        action.faced = entry.at("faced").get<bool>();
        action.loops = entry.at("loops").get<bool>();
        action.frames = entry.at("frames").get<int>();
        action.milliseconds = entry.at("milliseconds").get<int>();
        action.fps = entry.at("fps").get<int>();
        unit.actions.push_back(action);
    }
    unit.width = json.at("size").at(0).get<int>();
    unit.height = json.at("size").at(1).get<int>();
    unit.hotX = json.at("hot_point").at(0).get<int>();
    unit.hotY = json.at("hot_point").at(1).get<int>();
    unit.pixelSize = json.at("pixel").get<double>();
    unit.elevation = json.at("elevation").get<double>();
    unit.samples = json.at("samples").get<int>();
    return unit;
}

// The last lines of what Blender wrote, for a failure the script did not explain.
std::string Tail(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    std::string tail;
    for (std::size_t i = lines.size() > 2 ? lines.size() - 2 : 0; i < lines.size(); ++i)
        tail += (tail.empty() ? "" : " / ") + lines[i];
    return tail.empty() ? "no output" : tail;
}

bool IsRegularFile(const fs::path& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts. A stat error counts as not
    // a file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

RenderedSprite RunBlenderRender(const BlenderRequest& request)
{
    ChildProcess blender;
    if (!blender.Start(request.blender, BlenderArguments(request), request.framesDir))
        throw CommandFailure(request.blender, "cannot start Blender: " + blender.Result().startError);
    TaggedLines lines;
    while (!blender.OutputClosed()) {
        pollfd fds[2] = {{blender.OutFd(), POLLIN, 0}, {blender.ErrFd(), POLLIN, 0}};
        // A failed poll, such as an interrupted one, just tries again.
        if (poll(fds, 2, -1) < 0)
            continue;
        // poll ignores negative descriptors, and they are skipped here as well.
        for (const pollfd& fd : fds)
            if (fd.fd >= 0 && fd.revents != 0)
                blender.ReadFrom(fd.fd);
        lines.Scan(blender.Result().out);
    }
    blender.Reap();
    const ProcessResult& result = blender.Result();
    // One last scan after the child ends. The appended newline completes a final line that has
    // none, and the prefix scanned_ points into is unchanged.
    lines.Scan(result.out + "\n");
    const std::string& model = request.shownModel;
    // The script's own error wins even when Blender exited with status 0.
    if (!lines.error.empty())
        throw CommandFailure(model, lines.error);
    // A signal is named when the child was killed. The tail comes from stderr, or from stdout when
    // stderr is empty.
    if (result.exitStatus != 0 || lines.result.empty())
        throw CommandFailure(model, "Blender failed (" +
                                        (result.signal != 0 ? "signal " + std::to_string(result.signal)
                                                            : "status " + std::to_string(result.exitStatus)) +
                                        "): " + Tail(result.err.empty() ? result.out : result.err));
    try {
        return ParseResult(lines.result);
    } catch (const nlohmann::json::exception& failure) {
        throw CommandFailure(model, std::string("the render script's report cannot be read: ") + failure.what());
    }
}

std::string FindRenderScript(const fs::path& self)
{
    const fs::path folder = self.parent_path();
    // Tried in order: beside the program, then in share/framesmith next to the program's folder.
    // For /usr/local/bin/sprtool these are /usr/local/bin/framesmith-render.py, then
    // /usr/local/share/framesmith/framesmith-render.py.
    for (const fs::path& candidate :
         {folder / "framesmith-render.py", folder.parent_path() / "share" / "framesmith" / "framesmith-render.py"})
        if (IsRegularFile(candidate))
            return candidate.lexically_normal().string();
    // Empty when neither place holds a regular file.
    return std::string();
}
