// A script that breaks off or says something it should not fails the whole
// conversion at its first error: that one message, no follow-on errors, no
// frames read, status 1, and any earlier .spr left as it was.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// One-step animation block ending in a line break, so each use adds one line to the line numbers
// in the errors below.
const std::string kAnim =
    "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0 "
    "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }\n";
// Opens an 8 x 8 sprite block and ends the line, leaving the hot point and the closing brace to
// the text that follows.
const std::string kSizes = "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 8 SPRITE_HEIGHT 8\n";
// Ten hot point numbers, then the close brace; the first case gives only nine, so reading the
// tenth meets the brace.
const std::string kFaced = kSizes + "SPRITE_HOT_POINTS 1 2 3 4 5 6 7 8 9 10 }\n";
// A single SPRITE_HOT_POINT pair, then the close brace.
const std::string kPlain = kSizes + "SPRITE_HOT_POINT 4 4 }\n";
const std::string kNoUnitActions =
    "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 "
    "UNIT_SPRITE_WORK 0\n";

// One failing script: option sets the sprite type and so the script and output file names, and
// error is matched with the surrounding lines the test adds.
struct MalformedScript {
    const char* name;
    std::string option;
    std::string text;
    std::string error; // the one message expected, without its line break
};

// Script read for an option with id 5: -u gives gu05.txt and -g gives gg05.txt, while -c, used
// with a unit script below, gives gc005.txt.
std::string ScriptName(const std::string& option)
{
    if (option == "-c")
        return "gc005.txt";
    return std::string("g") + option[1] + "05.txt";
}

// Sprite file the same run would write, for example ./gx05.spr for -x and ./gc005.spr for -c.
std::string Output(const std::string& option)
{
    return "./g" + std::string(option == "-c" ? "c005" : std::string(1, option[1]) + "05") + ".spr";
}

TEST(MalformedScript, FailsTheConversionAtItsFirstError)
{
    const MalformedScript cases[] = {
        {"nine hot point numbers", "-u",
         "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 " + kSizes + "SPRITE_HOT_POINTS 1 2 3 4 5 6 7 8 9 }\n" + kAnim +
             "UNIT_SPRITE_ATTACK 0",
         "ERR: gu05.txt line 2:Expected number not found"},
        {"one hot point number", "-g",
         "0 GOOD_SPRITE {\nGOOD_SPRITE_IDLE 1 " + kSizes + "SPRITE_HOT_POINT 32 }\n" + kAnim + "}",
         "ERR: gg05.txt line 3:Expected number not found"},
        {"misspelt sprite keyword", "-x",
         "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 1 {\n SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0\n sprite_width 64\n"
         " SPRITE_HEIGHT 8 SPRITE_HOT_POINT 4 4 }\n" +
             kAnim + "EFFECT_SPRITE_FLASH 0 }",
         "ERR: gx05.txt line 3:Expected keword SPRITE_WIDTH not found"},
        {"cut off inside the sprite block", "-g", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 {",
         "ERR: gg05.txt line 1:Expected keword SPRITE_NUM_FRAMES not found"},
        {"cut off, Windows line ends", "-g", "0 GOOD_SPRITE {\r\nGOOD_SPRITE_IDLE 1\r\n{\r\nSPRITE_NUM_FRAMES\r\n",
         "ERR: gg05.txt line 5:Expected number not found"},
        {"broken ANIM block", "-p",
         "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 1 " + kFaced +
             "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 1 ANIM_DELAY 0 ANIM_FRAME_DATA 0 }\n"
             "PROJECTILE_SPRITE_FIREPOINTS 0 PROJECTILE_SPRITE_MOVEOFFSETS 0 }",
         "ERR: gp05.txt line 3:Expected number not found"},
        {"ANIM 0", "-c",
         "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 1 " + kPlain +
             "ANIM 0 UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0 }",
         "ERR: gc005.txt line 3:ANIM 0 is out of range: any number but 0 is allowed."},
        {"flash ANIM block cut short", "-x",
         "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 0 EFFECT_SPRITE_FLASH 1 " + kPlain + "ANIM 1 { ANIM_TYPE 0 }",
         "ERR: gx05.txt line 3:Expected keword ANIM_NUM_FRAMES not found"},
        {"fire point set of nine numbers", "-u", kNoUnitActions + "UNIT_SPRITE_FIREPOINTS 1 { 1 2 3 4 5 6 7 8 9 }",
         "ERR: gu05.txt line 2:Expected number not found"},
        {"word among the move offsets", "-u",
         kNoUnitActions + "UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0\nUNIT_SPRITE_MOVEOFFSETS 1 { 1 2 x",
         "ERR: gu05.txt line 3:Expected number not found"},
        {"shield points out of order", "-u",
         kNoUnitActions + "UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
                          "UNIT_SPRITE_SHIELDPOINTS 1 { UNIT_SPRITE_SHIELDPOINTS_ATTACK",
         "ERR: gu05.txt line 3:Expected keword UNIT_SPRITE_SHIELDPOINTS_MOVE not found"},
        {"projectile offsets short", "-p",
         "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS 0\n"
         "PROJECTILE_SPRITE_MOVEOFFSETS 1 { 1 2 3 4 5 6 7 8 9 }",
         "ERR: gp05.txt line 2:Expected number not found"},
    };
    for (const MalformedScript& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = ScriptName(c.option);
        // Only good scripts get "Good " before Processing; after that comes the one error and the
        // failure line, and nothing else.
        const std::string expected = std::string(c.option == "-g" ? "Good " : "") + "Processing '" + script + "'\n" +
                                     c.error + "\nError in conversion process.\n";
        // Each script runs twice, without and then with an earlier sprite file, to check that a
        // failed run neither creates that file nor changes it.
        for (bool earlierFile : {false, true}) {
            TempDir dir;
            dir.WriteFile(script, c.text);
            // Twenty bytes given by length, because the text holds a NUL that would end a plain C
            // string.
            const std::string previous("FRPS earlier bytes\0\x01", 20);
            if (earlierFile)
                dir.WriteFile(Output(c.option), previous);
            const RunResult result = RunProgram(FRAMESMITH_EXE, {c.option, "5"}, dir.Path());
            EXPECT_EQ(result.out, expected);
            EXPECT_EQ(result.err, "");
            // A malformed script ends with status 1 and prints nothing on stderr.
            EXPECT_EQ(result.exitCode, 1);
            if (earlierFile)
                EXPECT_EQ(dir.ReadFile(Output(c.option)), previous);
            else
                EXPECT_FALSE(dir.Exists(Output(c.option)));
        }
    }
}

} // namespace
