// sprtool anim: an animated WebP preview of one action, stepped by its animation record.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "group/Anim.h"
#include "render/Surface.h"
#include "sprite/Sprite.h"
#include "sprtool/AtomicOutput.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/inspect/AnimPlayback.h"
#include "sprtool/inspect/PreviewBudget.h"
#include "sprtool/inspect/SpriteCanvas.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/WebpAnimWriter.h"

namespace {

// Run reads FILE.spr and OUT.webp as positionals[0] and [1]; --half is listed apart from the three
// options that take a value, and the usage text describes the defaults that Run applies.
const CommandSyntax kSyntax{
    "usage: sprtool anim FILE.spr OUT.webp [--action NAME] [--direction D] [--half]\n"
    "                    [--ground checker|RRGGBB]\n"
    "\n"
    "Writes a lossless animated WebP of one action, stepped by its animation\n"
    "record as the game steps it: the frame of each step, the step time\n"
    "(playback time / steps), the pause between passes (delay), and each step's\n"
    "move delta and transparency. Play-once records play once, loops repeat.\n"
    "\n"
    "  --action NAME   Move, Attack, Idle, Victory, Work (units and cities),\n"
    "                  Move (projectiles), Effect or Flash (effects), Idle (goods);\n"
    "                  default: the first action the file holds\n"
    "  --direction D   0 up, 1 up-right, ... 4 down (default), ... 7 up-left\n"
    "  --half          draw the half-size frames\n"
    "  --ground        as for sheet (default checker)\n",
    2,
    {"--half"},
    {"--action", "--direction", "--ground"}};

int32_t ParseDirection(const std::string& text)
{
    // Only one digit from 0 to 7 passes: "8", "07" and "" all raise a UsageError, and "4" gives 4
    // by subtracting '0'.
    if (text.size() != 1 || text[0] < '0' || text[0] > '7')
        throw UsageError("--direction takes a number from 0 to 7, not \"" + text + "\"");
    return text[0] - '0';
}

const GroupAction& ChooseAction(const AnySpriteFile& file, const ParsedArgs& parsed)
{
    // Without --action, the first action in file order that has a sprite is chosen, and actions
    // without one are skipped; a name is looked up only when the option is given.
    if (parsed.values.count("--action") == 0) {
        for (const GroupAction& action : file.Actions()) {
            if (action.sprite != nullptr)
                return action;
        }
        throw CommandFailure(file.Path(), "holds no action to animate");
    }
    const std::string name = parsed.Value("--action", "");
    const GroupAction* action = file.FindAction(name);
    if (action == nullptr) {
        // The error lists every action of the file, sprite or not, joined by ", ", so a misspelt
        // name shows the choices.
        std::string names;
        for (const GroupAction& candidate : file.Actions())
            names += (names.empty() ? "" : ", ") + candidate.name;
        throw UsageError("a " + std::string(file.KindName()) + " file has no action \"" + name + "\" (" + names + ")");
    }
    // A known name whose sprite is absent is a failure of the file rather than a usage error.
    if (action->sprite == nullptr)
        throw CommandFailure(file.Path(), "holds no " + action->name + " sprite");
    return *action;
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, [](const ParsedArgs& parsed) {
        const bool half = parsed.Has("--half");
        const int32_t direction = ParseDirection(parsed.Value("--direction", "4"));
        const Ground ground = Ground::Parse(parsed.Value("--ground", "checker"));
        // The output suffix is checked before the sprite file is loaded, so a wrong name fails
        // without reading anything.
        RequireOutputSuffix(parsed.positionals[1], ".webp");
        auto file = LoadSpriteFile(parsed.positionals[0]);
        const GroupAction& action = ChooseAction(*file, parsed);
        Sprite& sprite = *action.sprite;
        // An action with no record or zero steps gives no frame to write, so it is refused here
        // rather than producing an empty animation.
        if (action.anim == nullptr || action.anim->numFrames == 0)
            throw CommandFailure(file->Path(), "the " + action.name + " action has no animation steps");
        Anim& anim = *action.anim;

        // The animation is passed so that the cell and hot point make room for the move deltas as
        // well as the frames.
        const CellGeometry cell = CellFor(sprite, half, &anim);
        if (cell.tooLarge)
            throw CommandFailure(file->Path(), "the " + action.name +
                                                   " hot points or move deltas lie too far outside the frames to draw");
        const Playback playback = PlayOnePass(anim);
        // The pixel count over all shown frames is widened to 64 bits before multiplying, so that
        // large cells with many frames cannot wrap around.
        RequirePreviewWithinBudget(file->Path(), "the " + action.name + " animation",
                                   uint64_t(cell.cellWidth) * uint64_t(cell.cellHeight) * playback.frames.size());

        // The last argument is 0 for a looping record and 1 for a record that plays once.
        WebpAnimWriter writer(cell.cellWidth, cell.cellHeight, playback.loops ? 0 : 1);
        SpriteCanvas canvas(cell.cellWidth, cell.cellHeight);
        const double scale = half ? 0.5 : 1.0;
        LibraryMessageCapture capture;
        for (const PlaybackFrame& shown : playback.frames) {
            // The canvas is reused for every frame, so the ground is refilled before each draw;
            // otherwise translucent steps would mix with the previous frame.
            canvas.FillGround(ground);
            const POINT delta = ScaledDelta(anim, shown.step, half);
            uint16_t level = 0, flags = 0;
            StepDrawing(anim, shown.step, level, flags);
            DrawActionFrame(canvas.Target(0, 0, cell.cellWidth, cell.cellHeight), sprite, anim.FrameAt(shown.step),
                            cell.hotX + delta.x, cell.hotY + delta.y, direction, scale, level, flags);
            // A step time can be 0 (a playback time of 5 over 10 steps gives 5 / 10 = 0), so each
            // frame is given at least 1 ms.
            if (!writer.AddFrame(canvas.ToRgb8(true), static_cast<int>(std::max<uint32_t>(shown.durationMs, 1))))
                throw CommandFailure(parsed.positionals[1], "libwebp refused a frame: " + writer.Error());
        }
        // The capture covers only the drawing; its messages are reported after the output is
        // written and the summary is printed.
        const std::string drawMessages = capture.Finish();

        std::string bytes;
        if (!writer.Finish(bytes))
            throw CommandFailure(parsed.positionals[1], "libwebp could not assemble the animation: " + writer.Error());
        // The output is opened only after Finish succeeds, so a failure in libwebp throws before
        // the output is created.
        AtomicOutput output(parsed.positionals[1]);
        output.WriteAll(bytes);
        output.Commit();
        std::printf("%s: %s, direction %d, %zu frames, %s\n", output.Path().c_str(), action.name.c_str(), direction,
                    playback.frames.size(), playback.loops ? "looping" : "played once");
        ReportLibraryWarnings(file->Path(), drawMessages);
        return 0;
    });
}

const SprtoolCommandRegistrar kRegistrar({"anim", "write an animated WebP preview of one action", Run});

} // namespace
