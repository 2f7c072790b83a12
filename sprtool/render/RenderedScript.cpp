/*
 * Writes the description script for a rendered sprite, using the sizes, hot point and timings the
 * Blender render reported. RenderedSpriteScript writes a commented header and then picks a body by
 * the script's kind letter: PlainBody for a good or an effect, UnitBody for anything else. Both
 * bodies build each action's sprite and animation blocks through SpriteAndAnimBlocks, and they
 * look actions up by name with Find. Each number is written with a trailing comment that tells
 * where it came from, so the script can be edited and built again.
 */
#include "sprtool/render/RenderedScript.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Returns the first rendered action with this exact, case-sensitive name, or nullptr when the
// render left that action out.
const RenderedAction* Find(const RenderedSprite& unit, const std::string& action)
{
    for (const RenderedAction& rendered : unit.actions)
        if (rendered.action == action)
            return &rendered;
    return nullptr;
}

// Lines longer than 511 characters are cut short by snprintf and are not reported. The format
// string and its values must match, as they must for printf.
std::string Format(const char* format, auto... values)
{
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// The hot point is the same for every facing, so a faced action gets five identical lines under
// SPRITE_HOT_POINTS, and a plain action gets one SPRITE_HOT_POINT. The frame data plays each frame
// once in order: 0 1 2 ... frames-1.
std::string SpriteAndAnimBlocks(const RenderedSprite& unit, const RenderedAction& action)
{
    std::string text = "\t{\n";
    text += Format("\t\tSPRITE_NUM_FRAMES\t%d\t# --frames: times evenly spaced over animation \"%s\"\n", action.frames,
                   action.animation.c_str());
    text += "\t\tSPRITE_FIRST_FRAME\t0\n";
    text += Format("\t\tSPRITE_WIDTH\t%d\t# --size\n", unit.width);
    text += Format("\t\tSPRITE_HEIGHT\t%d\n", unit.height);
    if (action.faced) {
        text += "\t\tSPRITE_HOT_POINTS\t# where the model's origin meets the ground, in every facing\n";
        for (int facing = 0; facing < 5; ++facing)
            text += Format("\t\t\t%d %d\n", unit.hotX, unit.hotY);
    } else {
        text +=
            Format("\t\tSPRITE_HOT_POINT\t%d %d\t# where the model's origin meets the ground\n", unit.hotX, unit.hotY);
    }
    text += "\t}\n\tANIM\t1\n\t{\n";
    text += Format("\t\tANIM_TYPE\t%d\t# %s\n", action.loops ? 1 : 0, action.loops ? "loops" : "played once");
    text += Format("\t\tANIM_NUM_FRAMES\t%d\n", action.frames);
    // The playback time is capped at 65535 ms, so an animation of 70000 ms is written as 65535.
    text += Format("\t\tANIM_PLAYBACK_TIME\t%d\t# the animation's length at %d frames a second\n",
                   std::min(action.milliseconds, 65535), action.fps);
    text += "\t\tANIM_DELAY\t0\n\t\tANIM_FRAME_DATA\n\t\t\t";
    for (int frame = 0; frame < action.frames; ++frame)
        text += Format(frame == 0 ? "%d" : " %d", frame);
    text += "\n\t\tANIM_MOVE_DELTAS\t0\n\t\tANIM_TRANSPARENCIES\t0\n\t}\n";
    return text;
}

// A unit's five actions in the script's order, its points after them.
std::string UnitBody(const RenderedSprite& unit)
{
    // Walks the five actions in a fixed script order. An action the render lacks is written as its
    // keyword followed by 0, with no blocks. The extra flag line is written only when the action
    // is present.
    std::string text = "UNIT_SPRITE\n{\n";
    const struct {
        const char* action;
        const char* keyword;
        const char* flag; // the line that follows the keyword when the action is there
    } order[] = {{"Move", "UNIT_SPRITE_MOVE", nullptr},
                 {"Attack", "UNIT_SPRITE_ATTACK", "\tUNIT_SPRITE_ATTACK_IS_DIRECTIONAL\t1\n"},
                 {"Idle", "UNIT_SPRITE_IDLE", nullptr},
                 {"Victory", "UNIT_SPRITE_VICTORY", "\tUNIT_SPRITE_IS_DEATH\t0\n"},
                 {"Work", "UNIT_SPRITE_WORK", nullptr}};
    for (const auto& entry : order) {
        const RenderedAction* action = Find(unit, entry.action);
        if (action == nullptr) {
            text += Format("\t%s\t0\t# the model has no animation for %s\n", entry.keyword, entry.action);
            continue;
        }
        text += Format("\t%s\t1\t# from animation \"%s\"\n", entry.keyword, action->animation.c_str());
        if (entry.flag != nullptr)
            text += entry.flag;
        text += SpriteAndAnimBlocks(unit, *action);
    }
    text += "\t# Where shots leave the unit: add sets of five points (one a facing) here.\n";
    text += "\tUNIT_SPRITE_FIREPOINTS\t0\n\tUNIT_SPRITE_FIREPOINTS_WORK\t0\n\tUNIT_SPRITE_MOVEOFFSETS\t0\n";
    text += "\t# Every shield point starts at the hot point: move each where the shield shows.\n";
    text += "\tUNIT_SPRITE_SHIELDPOINTS\t1\n\t{\n";
    // Shield points are written for all five actions and all five facings, present or not, each
    // set to the hot point, e.g. "120 80\t120 80..." when the hot point is (120, 80).
    for (const char* action : {"MOVE", "ATTACK", "IDLE", "VICTORY", "WORK"}) {
        text += Format("\t\tUNIT_SPRITE_SHIELDPOINTS_%s\t", action);
        for (int facing = 0; facing < 5; ++facing)
            text += Format(facing == 0 ? "%d %d" : "\t%d %d", unit.hotX, unit.hotY);
        text += "\n";
    }
    return text + "\t}\n}\n";
}

// A good's or an effect's one action (the effect without a flash).
std::string PlainBody(const RenderedSprite& sprite, const char* group, const char* keyword, const char* action)
{
    // The action must be in sprite.actions, because Find's result is dereferenced without a check.
    // The required action a render is asked for is the kind's first one, and for a good or an
    // effect it is the only one.
    const RenderedAction& rendered = *Find(sprite, action);
    std::string text = Format("%s\n{\n\t%s\t1\t# from animation \"%s\"\n", group, keyword, rendered.animation.c_str());
    text += SpriteAndAnimBlocks(sprite, rendered);
    // Only an effect gets the flash line, set to 0 because the render makes no flash frames.
    if (std::string(group) == "EFFECT_SPRITE")
        text += "\tEFFECT_SPRITE_FLASH\t0\t# not rendered: draw the flash frames and set 1\n";
    return text + "}\n";
}

} // namespace

// Writes four comment lines, then the line "0", then the body. The kind letter 'g' chooses a good,
// 'x' an effect, and any other letter gets the unit body.
std::string RenderedSpriteScript(const RenderedSprite& sprite, const SpriteScript& script, const std::string& modelName)
{
    std::string text =
        Format("# %s: rendered by sprtool render from %s\n", script.scriptName.c_str(), modelName.c_str());
    text += Format("# Orthographic camera at %g degrees, %g model units a pixel, Cycles at %d samples.\n",
                   sprite.elevation, sprite.pixelSize, sprite.samples);
    text += Format("# Frames and shadows are in ./%s/. Edit the points and timing below and run\n",
                   script.framesFolder.c_str());
    text += Format("# framesmith %s %d again; sprtool render --keep-script keeps this file.\n", script.Option().c_str(),
                   script.id);
    text += "0\n";
    if (script.kind == 'g')
        return text + PlainBody(sprite, "GOOD_SPRITE", "GOOD_SPRITE_IDLE", "Idle");
    if (script.kind == 'x')
        return text + PlainBody(sprite, "EFFECT_SPRITE", "EFFECT_SPRITE_PLAY", "Effect");
    return text + UnitBody(sprite);
}
