/*
 * Round-trip tests for the .spr writing and reading of each group kind. Empty groups must write
 * files of a known size, with the kind word at byte 8. A faulty ANIM block must fail a good import
 * and leave no sprite or anim behind. Groups imported from scripts with generated TIFF frames must
 * reload through LoadFull with the same frames, hot points and anims, while LoadBasic yields a
 * reduced load. A file with a bad header must leave each group's load kind and sprites as they
 * were. The helpers compare frames as raw memory and compare anims field by field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GroupTestSupport.h"
#include "common/Memory.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

using group_test::Printed;
using group_test::WorkDir;

// Reads four bytes as a little-endian word, starting from the highest byte and shifting left:
// bytes 07 00 00 00 give 7. The caller must keep offset + 4 within the string.
uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    }
    return value;
}

// Two nulls count as equal and one null as different; otherwise the blocks must have the same
// MemSize and identical bytes.
bool SameFrame(const EncodedFrame* a, const EncodedFrame* b)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return MemSize(a) == MemSize(b) && std::memcmp(a, b, MemSize(a)) == 0;
}

// The ASSERTs here return only from this helper. The loop walks a's frame count and reads b's
// arrays at the same indices.
void ExpectSameAnim(const Anim* a, const Anim* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, a->type);
    EXPECT_EQ(b->numFrames, a->numFrames);
    EXPECT_EQ(b->playbackTime, a->playbackTime);
    EXPECT_EQ(b->delay, a->delay);
    for (uint16_t i = 0; i < a->numFrames; ++i) {
        EXPECT_EQ(b->frames[i], a->frames[i]);
        EXPECT_EQ(b->deltas[i].x, a->deltas[i].x);
        EXPECT_EQ(b->deltas[i].y, a->deltas[i].y);
        EXPECT_EQ(b->transparencies[i], a->transparencies[i]);
    }
}

// Even an empty group saves a valid file, whose size depends only on its kind.
TEST(GroupSave, EachGroupWritesItsFileKind)
{
    WorkDir work;
    GoodSpriteGroup good(5);
    UnitSpriteGroup unit(1);
    ProjectileSpriteGroup projectile(2);
    EffectSpriteGroup effect(3);
    EXPECT_TRUE(good.Save("good.spr"));
    EXPECT_TRUE(unit.Save("unit.spr"));
    EXPECT_TRUE(projectile.Save("projectile.spr"));
    EXPECT_TRUE(effect.Save("effect.spr"));
    struct Case {
        const char* file;
        uint32_t kind;
        size_t size;
    };
    // Good and effect files are 20 bytes when empty, while unit and projectile files also carry
    // fixed tables. The kind words are 7, 4, 5 and 6.
    for (const Case& c : {Case{"good.spr", 7, 20}, Case{"unit.spr", 4, 940}, Case{"projectile.spr", 5, 382},
                          Case{"effect.spr", 6, 20}}) {
        SCOPED_TRACE(c.file);
        std::string bytes = work.Read(c.file);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(U32At(bytes, 8), c.kind);
    }
}

// An Anim block whose frame list breaks off still yields a complete record,
// so the group saves without reading a missing array.
// A broken ANIM block fails the import before the frames are read, and the
// group keeps nothing half-read for a save.
TEST(GroupSave, BrokenAnimBlockFailsTheImport)
{
    WorkDir work;
    work.Write("gg07.txt",
               "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 "
               "SPRITE_HEIGHT 4 SPRITE_HOT_POINT 0 0 } ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 3 "
               "ANIM_PLAYBACK_TIME 9 ANIM_DELAY 0 ANIM_FRAME_DATA 2 oops }");
    // The frame exists, so the failure can come only from the script.
    work.Frame("7/gg07a.0.tif");
    GoodSpriteGroup group(5);
    std::string out = Printed([&] {
        // Import without a folder reads gg07.txt from the current directory and returns 0 on
        // failure.
        EXPECT_EQ(group.Import(7), 0);
    });
    EXPECT_EQ(out, "Good Processing 'gg07.txt'\nERR: gg07.txt line 1:Expected number not found\n");
    // Neither the sprite parsed before the ANIM block nor the broken anim is kept.
    EXPECT_EQ(group.GetSprite(0), nullptr);
    EXPECT_EQ(group.GetAnim(0), nullptr);
}

TEST(GroupLoad, GoodGroupLoadsWhatItSaved)
{
    WorkDir work;
    // A two-frame sprite with a negative hot-point y, and an anim with explicit move deltas and
    // transparencies for its frame list.
    work.Write("gg07.txt",
               "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 "
               "SPRITE_HEIGHT 4 SPRITE_HOT_POINT 3 -4 } ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 2 "
               "ANIM_PLAYBACK_TIME 400 ANIM_DELAY 3 ANIM_FRAME_DATA 1 0 ANIM_MOVE_DELTAS 1 { 1 2 3 4 } "
               "ANIM_TRANSPARENCIES 1 { 5 6 } } }");
    // The images are 6x5 although the script says 4x4; the loaded width of 6 shows that the width
    // comes from the image.
    work.Frame("7/gg07a.0.tif", 6, 5, 10);
    work.Frame("7/gg07a.1.tif", 6, 5, 250);
    GoodSpriteGroup saved(5);
    Printed([&] {
        ASSERT_EQ(saved.Import(7), 1);
    });
    ASSERT_TRUE(saved.Save("gg07.spr"));

    GoodSpriteGroup loaded(5);
    // The preset 7 shows that a successful LoadFull overwrites the load kind, here with 1.
    loaded.SetLoadKind(7);
    ASSERT_TRUE(loaded.LoadFull("gg07.spr"));
    EXPECT_EQ(loaded.GetLoadKind(), 1);
    const Sprite* a = saved.GetSprite(0);
    const Sprite* b = loaded.GetSprite(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetNumFrames(), 2);
    EXPECT_EQ(b->GetWidth(), 6);
    EXPECT_EQ(b->GetHotPoint().y, -4);
    for (uint16_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(SameFrame(a->GetFrame(i), b->GetFrame(i))) << i;
        // Half frames are saved and restored along with the full frames.
        EXPECT_TRUE(SameFrame(a->GetHalfFrame(i), b->GetHalfFrame(i))) << i;
    }
    ExpectSameAnim(saved.GetAnim(0), loaded.GetAnim(0));

    GoodSpriteGroup basic(5);
    // A basic load reports load kind 0, one frame and a playback time of 200 where the script gave
    // 400.
    ASSERT_TRUE(basic.LoadBasic("gg07.spr"));
    EXPECT_EQ(basic.GetLoadKind(), 0);
    EXPECT_EQ(basic.GetNumFrames(0), 1);
    EXPECT_EQ(basic.GetAnim(0)->GetPlaybackTime(), 200);
}

TEST(GroupLoad, RefusedFileLeavesGroupUnchanged)
{
    WorkDir work;
    // The explicit length keeps the embedded NULs. The kind word at byte 8 reads 7, the good kind,
    // yet the file is refused.
    work.Write("bad.spr", std::string("XXXX\3\0\1\0\7\0\0\0\0\0\0\0", 16));
    GoodSpriteGroup good(5);
    UnitSpriteGroup unit(1);
    ProjectileSpriteGroup projectile(2);
    EffectSpriteGroup effect(3);
    // Presetting the load kind to 7 reveals whether a failed load touches it.
    good.SetLoadKind(7);
    unit.SetLoadKind(7);
    projectile.SetLoadKind(7);
    effect.SetLoadKind(7);
    std::string out = Printed([&] {
        // The good group goes through LoadBasic and the others through LoadFull, so both paths are
        // covered.
        EXPECT_FALSE(good.LoadBasic("bad.spr"));
        EXPECT_FALSE(unit.LoadFull("bad.spr"));
        EXPECT_FALSE(projectile.LoadFull("bad.spr"));
        EXPECT_FALSE(effect.LoadFull("bad.spr"));
    });
    EXPECT_NE(out.find("ERR: SpriteFileBAD FILE.  Looking for valid SPR."), std::string::npos) << out;
    EXPECT_EQ(good.GetLoadKind(), 7);
    EXPECT_EQ(unit.GetLoadKind(), 7);
    EXPECT_EQ(projectile.GetLoadKind(), 7);
    EXPECT_EQ(effect.GetLoadKind(), 7);
    EXPECT_EQ(good.GetSprite(0), nullptr);
}

TEST(GroupLoad, UnitGroupLoadsWhatItSaved)
{
    WorkDir work;
    // Five hot-point pairs, one for each stored facing.
    const char* faced =
        "{ SPRITE_NUM_FRAMES 2 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 "
        "SPRITE_HOT_POINTS 1 2 3 4 5 6 7 8 9 10 }";
    const char* anim =
        "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 100 ANIM_DELAY 0 ANIM_FRAME_DATA 1 0 "
        "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }";
    work.Write("gu05.txt", std::string("0 UNIT_SPRITE { UNIT_SPRITE_MOVE 1 ") + faced + anim +
                               " UNIT_SPRITE_ATTACK 1 UNIT_SPRITE_ATTACK_IS_DIRECTIONAL 1 " + faced + anim +
                               " UNIT_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 1 SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 "
                               "SPRITE_HEIGHT 4 SPRITE_HOT_POINT 2 2 } " +
                               anim +
                               " UNIT_SPRITE_VICTORY 0 UNIT_SPRITE_WORK 0 "
                               "UNIT_SPRITE_FIREPOINTS 1 { 1 2 3 4 5 6 7 8 9 10 } UNIT_SPRITE_FIREPOINTS_WORK 0 "
                               "UNIT_SPRITE_MOVEOFFSETS 1 { 0 1 0 2 0 3 0 4 0 5 } UNIT_SPRITE_SHIELDPOINTS 0 }");
    // Frames are named 5/gu05<action><facing>.<frame>.tif for move (ma) and attack (aa), facings 1
    // to 5; the shade differs per facing and frame, so matching frames cannot be swapped
    // unnoticed.
    for (const char* action : {"ma", "aa"}) {
        for (int facing = 1; facing <= 5; ++facing) {
            for (int frame = 0; frame < 2; ++frame) {
                work.Frame(
                    "5/gu05" + std::string(action) + std::to_string(facing) + "." + std::to_string(frame) + ".tif", 4,
                    4, static_cast<uint8_t>(facing * 40 + frame));
            }
        }
    }
    // The plain idle sprite reads only facing 4.
    work.Frame("5/gu05ia4.0.tif");
    UnitSpriteGroup saved(1);
    Printed([&] {
        ASSERT_EQ(saved.Import(5, 1), 1);
    });
    ASSERT_TRUE(saved.Save("gu05.spr"));

    UnitSpriteGroup loaded(1);
    ASSERT_TRUE(loaded.LoadFull("gu05.spr"));
    EXPECT_EQ(loaded.GetLoadKind(), 1);
    EXPECT_EQ(loaded.GetAttackIsDirectional(), 1);
    EXPECT_EQ(loaded.GetFirePointCount(), 1);
    EXPECT_EQ(loaded.GetFirePoints(0)[4].y, 10);
    EXPECT_EQ(loaded.GetMoveOffsets()[4].y, 5);
    // Shield points default to 24 when the script gives SHIELDPOINTS 0.
    EXPECT_EQ(loaded.GetShieldPoints(3)[2].x, 24);
    for (int action : {0, 1}) {
        auto* a = dynamic_cast<FacedSprite*>(saved.GetSprite(action));
        auto* b = dynamic_cast<FacedSprite*>(loaded.GetSprite(action));
        ASSERT_NE(b, nullptr);
        for (uint16_t f = 0; f < 5; ++f) {
            EXPECT_EQ(b->GetHotPoint(f).x, a->GetHotPoint(f).x);
            for (uint16_t i = 0; i < 2; ++i) {
                EXPECT_TRUE(SameFrame(a->GetFacingFrame(f, i), b->GetFacingFrame(f, i)));
            }
        }
        ExpectSameAnim(saved.GetAnim(action), loaded.GetAnim(action));
    }
    // VICTORY 0 leaves action 3 without a sprite.
    EXPECT_EQ(loaded.GetSprite(3), nullptr);

    UnitSpriteGroup basic(1);
    ASSERT_TRUE(basic.LoadBasic("gu05.spr"));
    EXPECT_EQ(basic.GetLoadKind(), 0);
    EXPECT_EQ(basic.GetNumFrames(0), 1);
    EXPECT_EQ(basic.GetSprite(1), nullptr); // a basic load keeps Move and Idle only
    // The idle sprite sits at index 2.
    EXPECT_NE(basic.GetSprite(2), nullptr);
}

TEST(GroupLoad, ProjectileAndEffectGroupsLoadWhatTheySaved)
{
    WorkDir work;
    ProjectileSpriteGroup projectile(2);
    // Builds the projectile by hand: a zero-frame shadowed faced sprite whose stored facing 2 has
    // the hot point (5, 6).
    auto* move = new FacedSpriteWshadow();
    move->SetNumFrames(0);
    move->SetHotPoint(2, 5, 6);
    move->AllocFrameArrays();
    projectile.SetSprite(0, move);
    projectile.SetAnim(0, new Anim());
    projectile.SetFirePointCount(1);
    projectile.GetFirePoints(0)[3] = POINT{-7, 7};
    ASSERT_TRUE(projectile.Save("gp03.spr"));
    ProjectileSpriteGroup loadedProjectile(2);
    ASSERT_TRUE(loadedProjectile.LoadFull("gp03.spr"));
    EXPECT_EQ(loadedProjectile.GetLoadKind(), 1);
    // Facing 6 reads the point stored for facing 2, so its y is 6.
    EXPECT_EQ(loadedProjectile.GetHotPoint(0, 6).y, 6);
    EXPECT_EQ(loadedProjectile.GetFirePointCount(), 1);
    EXPECT_EQ(loadedProjectile.GetFirePoints(0)[3].x, -7);

    // EFFECT_SPRITE_PLAY 0 leaves index 0 empty, and the flash sprite goes to index 1.
    work.Write("gx04.txt",
               "0 EFFECT_SPRITE { EFFECT_SPRITE_PLAY 0 EFFECT_SPRITE_FLASH 1 { SPRITE_NUM_FRAMES 1 "
               "SPRITE_FIRST_FRAME 0 SPRITE_WIDTH 4 SPRITE_HEIGHT 4 SPRITE_HOT_POINT 1 1 } ANIM 1 { ANIM_TYPE 0 "
               "ANIM_NUM_FRAMES 1 ANIM_PLAYBACK_TIME 5 ANIM_DELAY 0 ANIM_FRAME_DATA 0 ANIM_MOVE_DELTAS 0 "
               "ANIM_TRANSPARENCIES 0 } }");
    // The flash frame is named gx04fa.0.tif.
    work.Frame("4/gx04fa.0.tif");
    EffectSpriteGroup effect(3);
    Printed([&] {
        ASSERT_EQ(effect.Import(4), 1);
    });
    ASSERT_TRUE(effect.Save("gx04.spr"));
    EffectSpriteGroup loadedEffect(3);
    ASSERT_TRUE(loadedEffect.LoadFull("gx04.spr"));
    EXPECT_EQ(loadedEffect.GetSprite(0), nullptr);
    ASSERT_NE(loadedEffect.GetSprite(1), nullptr);
    EXPECT_TRUE(SameFrame(effect.GetSprite(1)->GetFrame(0), loadedEffect.GetSprite(1)->GetFrame(0)));
    ExpectSameAnim(effect.GetAnim(1), loadedEffect.GetAnim(1));
}

} // namespace
