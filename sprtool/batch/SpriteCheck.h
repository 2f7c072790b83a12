#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/batch/CheckDiagnostic.h"

// Checks one sprite without converting it: its script is read by the same
// group import framesmith runs (so what passes here, framesmith accepts),
// with the frames looked at instead of encoded, then every frame and shadow
// file, its pixels, the hot points and the ANIM frame numbers. Every problem
// found is reported, not only the first.
//
// `usedFrameFiles` gets every file framesmith would read for the frames, as it
// reads them: a frame or shadow, or the PNG read in its place, and the
// hand-drawn halves beside them (also those it reads only once a frame it
// refuses is fixed), relative to `dir` ("7/gu07ma1.0.half.tif"). Paths in the diagnostics are shown
// as `dir` joined with the name ("." left out). Every file is read through
// `dir`; the current folder is left as it is.
std::vector<CheckDiagnostic> CheckSprite(const std::filesystem::path& dir, const SpriteScript& script,
                                         std::set<std::string>* usedFrameFiles);

// A path inside `dir` as the diagnostics show it.
std::string ShownPath(const std::filesystem::path& dir, const std::string& relative);
