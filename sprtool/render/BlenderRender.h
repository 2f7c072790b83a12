#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One action as Blender rendered it.
struct RenderedAction {
    std::string action;    // "Move", "Attack", "Idle", "Victory", "Work" or "Effect"
    std::string animation; // the model's animation it came from
    bool faced = true;     // five facings, or the one plain facing
    bool loops = true;
    int frames = 0;
    int milliseconds = 0; // the animation's length
    int fps = 24;
};

// What a render made: the frames' size and hot point, and how they were made.
struct RenderedSprite {
    std::vector<RenderedAction> actions;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    double pixelSize = 0.0; // model units a pixel spans
    double elevation = 0.0;
    int samples = 0;
};

struct BlenderRequest {
    std::string blender;             // the program, absolute
    std::string script;              // framesmith-render.py, absolute
    std::filesystem::path model;     // absolute
    std::string shownModel;          // the model as the user named it, for messages
    std::filesystem::path framesDir; // where the frame and shadow files go, absolute
    std::string prefix;              // "gu42"
    char kind = 'u';                 // framesmith's letter: u, g or x
    int width = 96;
    int height = 96;
    double elevation = 30.0;
    int samples = 16;
    int frames = 8;
    // Each action and the animation name it is rendered from.
    std::vector<std::pair<std::string, std::string>> actions;
    std::string requiredAction; // stops the render when the model lacks it
};

// Runs Blender with the render script, showing its progress lines as they
// come. Throws CommandFailure naming the model when Blender or the script
// fails, with the script's own reason where it gave one.
RenderedSprite RunBlenderRender(const BlenderRequest& request);

// The render script: beside this program in a build tree, or in
// share/framesmith/ beside the bin/ folder it is installed in; "" when neither.
std::string FindRenderScript(const std::filesystem::path& self);
