/*
 * Tests for unit, city and projectile groups. They cover imports of full and empty scripts with
 * fire points, move offsets and shield points, and the city rule that only idle is allowed. They
 * also cover script errors and their messages, an export round trip, and hot-point mirroring
 * across facings. Recording subclasses of the sprite classes show how Draw and HitTest choose a
 * sprite and a frame. Scripts are assembled from shared blocks, and frames are generated as TIFFs
 * named by id, action letters, facing and frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "GroupTestSupport.h"
#include "group/Anim.h"
#include "group/CitySpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

using group_test::Printed;
using group_test::WorkDir;

// One frame per facing; facing f has the hot point (10f, 10f + 1).
const char* kFacedBlock =
    "{ SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4\n"
    "  SPRITE_HOT_POINTS 0 1 10 11 20 21 30 31 40 41 }\n";
// Two anim frames, both showing image 0; the deltas give frame 1 the move (3, 4).
const char* kAnimBlock =
    "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 0 0\n"
    "  ANIM_MOVE_DELTAS 1 { 1 2 3 4 } ANIM_TRANSPARENCIES 0 }\n";

// A plain, non-faced sprite block with hot point (7, 8).
std::string PlainBlock(int numFrames)
{
    return "{ SPRITE_NUM_FRAMES " + std::to_string(numFrames) +
           " SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 SPRITE_HOT_POINT 7 8 }\n";
}

// Two fire-point sets, one work set, move offsets and a shield-point row per action. The brace
// closes the UNIT_SPRITE block, and the text after it is not parsed.
const char* kTrailingFields =
    "UNIT_SPRITE_FIREPOINTS 2 { 1 2 3 4 5 6 7 8 9 10 } { 11 12 13 14 15 16 17 18 19 20 }\n"
    "UNIT_SPRITE_FIREPOINTS_WORK 1 { -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 }\n"
    "UNIT_SPRITE_MOVEOFFSETS 1 { 5 5 6 6 7 7 8 8 9 9 }\n"
    "UNIT_SPRITE_SHIELDPOINTS 1 {\n"
    "  UNIT_SPRITE_SHIELDPOINTS_MOVE 1 1 1 1 1 1 1 1 1 1\n"
    "  UNIT_SPRITE_SHIELDPOINTS_ATTACK 2 2 2 2 2 2 2 2 2 2\n"
    "  UNIT_SPRITE_SHIELDPOINTS_IDLE 3 3 3 3 3 3 3 3 3 3\n"
    "  UNIT_SPRITE_SHIELDPOINTS_VICTORY 4 4 4 4 4 4 4 4 4 4\n"
    "  UNIT_SPRITE_SHIELDPOINTS_WORK 5 5 5 5 5 5 5 5 5 -5\n"
    "}\n"
    "} anything after the block is not read {";

// All five actions are present. The attack flag is written as 5 but reads back as 1, and victory
// is marked as a death.
std::string FullUnitScript()
{
    return std::string("0 UNIT_SPRITE {\n") + "UNIT_SPRITE_MOVE 1 " + kFacedBlock + kAnimBlock +
           "UNIT_SPRITE_ATTACK 1 UNIT_SPRITE_ATTACK_IS_DIRECTIONAL 5 " + kFacedBlock + kAnimBlock +
           "UNIT_SPRITE_IDLE 1 " + PlainBlock(2) + kAnimBlock + "UNIT_SPRITE_VICTORY 1 UNIT_SPRITE_IS_DEATH 1 " +
           PlainBlock(1) + kAnimBlock + "UNIT_SPRITE_WORK 1 " + kFacedBlock + kAnimBlock + kTrailingFields;
}

// Move, attack and work have one frame for each of facings 1 to 5; idle has two frames and victory
// one, both at facing 4 only.
void UnitFrames(const WorkDir& work)
{
    for (const char* action : {"ma", "aa", "wa"}) {
        for (int facing = 1; facing <= 5; ++facing) {
            work.Frame("5/gu05" + std::string(action) + std::to_string(facing) + ".0.tif");
        }
    }
    work.Frame("5/gu05ia4.0.tif");
    work.Frame("5/gu05ia4.1.tif");
    work.Frame("5/gu05va4.0.tif");
}

void ExpectSamePoints(const POINT* a, const POINT* b, int count)
{
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << "point " << i;
        EXPECT_EQ(a[i].y, b[i].y) << "point " << i;
    }
}

TEST(UnitImport, ReadsEveryActionAndTrailingField)
{
    WorkDir work;
    work.Write("gu05.txt", FullUnitScript());
    UnitFrames(work);
    UnitSpriteGroup group(1);
    int result = 0;
    std::string out = Printed([&] {
        result = group.Import(5, 1);
    });
    ASSERT_EQ(result, 1) << out;
    // One dot per frame loaded: Move 5 (five facings of one frame), Idle 2, Victory 1 and Work 5.
    EXPECT_EQ(out, "Processing 'gu05.txt'\n [Move.....]\n [Attack.....]\n [Idle..]\n [Victory.]\n [Work/A2.....]\n");

    for (int action : {0, 1, 4}) {
        ASSERT_NE(dynamic_cast<FacedSprite*>(group.GetSprite(action)), nullptr) << action;
    }
    // The idle sprite is plain, of type 0.
    EXPECT_EQ(group.GetSprite(2)->GetSpriteType(), 0);
    EXPECT_EQ(group.GetNumFrames(2), 2);
    for (int action = 0; action < 5; ++action) {
        ASSERT_NE(group.GetAnim(action), nullptr) << action;
        EXPECT_EQ(group.GetAnim(action)->deltas[1].y, 4);
    }
    EXPECT_EQ(group.GetAttackIsDirectional(), 1);
    EXPECT_EQ(group.GetIsDeath(), 1);

    EXPECT_EQ(group.GetFirePointCount(), 2);
    const POINT set0[5] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    const POINT set1[5] = {{11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20}};
    const POINT zeros[5] = {};
    ExpectSamePoints(group.GetFirePoints(0), set0, 5);
    ExpectSamePoints(group.GetFirePoints(1), set1, 5);
    // Sets 2 to 7 stay zero and index 8 gives null, so sets run from 0 to 7.
    ExpectSamePoints(group.GetFirePoints(7), zeros, 5);
    EXPECT_EQ(group.GetFirePoints(8), nullptr);
    EXPECT_EQ(group.GetWorkFirePointCount(), 1);
    EXPECT_EQ(group.GetWorkFirePoints(0)[4].y, -10);
    EXPECT_EQ(group.GetMoveOffsets()[4].x, 9);
    EXPECT_EQ(group.GetShieldPoints(2)[0].x, 3);
    EXPECT_EQ(group.GetShieldPoints(4)[4].y, -5);
}

// The unclosed block still imports, with no sprites, no anims and default shield points of (24,
// 24).
TEST(UnitImport, EmptyScriptKeepsDefaults)
{
    WorkDir work;
    work.Write("gu05.txt",
               "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 UNIT_SPRITE_VICTORY 0 "
               "UNIT_SPRITE_WORK 0 UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 "
               "UNIT_SPRITE_MOVEOFFSETS 0 UNIT_SPRITE_SHIELDPOINTS 0");
    UnitSpriteGroup group(1);
    int result = 0;
    std::string out = Printed([&] {
        result = group.Import(5, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "Processing 'gu05.txt'\n");
    for (int action = 0; action < 5; ++action) {
        EXPECT_EQ(group.GetSprite(action), nullptr);
        EXPECT_EQ(group.GetAnim(action), nullptr);
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(group.GetShieldPoints(action)[f].x, 24);
            EXPECT_EQ(group.GetShieldPoints(action)[f].y, 24);
        }
    }
    EXPECT_EQ(group.GetFirePointCount(), 0);
}

// Idle always has a block; any other action given "1" has no block after it.
std::string CityScript(const char* move, const char* attack, const char* victory, const char* work)
{
    return std::string("0 UNIT_SPRITE { UNIT_SPRITE_MOVE ") + move + " UNIT_SPRITE_ATTACK " + attack +
           " UNIT_SPRITE_IDLE 1 " + PlainBlock(1) + kAnimBlock + " UNIT_SPRITE_VICTORY " + victory +
           " UNIT_SPRITE_WORK " + work +
           " UNIT_SPRITE_FIREPOINTS 1 { 1 1 2 2 3 3 4 4 5 5 } UNIT_SPRITE_FIREPOINTS_WORK 0 "
           "UNIT_SPRITE_MOVEOFFSETS 0 UNIT_SPRITE_SHIELDPOINTS 0 }";
}

TEST(CityImport, OnlyIdleIsAllowed)
{
    struct Case {
        const char* name;
        std::string script;
        int result;
        std::string printed;
    };
    const std::string processing = "Processing 'gc005.txt'\n";
    // Move and attack are refused before the [City.] line, because they come before idle in the
    // script; victory and work are refused after it.
    const Case cases[] = {
        {"idle only", CityScript("0", "0", "0", "0"), 1, processing + " [City.]\n"},
        {"move", CityScript("1", "0", "0", "0"), 0, processing + "\n Illegal unit action (Move) for a city sprite.\n"},
        {"attack", CityScript("0", "1", "0", "0"), 0,
         processing + "\n Illegal unit action (Attack) for a city sprite.\n"},
        {"victory", CityScript("0", "0", "1", "0"), 0,
         processing + " [City.]\n\n Illegal unit action (Victory) for a city sprite.\n"},
        {"work", CityScript("0", "0", "0", "1"), 0,
         processing + " [City.]\n\n Illegal unit action (Work) for a city sprite.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir work;
        work.Write("gc005.txt", c.script);
        // City frames have no action or facing letters in their names.
        work.Frame("5/gc005a.0.tif");
        UnitSpriteGroup group(4);
        int result = 99;
        std::string out = Printed([&] {
            result = group.Import(5, 4);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out, c.printed);
        if (c.result == 1) {
            // The city's idle sprite is stored at index 2.
            ASSERT_NE(group.GetSprite(2), nullptr);
            EXPECT_NE(group.GetSprite(2)->GetFrame(0), nullptr);
            EXPECT_EQ(group.GetFirePointCount(), 1);
        }
    }
}

TEST(UnitImport, ScriptErrorsFailWithTheirMessage)
{
    const std::string head =
        "0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 0 UNIT_SPRITE_IDLE 0 "
        "UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0\n";
    struct Case {
        const char* name;
        std::string script;
        std::string message; // after the processing line
    };
    const Case cases[] = {
        {"no leading token", "UNIT_SPRITE { UNIT_SPRITE_MOVE 0", ""},
        {"attack without its direction flag",
         std::string("0 UNIT_SPRITE { UNIT_SPRITE_MOVE 0 UNIT_SPRITE_ATTACK 1 ") + kFacedBlock,
         "ERR: gu05.txt line 1:Expected keword UNIT_SPRITE_ATTACK_IS_DIRECTIONAL not found\n"},
        {"nine fire-point sets", head + "UNIT_SPRITE_FIREPOINTS 9 { 1 2 3 4 5 6 7 8 9 10 }",
         "ERR: gu05.txt line 2:UNIT_SPRITE_FIREPOINTS 9 is out of range: from 0 to 8 sets are allowed.\n"},
        {"negative fire-point count", head + "UNIT_SPRITE_FIREPOINTS -1",
         "ERR: gu05.txt line 2:UNIT_SPRITE_FIREPOINTS -1 is out of range: from 0 to 8 sets are allowed.\n"},
        {"nine work fire-point sets", head + "UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 9",
         "ERR: gu05.txt line 2:UNIT_SPRITE_FIREPOINTS_WORK 9 is out of range: from 0 to 8 sets are allowed.\n"},
        // The close brace stands where the fifth point belongs.
        {"set of four points", head + "UNIT_SPRITE_FIREPOINTS 1 { 1 2 3 4 5 6 7 8 }\nUNIT_SPRITE_FIREPOINTS_WORK 0",
         "ERR: gu05.txt line 2:Expected number not found\n"},
        {"missing shield keyword",
         head + "UNIT_SPRITE_FIREPOINTS 0 UNIT_SPRITE_FIREPOINTS_WORK 0 UNIT_SPRITE_MOVEOFFSETS 0 "
                "UNIT_SPRITE_SHIELDPOINTS 1 { UNIT_SPRITE_SHIELDPOINTS_ATTACK",
         "ERR: gu05.txt line 2:Expected keword UNIT_SPRITE_SHIELDPOINTS_MOVE not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir work;
        work.Write("gu05.txt", c.script);
        UnitSpriteGroup group(1);
        int result = 99;
        std::string out = Printed([&] {
            result = group.Import(5, 1);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "Processing 'gu05.txt'\n" + c.message);
    }
}

TEST(UnitImport, RefusedFacedSpriteFailsTheImport)
{
    WorkDir work;
    // SPRITE_NUM_FRAMES 101 is refused, so the import fails and no move sprite is kept.
    work.Write("gu05.txt", std::string("0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 ") +
                               "{ SPRITE_NUM_FRAMES 101 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 "
                               "SPRITE_HOT_POINTS 0 0 0 0 0 0 0 0 0 0 }" +
                               kAnimBlock + kTrailingFields);
    UnitSpriteGroup group(1);
    int result = 99;
    Printed([&] {
        result = group.Import(5, 1);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(group.GetSprite(0), nullptr);
}

TEST(UnitExport, ExportedScriptImportsToSameGroup)
{
    WorkDir work;
    work.Write("gu05.txt", FullUnitScript());
    UnitFrames(work);
    UnitSpriteGroup first(1);
    Printed([&] {
        ASSERT_EQ(first.Import(5, 1), 1);
    });
    // Clearing the flag before the export proves that the exported value comes from the group, not
    // from the script.
    first.SetAttackIsDirectional(0);
    // The export overwrites gu05.txt while the frames stay, so the second import reads the
    // exported script with the same images.
    first.Export("gu05.txt");
    EXPECT_TRUE(work.Read("gu05.txt").starts_with("#\n# This file was automatically generated by Cel-Bench\n"));

    UnitSpriteGroup second(1);
    std::string out = Printed([&] {
        ASSERT_EQ(second.Import(5, 1), 1);
    });
    EXPECT_EQ(out.find("ERR"), std::string::npos) << out;

    EXPECT_EQ(second.GetIsDeath(), 1);
    EXPECT_EQ(second.GetAttackIsDirectional(), 0);
    EXPECT_EQ(second.GetFirePointCount(), first.GetFirePointCount());
    EXPECT_EQ(second.GetWorkFirePointCount(), first.GetWorkFirePointCount());
    for (uint16_t set = 0; set < 8; ++set) {
        ExpectSamePoints(second.GetFirePoints(set), first.GetFirePoints(set), 5);
        ExpectSamePoints(second.GetWorkFirePoints(set), first.GetWorkFirePoints(set), 5);
    }
    ExpectSamePoints(second.GetMoveOffsets(), first.GetMoveOffsets(), 5);
    for (int action = 0; action < 5; ++action) {
        SCOPED_TRACE(action);
        ExpectSamePoints(second.GetShieldPoints(action), first.GetShieldPoints(action), 5);
        ASSERT_NE(second.GetSprite(action), nullptr);
        EXPECT_EQ(second.GetNumFrames(action), first.GetNumFrames(action));
        // Facings up to 7 include the mirrored ones.
        for (int facing = 0; facing < 8; ++facing) {
            EXPECT_EQ(second.GetHotPoint(action, facing).x, first.GetHotPoint(action, facing).x);
            EXPECT_EQ(second.GetHotPoint(action, facing).y, first.GetHotPoint(action, facing).y);
        }
        const Anim* a = first.GetAnim(action);
        const Anim* b = second.GetAnim(action);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->numFrames, a->numFrames);
        EXPECT_EQ(b->playbackTime, a->playbackTime);
        ExpectSamePoints(b->deltas, a->deltas, a->numFrames);
    }
}

// Facings 0 to 4 are stored and 5 to 7 mirror 3, 2 and 1. Facing 8 and a missing attack sprite
// give 0, and idle without its own sprite reads move's points.
TEST(UnitHotPoint, FacingsMirrorAndIdleFallsBackToMove)
{
    UnitSpriteGroup group(1);
    EXPECT_EQ(group.GetHotPoint(0, 3).x, 0);
    auto* move = new FacedSprite();
    for (uint16_t f = 0; f < 5; ++f) {
        move->SetHotPoint(f, 10 * f, 10 * f + 1);
    }
    group.SetSprite(0, move);
    struct Case {
        int action;
        int facing;
        int x;
    };
    // Case {0, 5, 30}: facing 5 reads stored facing 3, whose x is 10 * 3 = 30.
    const Case cases[] = {{0, 0, 0}, {0, 4, 40}, {0, 5, 30}, {0, 6, 20}, {0, 7, 10}, {2, 6, 20}, {0, 8, 0}, {1, 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(group.GetHotPoint(c.action, c.facing).x, c.x) << c.action << " " << c.facing;
    }
    auto* idle = new Sprite();
    idle->SetHotPoint(7, 8);
    group.SetSprite(2, idle);
    // A plain idle sprite's single hot point serves every facing.
    EXPECT_EQ(group.GetHotPoint(2, 6).x, 7);
    EXPECT_EQ(group.GetHotPoint(2, 6).y, 8);
}

// Record which frame each operation saw instead of drawing.
struct Calls {
    int draws = 0;
    int directionalDraws = 0;
    int hitTests = 0;
    // -1 means no recorded operation ran.
    int frame = -1;
};

// Records counts and the sprite's currentFrame instead of drawing, so a test sees which frame the
// group selected before the call.
class RecordingFacedSprite : public FacedSprite {
public:
    void Draw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.draws;
        calls.frame = currentFrame;
    }
    void DirectionalDraw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.directionalDraws;
        calls.frame = currentFrame;
    }
    int HitTest(int32_t, int32_t, int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.hitTests;
        calls.frame = currentFrame;
        // Returning 1 lets the group's result show whether this sprite was hit-tested.
        return 1;
    }
    Calls calls;
};

class RecordingSprite : public Sprite {
public:
    void Draw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.draws;
        calls.frame = currentFrame;
    }
    int HitTest(int32_t, int32_t, int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.hitTests;
        calls.frame = currentFrame;
        return 1;
    }
    Calls calls;
};

TEST(UnitDraw, ChoosesSpriteFrameAndDrawOperation)
{
    struct Case {
        const char* name;
        bool withIdle;
        int action;
        uint16_t frame;
        int forceMove;
        int directional;
        const char* drawn; // "move", "idle" or "none"
        int expectedFrame;
        bool directionalCall;
    };
    // Frame 3 is beyond the three-frame move sprite and falls back to 0. Attack and idle without
    // sprites fall back to move at frame 0, as does a forced move. Victory without a sprite and
    // action 9 draw nothing.
    const Case cases[] = {
        {"move", false, 0, 2, 0, 0, "move", 2, false},
        {"move by -2", false, -2, 1, 0, 1, "move", 1, true},
        {"frame beyond the sprite", false, 0, 3, 0, 0, "move", 0, false},
        {"attack without sprite", false, 1, 2, 0, 0, "move", 0, false},
        {"idle without sprite", false, 2, 2, 0, 0, "move", 0, false},
        {"idle", true, 2, 1, 0, 0, "idle", 1, false},
        {"forced move", true, 2, 1, 1, 0, "move", 0, false},
        {"victory without sprite", true, 3, 0, 0, 0, "none", -1, false},
        {"action beyond the table", true, 9, 0, 0, 0, "none", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitSpriteGroup group(1);
        auto* move = new RecordingFacedSprite();
        move->SetNumFrames(3);
        group.SetSprite(0, move);
        RecordingSprite* idle = nullptr;
        if (c.withIdle) {
            idle = new RecordingSprite();
            idle->SetNumFrames(2);
            group.SetSprite(2, idle);
        }
        // The argument order is action, frame, then position and drawing values, with the
        // force-move and directional flags last.
        group.Draw(c.action, c.frame, 0, 0, 3, 1.0, 0, 0, 0, c.forceMove, c.directional);
        Calls none;
        const Calls& moveCalls = move->calls;
        // When idle is absent, an empty Calls makes its checks read zero.
        const Calls& idleCalls = idle != nullptr ? idle->calls : none;
        const std::string drawn = c.drawn;
        EXPECT_EQ(moveCalls.draws + moveCalls.directionalDraws, drawn == "move" ? 1 : 0);
        EXPECT_EQ(idleCalls.draws, drawn == "idle" ? 1 : 0);
        if (drawn == "move") {
            EXPECT_EQ(moveCalls.frame, c.expectedFrame);
            EXPECT_EQ(moveCalls.directionalDraws, c.directionalCall ? 1 : 0);
        } else if (drawn == "idle") {
            EXPECT_EQ(idleCalls.frame, c.expectedFrame);
        }

        // Hit tests look at what Draw shows.
        int hit = group.HitTest(1, 1, c.action, c.frame, 0, 0, 3, 1.0, 0, 0, 0, c.forceMove);
        // HitTest returns 0 when nothing would be drawn.
        EXPECT_EQ(hit, drawn == "none" ? 0 : 1);
        if (drawn == "move") {
            EXPECT_EQ(moveCalls.hitTests, 1);
            EXPECT_EQ(moveCalls.frame, c.expectedFrame);
        } else if (drawn == "idle") {
            EXPECT_EQ(idleCalls.hitTests, 1);
            EXPECT_EQ(idleCalls.frame, c.expectedFrame);
        }
    }
}

TEST(UnitDestroy, SpritesAndExtraAnims)
{
    UnitSpriteGroup group(1);
    for (int action = 0; action < 5; ++action) {
        group.SetSprite(action, new Sprite());
        group.SetAnim(action, new Anim());
    }
    SpriteGroup& base = group;
    // Called through the base reference, it keeps the anims at 0 and 2 and clears those at 1, 3
    // and 4.
    base.DestroyExtraAnims();
    EXPECT_NE(group.GetAnim(0), nullptr);
    EXPECT_EQ(group.GetAnim(1), nullptr);
    EXPECT_NE(group.GetAnim(2), nullptr);
    EXPECT_EQ(group.GetAnim(3), nullptr);
    EXPECT_EQ(group.GetAnim(4), nullptr);
    base.DestroySprites();
    for (int action = 0; action < 5; ++action) {
        EXPECT_EQ(group.GetSprite(action), nullptr);
    }
}

TEST(CityGroupDraw, DrawsTheCurrentEntry)
{
    // `sprites` and `currentSprite` are public, so the test can pick entry 3 directly.
    CitySpriteGroup group(4);
    SpriteGroup& base = group;
    base.Draw(0, 0, 0, 1.0, 0, 0, 0); // empty entry: nothing
    auto* sprite = new RecordingSprite();
    group.sprites[3] = sprite;
    group.currentSprite = 3;
    base.Draw(0, 0, 0, 1.0, 0, 0, 0);
    EXPECT_EQ(sprite->calls.draws, 1);
}

// ---- projectile group ----

std::string ProjectileScript(const std::string& firePoints)
{
    // A two-frame faced move sprite followed by the given fire points; the last move offset is (5,
    // -5).
    return std::string("0 PROJECTILE_SPRITE {\nPROJECTILE_SPRITE_MOVE 1 ") +
           "{ SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4\n"
           "  SPRITE_HOT_POINTS 0 1 10 11 20 21 30 31 40 41 }\n" +
           kAnimBlock + firePoints + "\nPROJECTILE_SPRITE_MOVEOFFSETS 1 { 1 1 2 2 3 3 4 4 5 -5 }\n}";
}

TEST(ProjectileImport, ReadsSpriteFirePointsAndOffsets)
{
    WorkDir work;
    work.Write("gp03.txt", ProjectileScript("PROJECTILE_SPRITE_FIREPOINTS 2 { 1 2 3 4 5 6 7 8 9 10 } "
                                            "{ 11 12 13 14 15 16 17 18 19 20 }"));
    for (int facing = 1; facing <= 5; ++facing) {
        for (int frame = 0; frame < 2; ++frame) {
            work.Frame("3/gp03ma" + std::to_string(facing) + "." + std::to_string(frame) + ".tif");
        }
    }
    // Only facing 2, frame 1 has a shadow image; files count facings from 1, so it is read back as
    // facing index 1.
    work.Frame("3/gp03ms2.1.tif");
    ProjectileSpriteGroup group(2);
    int result = 0;
    std::string out = Printed([&] {
        result = group.Import(3);
    });
    ASSERT_EQ(result, 1);
    // Ten dots for five facings of two frames each; the shadow adds none.
    EXPECT_EQ(out, "Processing 'gp03.txt'\n [Move..........]\n");

    FacedSpriteWshadow* sprite = group.GetSprite(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(group.GetNumFrames(0), 2);
    EXPECT_NE(sprite->GetFacingFrame(4, 1), nullptr);
    EXPECT_NE(sprite->GetFacingShadow(1, 1), nullptr);
    EXPECT_EQ(sprite->GetFacingShadow(1, 0), nullptr);
    ASSERT_NE(group.GetAnim(0), nullptr);
    EXPECT_EQ(group.GetAnim(0)->numFrames, 2);

    EXPECT_EQ(group.GetFirePointCount(), 2);
    const POINT set1[5] = {{11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20}};
    const POINT zeros[5] = {};
    ExpectSamePoints(group.GetFirePoints(1), set1, 5);
    ExpectSamePoints(group.GetFirePoints(2), zeros, 5);
    EXPECT_EQ(group.GetFirePoints(8), nullptr);
    EXPECT_EQ(group.GetMoveOffsets()[4].y, -5);

    // Facing 6 mirrors stored facing 2, so x is 20; facing 4's y is 41; facing 9 is out of range
    // and gives 0.
    EXPECT_EQ(group.GetHotPoint(0, 6).x, 20);
    EXPECT_EQ(group.GetHotPoint(0, 4).y, 41);
    EXPECT_EQ(group.GetHotPoint(0, 9).x, 0);
}

TEST(ProjectileImport, FailuresAndTheirMessages)
{
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"not a projectile script", "0 GOOD_SPRITE {", ""},
        {"missing brace", "0 PROJECTILE_SPRITE PROJECTILE_SPRITE_MOVE 0",
         "ERR: gp03.txt line 1:Expected open brace missing\n"},
        {"nine fire-point sets", "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS 9",
         "ERR: gp03.txt line 1:PROJECTILE_SPRITE_FIREPOINTS 9 is out of range: from 0 to 8 sets are allowed.\n"},
        {"negative fire-point count",
         "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS -1 "
         "PROJECTILE_SPRITE_MOVEOFFSETS 0 }",
         "ERR: gp03.txt line 1:PROJECTILE_SPRITE_FIREPOINTS -1 is out of range: from 0 to 8 sets are allowed.\n"},
        {"nine numbers in a set",
         "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS 1 { 1 2 3 4 5 6 7 8 9 }",
         "ERR: gp03.txt line 1:Expected number not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir work;
        work.Write("gp03.txt", c.script);
        ProjectileSpriteGroup group(2);
        int result = 99;
        std::string out = Printed([&] {
            result = group.Import(3);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "Processing 'gp03.txt'\n" + c.message);
    }
}

TEST(ProjectileImport, EmptyScriptSucceeds)
{
    WorkDir work;
    work.Write("gp03.txt",
               "0 PROJECTILE_SPRITE { PROJECTILE_SPRITE_MOVE 0 PROJECTILE_SPRITE_FIREPOINTS 0 "
               "PROJECTILE_SPRITE_MOVEOFFSETS 0 }");
    ProjectileSpriteGroup group(2);
    int result = 0;
    Printed([&] {
        result = group.Import(3);
    });
    // With no sprite, hot points read as 0.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(group.GetSprite(0), nullptr);
    EXPECT_EQ(group.GetHotPoint(0, 2).x, 0);
}

class RecordingShadowSprite : public FacedSpriteWshadow {
public:
    void Draw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.draws;
        calls.frame = currentFrame;
    }
    void DirectionalDraw(int32_t, int32_t, int32_t, double, uint16_t, uint16_t, uint16_t) override
    {
        ++calls.directionalDraws;
        calls.frame = currentFrame;
    }
    Calls calls;
};

TEST(ProjectileDraw, DrawsImageThroughTheChosenOperation)
{
    ProjectileSpriteGroup group(2);
    group.Draw(0, 0, 0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 0); // no sprite: nothing
    auto* sprite = new RecordingShadowSprite();
    sprite->SetNumFrames(2);
    sprite->AllocFrameArrays(); // empty shadow entries: the shadow draws show nothing
    group.SetSprite(0, sprite);
    // Frame 1 with a final flag of 0 goes through Draw; the call after it, with the flag set to 1,
    // goes through DirectionalDraw at frame 0.
    group.Draw(0, 1, 10, 10, 12, 14, 2, 1.0, 0, 0, 0, 0, 0);
    EXPECT_EQ(sprite->calls.draws, 1);
    EXPECT_EQ(sprite->calls.frame, 1);
    group.Draw(0, 0, 10, 10, 12, 14, 2, 1.0, 0, 0, 0, 0, 1);
    EXPECT_EQ(sprite->calls.directionalDraws, 1);
    EXPECT_EQ(sprite->calls.frame, 0);
}

} // namespace
