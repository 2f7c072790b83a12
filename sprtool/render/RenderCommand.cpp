// sprtool render: a unit's (good's, effect's) frames, shadows and description
// script rendered from a 3D model by Blender, then built into its sprite file.
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "sprtool/CommandLine.h"
#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/ChildProcess.h"
#include "sprtool/batch/ParallelProcesses.h"
#include "sprtool/batch/ProgramLookup.h"
#include "sprtool/inspect/SheetGrid.h"
#include "sprtool/inspect/StagedFiles.h"
#include "sprtool/render/BlenderRender.h"
#include "sprtool/render/RenderedScript.h"
#include "sprtool/render/RenderedSheets.h"

namespace {

namespace fs = std::filesystem;

// Run reads --keep-script with Has and reads every other option with Value. The text states that
// DIR is left as it was on any error. Run keeps that promise by writing everything in a WorkFolder
// and moving the files only at the end.
const CommandSyntax kSyntax{
    "usage: sprtool render MODEL --as NAME DIR [--action ACTION=NAME[,...]]\n"
    "                      [--frames N] [--size WxH] [--elevation DEGREES]\n"
    "                      [--samples N] [--layout files|sheets]\n"
    "                      [--blender PATH] [--keep-script]\n"
    "\n"
    "Renders a unit (--as guNN), a good (ggNN) or an effect (gxNN) from a 3D\n"
    "model (glTF: .glb or .gltf, or a .blend file) with Blender and writes into\n"
    "DIR the description script (NAME.txt), every frame and shadow file under\n"
    "framesmith's names (DIR/NN/, PNG; or sheets, with --layout), the sprite\n"
    "file built from them as `sprtool build` builds it, its sheet\n"
    "(NAME-sheet.png) and its viewer page (NAME-view.html).\n"
    "\n"
    "The model's animations are matched to the actions by name, in any case:\n"
    "a unit's Move (required), Attack, Idle, Victory and Work, a good's Idle,\n"
    "an effect's Effect; an action without one is left out. The model faces -Y\n"
    "in Blender (+Z in glTF) and stands on the ground at its origin, which\n"
    "becomes the hot point. It is turned under a fixed orthographic camera and\n"
    "sun for a unit's five facings.\n"
    "\n"
    "  --as NAME        the sprite's name: its script, sprite file and frames\n"
    "  --action A=NAME  render action A from the animation NAME, such as\n"
    "                   --action Move=Walk,Attack=Strike\n"
    "  --frames N       frames per action, at evenly spaced times (default 8)\n"
    "  --size WxH       the frame size in pixels (default 96x96)\n"
    "  --elevation D    the camera's angle above the ground (default 30)\n"
    "  --samples N      Cycles samples a pixel (default 16)\n"
    "  --layout L       files (default): a file per frame and shadow; sheets:\n"
    "                   one sheet per action for its frames and one for its\n"
    "                   shadows (gu42ma.sheet.png: a row per facing, a column\n"
    "                   per frame), the same sprite file\n"
    "  --blender PATH   the Blender program (default: blender on PATH)\n"
    "  --keep-script    keep DIR/NAME.txt if it is there, with its edits\n"
    "\n"
    "Blender runs on the CPU with a fixed seed, so the same model gives the\n"
    "same files. On any error DIR is left as it was.\n",
    2,
    {"--keep-script"},
    {"--as", "--action", "--frames", "--size", "--elevation", "--samples", "--layout", "--blender"}};

// The actions a kind renders, the first required.
std::vector<std::string> KindActions(char kind)
{
    // The first entry becomes the required action, e.g. Move for a unit. Any letter other than g
    // or x gets the unit list, but Run lets only u, g and x through.
    if (kind == 'g')
        return {"Idle"};
    if (kind == 'x')
        return {"Effect"};
    return {"Move", "Attack", "Idle", "Victory", "Work"};
}

// Only digits are accepted, so signs, spaces and "" fail. The six-digit cap keeps stoi within int.
// For example, --size 96x0 fails on "0", which is below 8.
int WholeNumber(const std::string& option, const std::string& text, int low, int high)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < low || std::stoi(text) > high)
        throw UsageError(option + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    return std::stoi(text);
}

// The char is cast to unsigned char because tolower on a negative char value is undefined.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each action and the animation it is rendered from: its own name unless
// --action names another.
std::vector<std::pair<std::string, std::string>> ActionNames(char kind, const std::string& list)
{
    // Each action starts out mapped to its own name. Every comma-separated entry must be
    // ACTION=NAME with a NAME that is not empty, and ACTION is matched without regard to case
    // while NAME keeps its case. A later entry for the same action overrides an earlier one. An
    // empty list keeps the defaults. A leading comma gives an empty entry, which fails. For
    // example, "move=Walk" maps Move to Walk and leaves the other actions under their own names.
    std::vector<std::pair<std::string, std::string>> names;
    std::string known;
    for (const std::string& action : KindActions(kind)) {
        names.emplace_back(action, action);
        known += (known.empty() ? "" : ", ") + action;
    }
    std::istringstream entries(list);
    for (std::string entry; std::getline(entries, entry, ',');) {
        const std::size_t equals = entry.find('=');
        bool matched = false;
        for (auto& [action, animation] : names)
            if (equals != std::string::npos && equals + 1 < entry.size() &&
                Lower(entry.substr(0, equals)) == Lower(action)) {
                animation = entry.substr(equals + 1);
                matched = true;
            }
        if (!matched)
            throw UsageError("--action takes ACTION=NAME, ACTION one of " + known + "; not '" + entry + "'");
    }
    return names;
}

// A folder in the system's temporary folder (TMPDIR) that the render fills
// and that is removed at the end, whatever happens: DIR only ever receives
// finished files, and nothing is written beside it.
class WorkFolder {
public:
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why it is given pattern.data().
    // It makes a new folder, so two renders never share one.
    WorkFolder()
    {
        std::error_code error;
        const fs::path parent = fs::temp_directory_path(error);
        if (error)
            throw CommandFailure("TMPDIR", "no temporary folder: " + error.message());
        std::string pattern = (parent / "sprtool-render-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw CommandFailure(parent.string(), std::string("cannot make a work folder: ") + std::strerror(errno));
        path_ = pattern;
    }
    // Errors are ignored because a destructor must not throw. The removal also runs while an
    // exception unwinds, which is what leaves DIR untouched.
    ~WorkFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Copying is deleted so that no two objects remove the same folder.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// This program as a path a child started in another folder can run.
std::string SelfPath()
{
    // The path must be absolute because the children run with the work folder as their current
    // folder. /proc/self/exe is read first, and the program path made absolute is used when that
    // fails.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::absolute(SprtoolProgramPath()).string() : self.string();
}

// Runs sprtool's own commands on the work folder, all at once; throws with
// the output of the first that fails.
void RunSprtool(const std::vector<std::vector<std::string>>& commands, const fs::path& workDir, bool showOutput)
{
    // Concurrency is set to the number of jobs, so all commands start at once. Results are stored
    // by job index and checked in command order, so "first" means first in the list, not first to
    // finish. Output is printed only when showOutput is set or the job failed.
    std::vector<ProcessJob> jobs;
    for (const std::vector<std::string>& args : commands)
        jobs.push_back({SelfPath(), args, workDir});
    std::vector<ProcessResult> results(jobs.size());
    RunProcessesInParallel(
        jobs, static_cast<unsigned>(jobs.size()),
        [&](std::size_t job, ProcessResult&& result) {
            results[job] = std::move(result);
        },
        [] {}, 1.0);
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        if (showOutput || results[job].exitStatus != 0)
            std::fputs((results[job].out + results[job].err).c_str(), stdout);
        if (results[job].exitStatus != 0)
            throw CommandFailure(workDir.string(), "sprtool " + commands[job][0] + " failed on the rendered files");
    }
}

// Every frame file framesmith reads for the sprite starts with its name, and
// no other sprite's does (gu42, gg42 and gx42 share a folder).
bool IsOwnFrameFile(const std::string& name, const std::string& prefix)
{
    // A name must be strictly longer than the prefix, so gu42ma.png counts for prefix gu42 but a
    // file named exactly gu42 does not. This keeps the removal of stale files away from other
    // sprites in a shared frames folder.
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// A folder that is missing or cannot be read gives fewer names, or none, instead of an error. Only
// regular files are listed, so the frames subfolder is skipped here and walked on its own.
std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    return names;
}

// Moves each finished file into DIR beside the files DIR keeps, and removes
// the frames of an earlier render that framesmith would read instead.
void MoveIntoPlace(const fs::path& work, const std::string& dir, const SpriteScript& script, bool keepScript)
{
    // Every move and removal is staged and then committed together by Commit.
    StagedFiles staged(true);
    staged.MakeFolder(dir);
    const std::string frames = dir + "/" + script.framesFolder;
    staged.MakeFolder(frames);
    const auto move = [&](const fs::path& from, const std::string& to) {
        staged.Add(to, [from](const std::string& temporaryPath, std::string& reason) {
            std::error_code error;
            // Rename fails when TMPDIR is on another file system than DIR, so the file is copied
            // instead.
            fs::rename(from, temporaryPath, error);
            if (error)
                fs::copy_file(from, temporaryPath, fs::copy_options::overwrite_existing, error);
            reason = error.message();
            return !error;
        });
    };
    // With keepScript set, DIR already holds the edited script, so the work copy is not moved over
    // it.
    for (const std::string& name : FileNames(work))
        if (!(keepScript && name == script.scriptName))
            move(work / name, dir + "/" + name);
    for (const std::string& name : FileNames(work / script.framesFolder))
        move(work / script.framesFolder / name, frames + "/" + name);
    // This removes this sprite's frame files in DIR that the new render does not replace, for
    // example the extra frames of an earlier render that had more frames or used the other layout.
    for (const std::string& name : FileNames(frames))
        if (IsOwnFrameFile(name, script.baseName) && !staged.Adds(frames + "/" + name))
            staged.RemoveStale(frames + "/" + name, "a frame file of an earlier render");
    staged.Commit();
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        // The steps run in order: options are checked, then Blender renders into the work folder,
        // then the script is written, then build runs, then sheet and view run, and the files are
        // moved into DIR last. Any throw before the move leaves DIR as it was.
        const double started = MonotonicSeconds();
        const fs::path model = parsed.positionals[0];
        std::string dir = parsed.positionals[1];
        // Trailing slashes are trimmed, but a lone "/" is kept.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();

        SpriteScript script;
        const std::string name = parsed.Value("--as", "");
        if (name.empty())
            throw UsageError("name the sprite with --as, such as --as gu42");
        if (!ParseSpriteScriptName(name + ".txt", &script) || std::strchr("ugx", script.kind) == nullptr)
            throw UsageError("--as " + name + " is not the name of a unit, good or effect, such as gu42, gg42, gx42");
        BlenderRequest request;
        const std::string size = parsed.Value("--size", "96x96");
        // The text is split at the first 'x', so "96x96x2" fails because its height text "96x2" is
        // not all digits.
        const std::size_t by = size.find('x');
        if (by == std::string::npos)
            throw UsageError("--size is WIDTHxHEIGHT, such as 96x96, not '" + size + "'");
        request.width = WholeNumber("--size", size.substr(0, by), 8, 1024);
        request.height = WholeNumber("--size", size.substr(by + 1), 8, 1024);
        // The elevation is read as whole degrees, although the request holds it as a double.
        request.elevation = WholeNumber("--elevation", parsed.Value("--elevation", "30"), 1, 90);
        request.samples = WholeNumber("--samples", parsed.Value("--samples", "16"), 1, 4096);
        request.frames = WholeNumber("--frames", parsed.Value("--frames", "8"), 1, 100);
        request.actions = ActionNames(script.kind, parsed.Value("--action", ""));
        request.requiredAction = KindActions(script.kind).front();
        request.prefix = script.baseName;
        request.kind = script.kind;
        const std::string layout = parsed.Value("--layout", "files");
        if (layout != "files" && layout != "sheets")
            throw UsageError("--layout is files or sheets, not " + layout);
        const bool sheets = layout == "sheets";
        // This is checked before Blender runs, so an oversized sheet fails at once. A unit has 5
        // rows and a good or an effect has 1. For example, 8 frames of 96x96 for a unit make a
        // sheet of 768x480.
        if (sheets &&
            !SheetWithinReadLimits(script.kind == 'u' ? 5 : 1, static_cast<uint32_t>(request.frames),
                                   static_cast<uint32_t>(request.width), static_cast<uint32_t>(request.height)))
            throw UsageError("a sheet of " + std::to_string(request.frames) + " frames of " + size +
                             " is larger than framesmith reads from one file: use fewer frames, a smaller "
                             "--size or --layout files");

        // The extension check ignores case, so .GLB is accepted.
        const std::string extension = Lower(model.extension().string());
        if (extension != ".glb" && extension != ".gltf" && extension != ".blend")
            throw CommandFailure(model.string(),
                                 "not a model sprtool can render: give a glTF file (.glb or .gltf) "
                                 "or a .blend file");
        std::error_code error;
        if (!fs::is_regular_file(model, error))
            throw CommandFailure(model.string(), "no such model file");
        // A missing DIR is allowed, and MoveIntoPlace makes it. A path that exists but is not a
        // folder is refused, and symlink_status makes a dangling link count as existing.
        if (fs::exists(fs::symlink_status(dir, error)) && !fs::is_directory(dir, error))
            throw CommandFailure(dir, "not a folder");

        // The --blender value is made absolute, as BlenderRequest's blender field expects. Without
        // the option, PATH is searched.
        request.blender = parsed.values.count("--blender") != 0 ? fs::absolute(parsed.values.at("--blender")).string()
                                                                : FindProgramOnPath("blender");
        // A missing Blender prints a message and returns the failure status instead of throwing.
        if (request.blender.empty()) {
            std::fprintf(stderr,
                         "sprtool render: Blender is not on PATH: install it (apt-get install blender) or "
                         "name it with --blender PATH\n");
            return kSprtoolFailure;
        }
        request.script = FindRenderScript(SelfPath());
        if (request.script.empty())
            throw CommandFailure(SelfPath(), "framesmith-render.py is neither beside sprtool nor in share/framesmith");

        // keepScript holds only when DIR already has this sprite's script. Otherwise a new script
        // is written even though --keep-script was given.
        const bool keepScript = parsed.Has("--keep-script") && fs::is_regular_file(dir + "/" + script.scriptName);
        // All output goes into this folder until MoveIntoPlace. The folder is removed when the
        // lambda returns or throws.
        WorkFolder work;
        request.model = fs::absolute(model);
        request.shownModel = model.string();
        request.framesDir = work.Path() / script.framesFolder;
        // The work folder is new, so the frames folder inside it must not exist yet, and
        // create_directory returns true on success.
        if (!fs::create_directory(request.framesDir, error))
            throw CommandFailure(request.framesDir.string(), "cannot make it: " + error.message());
        std::printf("sprtool render: %s from %s, %dx%d, %d frames an action\n", script.baseName.c_str(), model.c_str(),
                    request.width, request.height, request.frames);
        std::fflush(stdout);
        const RenderedSprite sprite = RunBlenderRender(request);

        // The sheets are gathered before build runs, because build reads whatever is in the frames
        // folder.
        if (sheets)
            GatherRenderedSheets(request.framesDir);

        const fs::path scriptPath = work.Path() / script.scriptName;
        // The kept script is copied into the work folder so that build uses the edited copy.
        if (keepScript) {
            if (!fs::copy_file(dir + "/" + script.scriptName, scriptPath, error))
                throw CommandFailure(dir + "/" + script.scriptName, "cannot keep it: " + error.message());
        } else {
            std::ofstream out(scriptPath, std::ios::binary);
            out << RenderedSpriteScript(sprite, script, model.filename().string());
            if (!out.flush())
                throw CommandFailure(scriptPath.string(), "cannot write the script");
        }
        // Build runs alone, with its output shown. Sheet and view both read the built sprite file,
        // so they run after it, side by side.
        RunSprtool({{"build", "--quiet", "."}}, work.Path(), true);
        const std::string sheet = script.baseName + "-sheet.png";
        const std::string viewer = script.baseName + "-view.html";
        RunSprtool({{"sheet", script.outputName, sheet}, {"view", script.outputName, "-o", viewer}}, work.Path(),
                   false);
        // Whatever build left under .built-from is dropped here, so it is not carried into DIR.
        fs::remove_all(work.Path() / ".built-from", error);

        MoveIntoPlace(work.Path(), dir, script, keepScript);
        // A faced action counts five files per frame and a plain action counts one. For example, 5
        // faced actions of 8 frames give 200.
        std::size_t frameFiles = 0;
        for (const RenderedAction& action : sprite.actions)
            frameFiles += static_cast<std::size_t>(action.frames) * (action.faced ? 5 : 1);
        std::printf("sprtool render: %s/%s, %zu actions, %zu frames with shadows in %s%s/%s/, in %.1fs\n", dir.c_str(),
                    script.outputName.c_str(), sprite.actions.size(), frameFiles, sheets ? "sheets in " : "",
                    dir.c_str(), script.framesFolder.c_str(), MonotonicSeconds() - started);
        std::printf("sheet:  %s/%s\nviewer: %s/%s\n", dir.c_str(), sheet.c_str(), dir.c_str(), viewer.c_str());
        return 0;
    });
}

// Adds the render command when the program starts, under the name "render", with Run as its
// handler.
const SprtoolCommandRegistrar kRegistrar({"render", "render a unit from a 3D model with Blender and build it", Run});

} // namespace
