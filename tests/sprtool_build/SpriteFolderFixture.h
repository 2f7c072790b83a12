#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace sprtool_build_test {

// A folder with one small sprite of every kind, written from scratch:
//   gu07.txt  unit, Move in five facings  frames ./7/gu07ma1.0.tif ... ma5
//   gp07.txt  projectile, five facings    frames ./7/gp07ma1.0.tif ... ma5 (same folder as the unit)
//   gc008.txt city                        frame  ./8/gc008a.0.tif
//   gg09.txt  good                        frame  ./9/gg09a.0.tif and its shadow
//   gx06.txt  effect and flash            frames ./6/gx06ea.0.tif, ./6/gx06fa.0.tif
// The unit and the projectile take their ANIM block from anim1.txt by `import`.
void WriteSpriteFolder(const std::filesystem::path& dir);

// Scripts for adding sprites to the folder.
std::string FacedUnitScript();      // reads ./<id>/guNNma1.0.tif ... ma5, imports anim1.txt
std::string GoodScript(int frames); // reads ./<id>/ggNNa.0.tif ...

// A 4x4 Move frame for each of the five facings: <prefix>ma1.0.tif to ma5.
void WriteFacedFrames(const std::filesystem::path& folder, const std::string& prefix);
void WriteFrame(const std::filesystem::path& path, uint8_t shade);
void WriteShadow(const std::filesystem::path& path);

// The five scripts of WriteSpriteFolder.
const std::vector<std::string>& FixtureScripts();

// Runs `sprtool build ARGS` in `dir` with framesmith's folder also on PATH.
testing_support::RunResult RunBuild(const std::filesystem::path& dir, const std::vector<std::string>& args);
// The same with the given PATH and sprtool started as `sprtool` (any path).
testing_support::RunResult RunBuildWithPath(const std::string& sprtool, const std::filesystem::path& dir,
                                            const std::vector<std::string>& args, const std::string& path);

// The same with a shell script of `body` as framesmith ($1 the option, $2 the id).
testing_support::RunResult RunBuildWithStandIn(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                               const std::string& body);

// Scripts named in the "converted NAME" / "FAILED NAME" lines of a build
// whose output is not a terminal, in the order they appear.
std::vector<std::string> ConvertedScripts(const std::string& out);

// Dates every .spr under dir 50 seconds back and every other file and folder
// 100 seconds back, so that no input is within a tick of the file clock.
void AgeInputs(const std::filesystem::path& dir);
// Marks a file changed: dates it 10 seconds back.
void Touch(const std::filesystem::path& path);
void SetTimeFromNow(const std::filesystem::path& path, int seconds);

} // namespace sprtool_build_test
