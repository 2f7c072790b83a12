// check's repair of a script with a syntax error in one action: the action
// becomes absent, and everything else stays where the tokenizer saw it.
#include "sprtool/batch/ScriptResume.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using testing_support::TempDir;

// A good's script has one action; a unit's several, then its point sets.
const char kUnit[] =
    "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 { SPRITE_NUM_FRAMES x }\n"
    " UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0\n"
    " UNIT_SPRITE_FIREPOINTS x UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
    " UNIT_SPRITE_SHIELDPOINTS 0 }\n";

// Writes the text to script.txt in a fresh folder and asks for the repair of the action holding
// the error at the given line and column. The kind is 'u', 'g' or 'x', as in the cases.
std::optional<std::string> Repaired(const std::string& text, char kind, int line, int column)
{
    TempDir dir;
    dir.WriteFile("script.txt", text);
    return WithoutBrokenAction(text, (dir / "script.txt").string(), dir.Path().string(), kind, line, column);
}

TEST(ScriptResume, TheBrokenActionBecomesAbsentAndTheRestStaysInPlace)
{
    // The broken `1 { SPRITE_NUM_FRAMES x }` is 25 characters. It becomes "0" plus 24 spaces, so
    // every later character keeps its line and column.
    const std::string expected = "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0" + std::string(24, ' ') +
                                 "\n"
                                 " UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0\n"
                                 " UNIT_SPRITE_FIREPOINTS x UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0\n"
                                 " UNIT_SPRITE_SHIELDPOINTS 0 }\n";
    EXPECT_EQ(Repaired(kUnit, 'u', 1, 56), expected);

    // Lines ended by a lone CR are lines too.
    std::string crText = kUnit;
    std::string crExpected = expected;
    // Both the input and the expected text get every LF turned into CR.
    for (std::string* text : {&crText, &crExpected}) {
        for (char& c : *text)
            c = c == '\n' ? '\r' : c;
    }
    EXPECT_EQ(Repaired(crText, 'u', 1, 56), crExpected);
}

// Each case must give nullopt. The error lies before the first action, in the point sets, or in a
// sprite's last action, or the action at the error has no count to replace with 0: at column 34,
// UNIT_SPRITE_ATTACK follows UNIT_SPRITE_MOVE directly.
TEST(ScriptResume, OnlyAnActionThatAnotherSectionFollowsIsRepaired)
{
    struct Case {
        const char* what;
        std::string text;
        char kind;
        int line, column;
    };
    const Case cases[] = {
        {"an error in the point sets after the actions", kUnit, 'u', 3, 25},
        {"an error before the first action", "0 UNIT_SPRITE x UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0", 'u', 1, 15},
        {"a good's only action", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES x } }", 'g', 1, 56},
        {"an effect's last action", "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 0 EFFECT_SPRITE_FLASH x }", 'x', 1, 60},
        {"no room for the 0", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE UNIT_SPRITE_ATTACK 0", 'u', 1, 34},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Repaired(c.text, c.kind, c.line, c.column), std::nullopt) << c.what;
}

} // namespace
