/*
 * Builds a throwaway sprite folder for tests of `sprtool build` and runs the tool against it in a
 * child process. WriteSpriteFolder writes text scripts assembled from the shared blocks below,
 * along with the 4x4 TIFF frames those scripts name. The Run* helpers change into the folder, set
 * PATH and exec `sprtool build`, then return the child's captured output and status.
 * ConvertedScripts reads script names back out of that output. AgeInputs, Touch and SetTimeFromNow
 * set modification times, so a test controls which files a build sees as newer than its outputs.
 */
#include "sprtool_build/SpriteFolderFixture.h"

#include "support/TiffFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace sprtool_build_test {

namespace fs = std::filesystem;
using testing_support::RunResult;

namespace {

// A one-frame ANIM block, pasted inline into some scripts and written on its own as anim1.txt for
// the scripts that import it.
const char kAnimBlock[] =
    "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0\n"
    "  ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";

// A single SPRITE_HOT_POINT, used by the sprites without facings: city, good, effect and flash.
const char kPlainBlock[] =
    "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4\n"
    "  SPRITE_HOT_POINT 2 3 }\n";

// Five hot-point pairs, one for each of the five facings that WriteFacedFrames writes.
const char kFacedBlock[] =
    "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4\n"
    "  SPRITE_HOT_POINTS 2 3 2 3 2 3 2 3 2 3 }\n";

void WriteText(const fs::path& path, const std::string& text)
{
    // Parent folders are made first, so a caller can write a file into a folder that does not
    // exist yet.
    fs::create_directories(path.parent_path());
    testing_support::WriteBinaryFile(path, text);
}

} // namespace

void WriteFrame(const fs::path& path, uint8_t shade)
{
    fs::create_directories(path.parent_path());
    // Three opaque pixels inside a clear border (so that `sprtool check` finds
    // no art on the edge), the fourth, 10, left clear for WriteShadow.
    std::vector<uint8_t> rgba;
    // Pixels run row by row, with i = y * 4 + x. The border and index 10 are clear, which leaves
    // 5, 6 and 9 opaque; for example, i = 5 gives x = 1, y = 1. Green is i * 16, so pixels 5, 6
    // and 9 have greens 80, 96 and 144.
    for (int i = 0; i < 16; ++i) {
        const int x = i % 4;
        const int y = i / 4;
        if (x == 0 || x == 3 || y == 0 || y == 3 || i == 10)
            rgba.insert(rgba.end(), {0, 0, 0, 0}); // transparent pixels carry no colour
        else
            rgba.insert(rgba.end(), {shade, static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - shade), 255});
    }
    testing_support::WriteTiffRGBA(path, 4, 4, rgba);
}

void WriteShadow(const fs::path& path)
{
    // White background, one black shadow pixel over a transparent one of WriteFrame.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i) {
        // Only index 10 is black, the one interior pixel that WriteFrame leaves clear.
        const uint8_t level = i == 10 ? 0 : 255;
        rgba.insert(rgba.end(), {level, level, level, 255});
    }
    testing_support::WriteTiffRGBA(path, 4, 4, rgba);
}

void WriteFacedFrames(const fs::path& folder, const std::string& prefix)
{
    // Facings 1 to 5 get shades 40 to 200, so each facing's art differs; for example, facing 3
    // gives shade 120 in <prefix>ma3.0.tif.
    for (int facing = 1; facing <= 5; ++facing)
        WriteFrame(folder / (prefix + "ma" + std::to_string(facing) + ".0.tif"), static_cast<uint8_t>(facing * 40));
}

std::string FacedUnitScript()
{
    return std::string("0 UNIT_SPRITE {\n UNIT_SPRITE_MOVE 1\n") + kFacedBlock +
           " import \"anim1.txt\"\n"
           " UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0\n"
           " UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
           " UNIT_SPRITE_SHIELDPOINTS 0\n}\n";
}

std::string GoodScript(int frames)
{
    // The frames argument changes only SPRITE_NUM_FRAMES; the caller must write that many frame
    // files.
    return "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1\n{ SPRITE_NUM_FRAMES " + std::to_string(frames) +
           " SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 SPRITE_HOT_POINT 2 3 }\n" + kAnimBlock + "}\n";
}

void WriteSpriteFolder(const fs::path& dir)
{
    WriteText(dir / "anim1.txt", std::string("# one frame, shared\n") + kAnimBlock);

    // The unit and the projectile both put their frames in folder 7, kept apart only by their
    // gu07/gp07 prefixes.
    WriteText(dir / "gu07.txt", "# a unit that only moves\n" + FacedUnitScript());
    WriteFacedFrames(dir / "7", "gu07");

    WriteText(dir / "gp07.txt", std::string("0 PROJECTILE_SPRITE {\n PROJECTILE_SPRITE_MOVE 1\n") + kFacedBlock +
                                    " import \"anim1.txt\"\n"
                                    " PROJECTILE_SPRITE_FIREPOINTS 0 PROJECTILE_SPRITE_MOVEOFFSETS 0\n}\n");
    WriteFacedFrames(dir / "7", "gp07");

    WriteText(dir / "gc008.txt", std::string("0 UNIT_SPRITE {\n UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0\n"
                                             " UNIT_SPRITE_IDLE 1\n") +
                                     kPlainBlock + kAnimBlock +
                                     " UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0\n"
                                     " UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
                                     " UNIT_SPRITE_SHIELDPOINTS 0\n}\n");
    WriteFrame(dir / "8" / "gc008a.0.tif", 90);

    WriteText(dir / "gg09.txt", GoodScript(1));
    WriteFrame(dir / "9" / "gg09a.0.tif", 120);
    WriteShadow(dir / "9" / "gg09s.0.tif");

    // The effect script holds two sprite blocks, each with its own hot point and ANIM block, and
    // each has its own frame file in folder 6.
    WriteText(dir / "gx06.txt", std::string("0 EFFECT_SPRITE {\n EFFECT_SPRITE_PLAY 1\n") + kPlainBlock + kAnimBlock +
                                    " EFFECT_SPRITE_FLASH 1\n" + kPlainBlock + kAnimBlock + "}\n");
    WriteFrame(dir / "6" / "gx06ea.0.tif", 200);
    WriteFrame(dir / "6" / "gx06fa.0.tif", 250);
}

const std::vector<std::string>& FixtureScripts()
{
    // The names are in lexical order; the static is built once and shared by every caller.
    static const std::vector<std::string> scripts = {"gc008.txt", "gg09.txt", "gp07.txt", "gu07.txt", "gx06.txt"};
    return scripts;
}

RunResult RunBuildWithPath(const std::string& sprtool, const fs::path& dir, const std::vector<std::string>& args,
                           const std::string& path)
{
    // The lambda runs in the forked child. A failed chdir exits with 126 and a failed execv with
    // 127, and the parent reads these as ordinary exit statuses.
    return testing_support::RunInChild([&] {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("PATH", path.c_str(), 1);
        // argv[0] is the path as given, so a symlink keeps its own name. The pointers refer to the
        // caller's strings, which outlive the child because RunInChild waits for it.
        std::vector<char*> argv{const_cast<char*>(sprtool.c_str()), const_cast<char*>("build")};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(sprtool.c_str(), argv.data());
        _exit(127);
    });
}

RunResult RunBuild(const fs::path& dir, const std::vector<std::string>& args)
{
    // Puts the folder of the built framesmith first on PATH, ahead of the system folders.
    return RunBuildWithPath(SPRTOOL_EXE, dir, args, fs::path(FRAMESMITH_EXE).parent_path().string() + ":/usr/bin:/bin");
}

RunResult RunBuildWithStandIn(const fs::path& dir, const std::vector<std::string>& args, const std::string& body)
{
    testing_support::TempDir bin;
    // The body follows a shebang line, and the file is made executable for its owner only.
    WriteText(bin / "framesmith", "#!/bin/sh\n" + body);
    fs::permissions(bin / "framesmith", fs::perms::owner_all);
    // sprtool takes the framesmith beside it first.
    fs::create_symlink(SPRTOOL_EXE, bin / "sprtool");
    // The temporary bin folder is removed when this function returns, which is only after
    // RunInChild has waited for the child.
    return RunBuildWithPath((bin / "sprtool").string(), dir, args, bin.Path().string() + ":/usr/bin:/bin");
}

std::vector<std::string> ConvertedScripts(const std::string& out)
{
    std::vector<std::string> scripts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // A line counts only if it starts with "[", and the name is everything after the marker;
        // for example, "[1/5] converted gu07.txt" gives "gu07.txt".
        for (const std::string marker : {" converted ", " FAILED "}) {
            const std::size_t at = line.find(marker);
            if (line.rfind("[", 0) == 0 && at != std::string::npos)
                scripts.push_back(line.substr(at + marker.size()));
        }
    }
    return scripts;
}

void SetTimeFromNow(const fs::path& path, int seconds)
{
    // The offset is measured from now on the file clock, so a negative number of seconds dates the
    // file in the past.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

void AgeInputs(const fs::path& dir)
{
    // The walk includes the folders themselves. Each .spr ends up 50 seconds older than now and
    // each input 100 seconds, so the outputs start out newer than their inputs.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        SetTimeFromNow(entry.path(), entry.path().extension() == ".spr" ? -50 : -100);
}

void Touch(const fs::path& path)
{
    // At 10 seconds back, the file is newer than a .spr aged by AgeInputs, so a build treats it as
    // changed.
    SetTimeFromNow(path, -10);
}

} // namespace sprtool_build_test
