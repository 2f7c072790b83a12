/*
 * Tests the script side of the plain and faced sprites: Export writes a brace block of keyword
 * lines to a stdio stream, and Parse reads such a block back through a Token over a script file.
 * Script writes the block into a temporary file behind a placeholder token, and Exported captures
 * what Export writes. Round trips check that Parse takes exactly the block and nothing after it.
 * Broken blocks check the error text, the line it names and which fields a failure has already
 * set. The faced classes read five hot point pairs under SPRITE_HOT_POINTS in place of one pair.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "support/CapturedMessages.h"

using namespace sprite_test;
using testing_support::CapturedMessages;

namespace {

// A script whose first token is a placeholder, as in every group script: the
// tokenizer reads it on construction and the sprite's block follows.
struct Script {
    testing_support::TempDir dir;
    std::string path;

    // path is initialised from dir, which works only because dir is declared first and members are
    // built in declaration order; swapping the two fields would use a TempDir that is not built
    // yet.
    explicit Script(const std::string& block) : path((dir / "s.txt").string())
    {
        dir.WriteFile("s.txt", "0\n" + block);
    }
};

template <typename SpriteClass>
std::string Exported(const SpriteClass& sprite)
{
    // Export writes to a FILE*, so an anonymous temporary file collects the text; StreamText
    // flushes and rewinds it before reading, and closing it removes the file.
    FILE* stream = std::tmpfile();
    sprite.Export(stream);
    std::string text = StreamText(stream);
    std::fclose(stream);
    return text;
}

// Each field goes on its own tab-indented line inside a tab-indented brace pair, in a fixed order,
// and the block ends with a blank line.
TEST(SpriteScript, ExportWritesTheBlock)
{
    Sprite sprite;
    sprite.SetNumFrames(8);
    sprite.SetFirstFrame(1);
    sprite.SetWidth(96);
    sprite.SetHeight(72);
    sprite.SetHotPoint(48, 60);
    EXPECT_EQ(Exported(sprite),
              "\t{\n"
              "\t\tSPRITE_NUM_FRAMES\t8\n"
              "\t\tSPRITE_FIRST_FRAME\t1\n"
              "\t\tSPRITE_WIDTH\t96\n"
              "\t\tSPRITE_HEIGHT\t72\n"
              "\t\tSPRITE_HOT_POINT\t48 60\n"
              "\t}\n\n");
}

TEST(SpriteScript, ParseReadsBackWhatExportWrote)
{
    // Values at the ends of their ranges: the largest 16-bit first frame, width 1, a negative x
    // and the largest int32 y, all of which must survive Export then Parse.
    Sprite original;
    original.SetNumFrames(100);
    original.SetFirstFrame(65535);
    original.SetWidth(1);
    original.SetHeight(640);
    original.SetHotPoint(-7, 2147483647);

    // The word after the block lets the test check that Parse stops at the closing brace and
    // leaves the next token unread.
    Script script(Exported(original) + "AFTER");
    Token token(script.path.c_str());
    Sprite parsed;
    CapturedMessages messages;
    EXPECT_EQ(parsed.Parse(token), 1);
    EXPECT_EQ(messages.TakeOut(), "");
    EXPECT_EQ(parsed.GetNumFrames(), 100);
    EXPECT_EQ(parsed.GetFirstFrame(), 65535);
    EXPECT_EQ(parsed.GetWidth(), 1);
    EXPECT_EQ(parsed.GetHeight(), 640);
    EXPECT_EQ(parsed.GetHotPoint().x, -7);
    EXPECT_EQ(parsed.GetHotPoint().y, 2147483647);
    // Nothing past the closing brace was taken.
    EXPECT_EQ(token.Next(), kw::TOKEN_STRING);
}

// Numbers are truncated toward zero (2.9 gives 2, -2.9 gives -2, 4.5 gives 4), and the 16-bit
// fields keep only the low bits: 70000 becomes 4464 and -1 becomes 65535.
TEST(SpriteScript, ParseTruncatesNumbersAndKeepsLow16Bits)
{
    Script script(
        "{ SPRITE_NUM_FRAMES 2.9 SPRITE_FIRST_FRAME 70000 SPRITE_WIDTH -1 SPRITE_HEIGHT 3\n"
        "SPRITE_HOT_POINT -2.9 4.5 }");
    Token token(script.path.c_str());
    Sprite sprite;
    ASSERT_EQ(sprite.Parse(token), 1);
    EXPECT_EQ(sprite.GetNumFrames(), 2);
    EXPECT_EQ(sprite.GetFirstFrame(), 70000 & 0xFFFF);
    EXPECT_EQ(sprite.GetWidth(), 0xFFFF);
    EXPECT_EQ(sprite.GetHotPoint().x, -2);
    EXPECT_EQ(sprite.GetHotPoint().y, 4);
}

// A block Parse must refuse, with the text and line of its error.
struct BrokenBlock {
    const char* name;
    const char* block;
    const char* message; // after "ERR: <file> line <n>:", or "" for a silent failure
    int line;
    uint16_t numFrames; // what the fields read before the failure left
};

// Parse expects its keywords in one fixed order and fails at the first token that is not the one
// due; fields read before that keep their values, so numFrames is 8 once "SPRITE_NUM_FRAMES 8" is
// read and stays 0 when the failure comes earlier.
TEST(SpriteScript, ParseFailsOnABrokenBlock)
{
    const BrokenBlock cases[] = {
        {"no open brace", "SPRITE_NUM_FRAMES 8", "Expected open brace missing", 2, 0},
        {"keyword out of order", "{ SPRITE_NUM_FRAMES 8\nSPRITE_WIDTH 9",
         "Expected keword SPRITE_FIRST_FRAME not found", 3, 8},
        {"word for a number", "{ SPRITE_NUM_FRAMES eight", "Expected number not found", 2, 0},
        {"one hot point number",
         "{ SPRITE_NUM_FRAMES 8 SPRITE_FIRST_FRAME 1 SPRITE_WIDTH 2 SPRITE_HEIGHT 3\n"
         "SPRITE_HOT_POINT 48 }",
         "Expected number not found", 3, 8},
        {"plural hot point keyword",
         "{ SPRITE_NUM_FRAMES 8 SPRITE_FIRST_FRAME 1 SPRITE_WIDTH 2 SPRITE_HEIGHT 3\n"
         "SPRITE_HOT_POINTS 48 60 }",
         "Expected keword SPRITE_HOT_POINT not found", 3, 8},
        {"no close brace",
         "{ SPRITE_NUM_FRAMES 8 SPRITE_FIRST_FRAME 1 SPRITE_WIDTH 2 SPRITE_HEIGHT 3\n"
         "SPRITE_HOT_POINT 48 60\n\nSPRITE_WIDTH",
         "Expected close brace missing", 5, 8},
    };
    for (const BrokenBlock& c : cases) {
        SCOPED_TRACE(c.name);
        Script script(c.block);
        Token token(script.path.c_str());
        Sprite sprite;
        // The preset hot point shows that a failure before both hot point numbers are read leaves
        // it alone, including the case with a single number 48.
        sprite.SetHotPoint(5, 6);
        CapturedMessages messages;
        EXPECT_EQ(sprite.Parse(token), 0);
        const std::string out = messages.TakeOut();
        // An empty expected message means the failure must print nothing at all.
        if (*c.message == '\0')
            EXPECT_EQ(out, "");
        else
            EXPECT_EQ(out, "ERR: " + script.path + " line " + std::to_string(c.line) + ":" + c.message + "\n");
        EXPECT_EQ(sprite.GetNumFrames(), c.numFrames);
        // Only in this case are both hot point numbers read before the failure, so the preset is
        // not checked.
        if (std::string(c.name) != "no close brace") {
            EXPECT_EQ(sprite.GetHotPoint().x, 5);
            EXPECT_EQ(sprite.GetHotPoint().y, 6);
        }
    }
}

// Five pairs follow the plural keyword with no count in front of them.
const char kFacedBlock[] =
    "{ SPRITE_NUM_FRAMES 4 SPRITE_FIRST_FRAME 2 SPRITE_WIDTH 30 SPRITE_HEIGHT 40\n"
    "SPRITE_HOT_POINTS 10 20 11 21 12 22 13 23 14 24 }";

// The faced export puts SPRITE_HOT_POINTS on its own line and one pair per line at three tabs;
// exporting the reparsed text must give the same text, so Export and Parse agree in both
// directions.
TEST(FacedSpriteScript, ExportWritesFiveHotPointLinesThatParseReadsBack)
{
    Script script(kFacedBlock);
    Token token(script.path.c_str());
    FacedSprite sprite;
    ASSERT_EQ(sprite.Parse(token), 1);
    const std::string text = Exported(sprite);
    EXPECT_EQ(text,
              "\t{\n"
              "\t\tSPRITE_NUM_FRAMES\t4\n"
              "\t\tSPRITE_FIRST_FRAME\t2\n"
              "\t\tSPRITE_WIDTH\t30\n"
              "\t\tSPRITE_HEIGHT\t40\n"
              "\t\tSPRITE_HOT_POINTS\n"
              "\t\t\t10 20\n"
              "\t\t\t11 21\n"
              "\t\t\t12 22\n"
              "\t\t\t13 23\n"
              "\t\t\t14 24\n"
              "\t}\n\n");

    Script again(text);
    Token secondToken(again.path.c_str());
    FacedSprite reparsed;
    ASSERT_EQ(reparsed.Parse(secondToken), 1);
    EXPECT_EQ(Exported(reparsed), text);
}

// Nine numbers: the close brace where the tenth belongs is the error's spot.
TEST(FacedSpriteScript, HotPointsStopAtTheFirstIncompletePair)
{
    Script script(
        "{ SPRITE_NUM_FRAMES 4 SPRITE_FIRST_FRAME 2 SPRITE_WIDTH 30 SPRITE_HEIGHT 40\n"
        "SPRITE_HOT_POINTS 10 20 11 21 12 22 13 23 14 }");
    Token token(script.path.c_str());
    FacedSprite sprite;
    // Facing 4 is preset so the test can see that the unfinished fifth pair stores nothing, while
    // the four complete pairs before it are kept.
    sprite.SetHotPoint(4, -1, -2);
    CapturedMessages messages;
    EXPECT_EQ(sprite.Parse(token), 0);
    EXPECT_EQ(messages.TakeOut(), "ERR: " + script.path + " line 3:Expected number not found\n");
    EXPECT_EQ(sprite.GetHotPoint(3).x, 13);
    EXPECT_EQ(sprite.GetHotPoint(3).y, 23);
    EXPECT_EQ(sprite.GetHotPoint(4).x, -1);
    EXPECT_EQ(sprite.GetHotPoint(4).y, -2);
}

// The faced block fills the shadowed sprite's own per-facing points, which GetHotPoint(facing)
// returns.
TEST(FacedSpriteWshadowScript, ParsesTheFacedBlockIntoItsOwnHotPoints)
{
    Script script(kFacedBlock);
    Token token(script.path.c_str());
    FacedSpriteWshadow sprite;
    ASSERT_EQ(sprite.Parse(token), 1);
    EXPECT_EQ(sprite.GetNumFrames(), 4);
    EXPECT_EQ(sprite.GetHeight(), 40);
    for (uint16_t facing = 0; facing < kStoredFacings; ++facing) {
        EXPECT_EQ(sprite.GetHotPoint(facing).x, 10 + facing);
        EXPECT_EQ(sprite.GetHotPoint(facing).y, 20 + facing);
    }
    EXPECT_EQ(sprite.hotPoint.x, 0); // the plain sprite's point stays unused
}

} // namespace
