/*
 * Checks the bytes that SaveGroup, SaveSingleSprite and the SpriteFile primitives write, and how a
 * save behaves when it is refused or fails. The hand-made frames, HandSprite and HandAnim have
 * their expected encodings spelled out as constants, so whole files can be compared with bytes
 * built from Bytes and Header. SaveAndRead saves a group to one fixed name and reads it back. The
 * save tests check that refused, failing or throwing saves leave an existing file as it was with
 * no second directory entry, and that they report through the error line, the return value or an
 * exception.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "SprFixtures.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFile.h"
#include "sprfile/SpriteFileIO.h"
#include "support/CapturedMessages.h"
#include "support/RunProgram.h"
#include "support/StoppedConversions.h"

using namespace spr_fixtures;
using testing_support::ReadBinaryFile;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

std::string PathIn(const TempDir& dir, const char* name)
{
    return (dir / name).string();
}

// Small hand-made frames whose bytes appear literally in the expected files.
// Width 4, height 2: an empty row, then four opaque pixels.
EncodedFrame* FrameA()
{
    return MakeFrame({2, 0xFFFF, 0, 0xFC04, 0x1111, 0x2222, 0x3333, 0x4444});
}
// Width 4, height 2: a transparent row, then a shadow row.
EncodedFrame* FrameB()
{
    return MakeFrame({2, 0, 1, 0xFA04, 0xFE04});
}
// Width 2, height 1: an alpha pixel, then a transparent one.
EncodedFrame* HalfA()
{
    return MakeFrame({1, 0, 0x0F80, 0x1234, 0xFA01});
}
EncodedFrame* HalfB()
{
    return MakeFrame({1, 0xFFFF});
}

// Each constant writes a frame's words as 16-bit values, which gives byte lengths of 16 for A, 10
// for B, 10 for HalfA and 4 for HalfB, the four lengths stored in kHandSpriteRecord.
const std::string kFrameABytes =
    Bytes().U16(2).U16(0xFFFF).U16(0).U16(0xFC04).U16(0x1111).U16(0x2222).U16(0x3333).U16(0x4444).str();
const std::string kFrameBBytes = Bytes().U16(2).U16(0).U16(1).U16(0xFA04).U16(0xFE04).str();
const std::string kHalfABytes = Bytes().U16(1).U16(0).U16(0x0F80).U16(0x1234).U16(0xFA01).str();
const std::string kHalfBBytes = Bytes().U16(1).U16(0xFFFF).str();

Sprite* HandSprite()
{
    Sprite* sprite = new Sprite();
    sprite->SetWidth(4);
    sprite->SetHeight(2);
    // The hot point (3, -4) has a negative coordinate, so the record checks that signed values are
    // stored intact.
    sprite->SetHotPoint(3, -4);
    sprite->SetFirstFrame(1);
    sprite->SetNumFrames(2);
    sprite->AllocFrameArrays();
    sprite->SetFrame(0, FrameA());
    sprite->SetFrame(1, FrameB());
    sprite->SetHalfFrame(0, HalfA());
    sprite->SetHalfFrame(1, HalfB());
    return sprite;
}

Anim* HandAnim()
{
    Anim* anim = new Anim();
    anim->type = 1;
    anim->numFrames = 2;
    anim->playbackTime = 400;
    anim->delay = 7;
    // frames[1] is never set; the expected animation record holds 0 in its place.
    anim->frames = MemAllocArray<uint16_t>(2);
    anim->deltas = MemAllocArray<POINT>(2);
    anim->transparencies = MemAllocArray<uint16_t>(2);
    anim->frames[0] = 1;
    anim->deltas[0] = {1, 2};
    anim->deltas[1] = {-3, 4};
    anim->transparencies[0] = 15;
    anim->transparencies[1] = 8;
    return anim;
}

// The record of HandSprite, then of HandAnim.
const std::string kHandSpriteRecord = Bytes()
                                          .U16(0)
                                          .U16(4)
                                          .U16(2)
                                          .Point(3, -4)
                                          .U16(1)
                                          .U16(2)
                                          .U32(16)
                                          .U32(10)
                                          .U32(10)
                                          .U32(4)
                                          .Raw(kFrameABytes)
                                          .Raw(kFrameBBytes)
                                          .Raw(kHalfABytes)
                                          .Raw(kHalfBBytes)
                                          .str();
// The fields are grouped by kind, not by step: type, step count, playback time and delay, then
// every frame index, then every delta, then every transparency.
const std::string kHandAnimRecord =
    Bytes().U16(1).U16(2).U16(400).U16(7).U16(1).U16(0).Point(1, 2).Point(-3, 4).U16(15).U16(8).str();

std::string SaveAndRead(const TempDir& dir, auto* group)
{
    // Every call writes out.spr in dir and replaces the previous result.
    const std::string path = PathIn(dir, "out.spr");
    EXPECT_TRUE(SaveGroup(path.c_str(), group));
    return ReadBinaryFile(path);
}

} // namespace

TEST(SpriteFilePrimitives, HeaderWordsAndPositions)
{
    TempDir dir;
    const std::string path = PathIn(dir, "h.spr");
    SpriteFile file(path.c_str());
    // Opening writes the 12-byte header at once: "FRPS", version 0x10003 and the kind, so the
    // position is already 12.
    ASSERT_EQ(file.OpenForWrite(7), SPRITEFILE_OK);
    EXPECT_EQ(file.Tell(), 12);
    // The value 0x10003 is stored as its low half only, 03 00, as the expected bytes show; the u32
    // that follows is written little-endian.
    EXPECT_EQ(file.WriteU16(0x10003), SPRITEFILE_OK);
    EXPECT_EQ(file.WriteU32(0xA1B2C3D4), SPRITEFILE_OK);
    EXPECT_EQ(file.CloseWrite(), SPRITEFILE_OK);
    EXPECT_EQ(ReadBinaryFile(path), Bytes()
                                        .Raw("FRPS")
                                        .Raw(std::string("\x03\x00\x01\x00\x07\x00\x00\x00", 8))
                                        .Raw(std::string("\x03\x00\xD4\xC3\xB2\xA1", 6))
                                        .str());
}

TEST(SpriteFileWriter, EmptyGroupsHaveFixedLayouts)
{
    TempDir dir;
    GoodSpriteGroup good(5);
    // An absent Idle is stored as offset 0xFFFFFFFF followed by a 0 word, where a stored Idle has
    // 1.
    EXPECT_EQ(SaveAndRead(dir, &good), Header(7) + Bytes().U32(0xFFFFFFFF).U32(0).str());

    EffectSpriteGroup effect(3);
    // Each absent effect sprite leaves a single 0 word, and its animation then stores nothing.
    EXPECT_EQ(SaveAndRead(dir, &effect), Header(6) + Bytes().U32(0).U32(0).str());

    UnitSpriteGroup unit(1);
    Bytes unitBody;
    // Five offset words, one per action, all marking the action absent.
    for (int i = 0; i < 5; ++i)
        unitBody.U32(0xFFFFFFFF);
    // The trailer holds the zeroed counts and point arrays; the 25 points default to (24, 24), and
    // the last two words are the flags.
    unitBody.Zeros(20).U16(0).Zeros(320).U16(0).Zeros(320).Zeros(40);
    for (int i = 0; i < 25; ++i)
        unitBody.Point(24, 24);
    unitBody.U16(0).U16(0);
    const std::string unitFile = SaveAndRead(dir, &unit);
    // 940 = 12 header bytes + 20 for the offset table + 20 for five action words + 888 for the
    // trailer.
    EXPECT_EQ(unitFile.size(), 940u);
    EXPECT_EQ(unitFile, Header(4) + unitBody.str());

    ProjectileSpriteGroup projectile(2);
    const std::string projectileFile = SaveAndRead(dir, &projectile);
    // 382 = 12 for the header + 4 for the offset + 4 for the presence word + 2 for the fire point
    // count + 360 zero bytes for 45 points.
    EXPECT_EQ(projectileFile.size(), 382u);
    EXPECT_EQ(projectileFile, Header(5) + Bytes().U32(0xFFFFFFFF).U32(0).U16(0).Zeros(360).str());
}

TEST(SpriteFileWriter, GoodGroupStoresIdleSpriteAfterItsOffset)
{
    TempDir dir;
    GoodSpriteGroup good(5);
    good.sprites[0] = HandSprite();
    good.anims[0] = HandAnim();
    // Offset 20 = 12 header bytes + 4 for the offset + 4 for the presence word; the sprite record
    // follows at once, then the animation.
    EXPECT_EQ(SaveAndRead(dir, &good), Header(7) + Bytes().U32(20).U32(1).str() + kHandSpriteRecord + kHandAnimRecord);
}

TEST(SpriteFileWriter, MissingFramesAndAbsentArraysAreStoredEmpty)
{
    TempDir dir;
    GoodSpriteGroup good(5);
    Sprite* idle = HandSprite();
    ReleaseEncodedFrame(idle->frames[1]);
    idle->frames[1] = nullptr; // image missing at import
    good.sprites[0] = idle;
    Anim* anim = new Anim(); // arrays never made by a failed parse
    anim->numFrames = 2;
    anim->playbackTime = 9;
    good.anims[0] = anim;
    // The missing frame is stored with length 0 and no bytes. The animation keeps its step count
    // of 2, with zero frame indexes and deltas and 15 for each transparency.
    const std::string expected = Header(7) + Bytes()
                                                 .U32(20)
                                                 .U32(1)
                                                 .U16(0)
                                                 .U16(4)
                                                 .U16(2)
                                                 .Point(3, -4)
                                                 .U16(1)
                                                 .U16(2)
                                                 .U32(16)
                                                 .U32(0)
                                                 .U32(10)
                                                 .U32(4)
                                                 .Raw(kFrameABytes)
                                                 .Raw(kHalfABytes)
                                                 .Raw(kHalfBBytes)
                                                 .U16(0)
                                                 .U16(2)
                                                 .U16(9)
                                                 .U16(0)
                                                 .U16(0)
                                                 .U16(0)
                                                 .Point(0, 0)
                                                 .Point(0, 0)
                                                 .U16(15)
                                                 .U16(15)
                                                 .str();
    EXPECT_EQ(SaveAndRead(dir, &good), expected);

    // A sprite without its animation gets an empty record; no null array is read.
    delete good.anims[0];
    good.anims[0] = nullptr;
    Sprite* bare = good.sprites[0];
    // With no frames there are no lengths, and the missing animation is stored as eight zero
    // bytes.
    bare->SetNumFrames(0);
    EXPECT_EQ(SaveAndRead(dir, &good),
              Header(7) + Bytes().U32(20).U32(1).U16(0).U16(4).U16(2).Point(3, -4).U16(1).U16(0).Zeros(8).str());
}

TEST(SpriteFileWriter, EffectGroupWritesPresenceWordsForSpritesAndAnimations)
{
    TempDir dir;
    EffectSpriteGroup effect(3);
    effect.sprites[0] = HandSprite();
    effect.anims[0] = HandAnim();
    effect.sprites[1] = HandSprite();
    // A presence word precedes each sprite and each animation: 1 and the record, or 0 alone.
    EXPECT_EQ(SaveAndRead(dir, &effect), Header(6) + Bytes().U32(1).str() + kHandSpriteRecord + Bytes().U32(1).str() +
                                             kHandAnimRecord + Bytes().U32(1).str() + kHandSpriteRecord +
                                             Bytes().U32(0).str());

    // An animation whose sprite is absent is not stored.
    delete effect.sprites[0];
    effect.sprites[0] = nullptr;
    // Sprite 0 is now absent, so only its 0 word is written and its animation is skipped. The
    // animation added for sprite 1 is stored after sprite 1's record.
    effect.anims[1] = HandAnim();
    EXPECT_EQ(SaveAndRead(dir, &effect),
              Header(6) + Bytes().U32(0).U32(1).str() + kHandSpriteRecord + Bytes().U32(1).str() + kHandAnimRecord);
}

TEST(SpriteFileWriter, UnitOffsetTablePointsAtPresentActions)
{
    TempDir dir;
    UnitSpriteGroup unit(1);
    unit.sprites[UnitSpriteGroup::ACTION_IDLE] = HandSprite();
    unit.anims[UnitSpriteGroup::ACTION_IDLE] = HandAnim();
    const std::string bytes = SaveAndRead(dir, &unit);
    // Idle is action 2. Its offset is 44 = 12 header bytes + 20 for the table + the three action
    // words 0, 0 and 1 that come before its record.
    const uint32_t expected[5] = {0xFFFFFFFF, 0xFFFFFFFF, 44, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int a = 0; a < 5; ++a)
        EXPECT_EQ(ReadU32At(bytes, 12 + 4 * a), expected[a]) << "action " << a;
    EXPECT_EQ(bytes.substr(32, 12), Bytes().U32(0).U32(0).U32(1).str());
    EXPECT_EQ(bytes.substr(44, kHandSpriteRecord.size() + kHandAnimRecord.size()), kHandSpriteRecord + kHandAnimRecord);
    // The file is the empty unit's 940 bytes plus the two records.
    EXPECT_EQ(bytes.size(), 940 + kHandSpriteRecord.size() + kHandAnimRecord.size());
}

TEST(SpriteFileWriter, FacedRecordStoresEachFacingInOrder)
{
    TempDir dir;
    UnitSpriteGroup unit(1);
    FacedSprite* move = MakeFacedSprite(2, 10, 6, 3);
    unit.sprites[UnitSpriteGroup::ACTION_MOVE] = move;
    unit.anims[UnitSpriteGroup::ACTION_MOVE] = HandAnim();
    unit.firePointCount = 3;
    unit.firePoints[7][4] = POINT{-7, 77};
    unit.isDeath = 1;

    Bytes record;
    // Type 1, width 10 and height 6, then the five hot points that MakeFacedSprite gave each
    // facing.
    record.U16(1).U16(10).U16(6);
    for (int f = 0; f < 5; ++f)
        record.Point(10 + f, -20 - f);
    record.U16(3).U16(2);
    // For each facing the record stores its two frame lengths, then its two half-frame lengths;
    // the frame data then follows, facing by facing, in the same order.
    for (uint16_t f = 0; f < 5; ++f) {
        for (uint16_t i = 0; i < 2; ++i)
            record.U32(static_cast<uint32_t>(EncodedFrameByteLength(move->GetFacingFrame(f, i))));
        for (uint16_t i = 0; i < 2; ++i)
            record.U32(static_cast<uint32_t>(EncodedFrameByteLength(move->GetFacingHalfFrame(f, i))));
    }
    for (uint16_t f = 0; f < 5; ++f) {
        record.Frame(move->GetFacingFrame(f, 0)).Frame(move->GetFacingFrame(f, 1));
        record.Frame(move->GetFacingHalfFrame(f, 0)).Frame(move->GetFacingHalfFrame(f, 1));
    }
    const std::string bytes = SaveAndRead(dir, &unit);
    // 36 = 12 header bytes + 20 for the table + Move's single presence word.
    EXPECT_EQ(ReadU32At(bytes, 12), 36u);
    ASSERT_EQ(bytes.substr(36, record.str().size()), record.str());
    // The trailer starts past the Move record, its animation, and 16 bytes of zero words for the
    // four other actions.
    const std::size_t trailer = 36 + record.str().size() + kHandAnimRecord.size() + 16;
    EXPECT_EQ(bytes.substr(trailer, 2), Bytes().U16(3).str());
    // firePoints[7][4] is point 39 of the 40 stored, at 8 bytes each after the 2-byte count.
    EXPECT_EQ(bytes.substr(trailer + 2 + 39 * 8, 8), Bytes().Point(-7, 77).str());
    // The last two words are isDeath 1 and attackIsDirectional 0.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), Bytes().U16(1).U16(0).str());

    // The facings really differ, so an order mix-up would show above.
    EXPECT_NE(Bytes().Frame(move->GetFacingFrame(0, 0)).str(), Bytes().Frame(move->GetFacingFrame(1, 0)).str());
}

TEST(SpriteFileWriter, ProjectileStoresShadowsAndMissingFramesAsLengthZero)
{
    TempDir dir;
    ProjectileSpriteGroup projectile(2);
    FacedSpriteWshadow* move = new FacedSpriteWshadow();
    move->SetWidth(4);
    move->SetHeight(2);
    move->SetFirstFrame(1);
    move->SetNumFrames(1);
    move->AllocFrameArrays();
    for (uint16_t f = 0; f < 5; ++f)
        move->SetHotPoint(f, f, -f);
    // Facing 0 complete, facing 1 without shadow, facings 2 to 4 missing.
    move->SetFacingFrame(0, 0, FrameA());
    move->SetFacingHalfFrame(0, 0, HalfA());
    move->SetFacingShadow(0, 0, FrameB());
    move->SetFacingHalfShadow(0, 0, HalfB());
    move->SetFacingFrame(1, 0, FrameB());
    move->SetFacingHalfFrame(1, 0, HalfB());
    projectile.sprites[0] = move;
    projectile.anims[0] = HandAnim();
    // 0x10002 does not fit the 16-bit count word and is stored as its low half, 2.
    projectile.firePointCount = 0x10002;
    projectile.firePoints[0][1] = POINT{5, 6};
    projectile.moveOffsets[4] = POINT{-1, -2};

    Bytes expected;
    expected.U32(20).U32(1).U16(2).U16(4).U16(2);
    for (int f = 0; f < 5; ++f)
        expected.Point(f, -f);
    // First frame 1, one frame, then hasShadows 1, which is set to 0 further down.
    expected.U16(1).U16(1).U16(1);
    // There are four lengths per facing (frame, half frame, shadow, half shadow). Facing 1 has 0
    // for both shadows, and facings 2 to 4 are 16 zero bytes each.
    expected.U32(16).U32(10).U32(10).U32(4).U32(10).U32(4).U32(0).U32(0);
    expected.Zeros(3 * 16);
    expected.Raw(kFrameABytes).Raw(kHalfABytes).Raw(kFrameBBytes).Raw(kHalfBBytes).Raw(kFrameBBytes).Raw(kHalfBBytes);
    // The trailer holds a count of 2, then 40 fire points with [0][1] = (5, 6), then five move
    // offsets with [4] = (-1, -2).
    expected.Raw(kHandAnimRecord).U16(2).Point(0, 0).Point(5, 6).Zeros(38 * 8).Zeros(32).Point(-1, -2);
    EXPECT_EQ(SaveAndRead(dir, &projectile), Header(5) + expected.str());

    // Without shadows only the image runs are stored: 10 runs, not 20.
    move->SetHasShadows(0);
    const std::string bytes = SaveAndRead(dir, &projectile);
    Bytes lengths;
    lengths.U32(16).U32(10).U32(10).U32(4).Zeros(24);
    // The lengths start after the 52 fixed record bytes (6 + 40 for the hot points + 6). The 40
    // bytes are ten 4-byte lengths, with zeros for facings 2 to 4.
    EXPECT_EQ(bytes.substr(20 + 52, 40), lengths.str());
    EXPECT_EQ(bytes.substr(20 + 92, 40), kFrameABytes + kHalfABytes + kFrameBBytes + kHalfBBytes);
}

TEST(SpriteFileWriter, TwoSavesOfOneGroupAreIdentical)
{
    TempDir dir;
    UnitSpriteGroup unit(1);
    FillUnitGroup(unit);
    const std::string first = SaveAndRead(dir, &unit);
    const std::string second = SaveAndRead(dir, &unit);
    // The filled unit must be larger than the 940-byte empty layout, so the equality below
    // compares real records.
    EXPECT_GT(first.size(), 940u);
    EXPECT_EQ(first, second);
}

TEST(SpriteFileSave, ReplacesAnExistingFileWithAPlainFileMode)
{
    TempDir dir;
    const std::string path = PathIn(dir, "gg01.spr");
    testing_support::WriteBinaryFile(path, "an older, longer file that is replaced whole");
    // With a 022 mask the new file is expected to get mode 0644; the old mask is put back after
    // the save.
    const mode_t oldMask = umask(022);
    GoodSpriteGroup good(5);
    EXPECT_TRUE(SaveGroup(path.c_str(), &good));
    umask(oldMask);
    // 20 bytes are the header plus the two words of an empty good group, so nothing of the longer
    // old file remains.
    EXPECT_EQ(ReadBinaryFile(path).size(), 20u);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // A single entry shows that no temporary file is left beside the saved one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Groups holding a sprite their file cannot store, reachable only through the setters.
TEST(SpriteFileSave, RefusesSpritesOfKindsTheGroupCannotStore)
{
    struct Case {
        const char* name;
        std::function<bool(const char*)> save;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unit with a shadow sprite",
         [](const char* path) {
             UnitSpriteGroup unit(1);
             unit.sprites[UnitSpriteGroup::ACTION_MOVE] = MakeShadowSprite(1, 4, 4, 1);
             return SaveGroup(path, &unit);
         },
         "ERR: SpriteFileThe Move sprite of this unit group is of type 2, which its sprite file cannot hold.\n"},
        {"unit with a plain sprite tagged faced",
         [](const char* path) {
             UnitSpriteGroup unit(1);
             unit.sprites[UnitSpriteGroup::ACTION_IDLE] = MakeSprite(1, 4, 4, 1);
             // SetSpriteType(1) tags a plain Sprite as faced, which the unit's Idle slot cannot
             // hold.
             unit.sprites[UnitSpriteGroup::ACTION_IDLE]->SetSpriteType(1);
             return SaveGroup(path, &unit);
         },
         "ERR: SpriteFileThe Idle sprite of this unit group is of type 1, which its sprite file cannot hold.\n"},
        {"good with a faced sprite",
         [](const char* path) {
             GoodSpriteGroup good(5);
             good.sprites[0] = MakeFacedSprite(1, 4, 4, 1);
             return SaveGroup(path, &good);
         },
         "ERR: SpriteFileThe Idle sprite of this good group is of type 1, which its sprite file cannot hold.\n"},
        {"effect with a faced flash",
         [](const char* path) {
             EffectSpriteGroup effect(3);
             effect.sprites[1] = MakeFacedSprite(1, 4, 4, 1);
             return SaveGroup(path, &effect);
         },
         "ERR: SpriteFileThe flash sprite of this effect group is of type 1, which its sprite file cannot hold.\n"},
        {"projectile retagged",
         [](const char* path) {
             ProjectileSpriteGroup projectile(2);
             projectile.sprites[0] = MakeShadowSprite(1, 4, 4, 1);
             projectile.sprites[0]->SetSpriteType(1);
             return SaveGroup(path, &projectile);
         },
         "ERR: SpriteFileThe Move sprite of this projectile group is of type 1, which its sprite file cannot hold.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = PathIn(dir, "old.spr");
        testing_support::WriteBinaryFile(path, "previous contents");
        testing_support::CapturedMessages messages;
        const bool saved = c.save(path.c_str());
        // Exactly one line names the group, the action and the type that was refused.
        EXPECT_EQ(messages.TakeOut(), c.message);
        EXPECT_FALSE(saved);
        // A refused save leaves the old file's contents and no second entry in the directory.
        EXPECT_EQ(ReadBinaryFile(path), "previous contents");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(SpriteFileSave, WriteFailureLeavesTheExistingFileAndReportsFailure)
{
    TempDir dir;
    const std::string path = PathIn(dir, "gu01.spr");
    testing_support::WriteBinaryFile(path, "previous contents");
    // A file size limit makes the writes fail part way, as a full disk would.
    const auto result = RunInChild([&] {
        // With SIGXFSZ ignored, going past the size limit makes the write fail instead of killing
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 2000 bytes; the expected exit code 3 shows the filled unit file
        // goes past them.
        struct rlimit limit = {2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        UnitSpriteGroup unit(1);
        FillUnitGroup(unit);
        // Exit 0 means saved and 3 means the save returned false; any other code means the child
        // ended another way.
        std::exit(SaveGroup(path.c_str(), &unit) ? 0 : 3);
    });
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, "ERR: SpriteFileCould not write '" + path + "'.\n");
    EXPECT_EQ(ReadBinaryFile(path), "previous contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A host whose allocations throw may see a save stop part way: the exception
// reaches it, the existing file stays, and neither the temporary file nor its
// open stream is left behind.
TEST(SpriteFileSave, BodyThatThrowsLeavesTheExistingFileAndNoTemporary)
{
    TempDir dir;
    const std::string path = PathIn(dir, "gu01.spr");
    testing_support::WriteBinaryFile(path, "previous contents");
    // More than the save's buffer holds, so some of it has reached the temporary file.
    const auto writeThenThrow = [](SpriteFile& file, void*) -> int {
        // A 1 MiB block, followed by an exception in the middle of the body.
        const std::string block(1 << 20, 'x');
        file.WriteBytes(block.data(), block.size());
        throw std::bad_alloc();
    };
    // Counts this process's open descriptors through /proc/self/fd; equal counts before and after
    // show the save closed its stream while the exception passed.
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto openBefore = openFiles();
    // SaveSpriteFile takes the kind and a callback that writes the body; the exception must
    // propagate out of it.
    EXPECT_THROW(SaveSpriteFile(path.c_str(), FILE_KIND_UNIT, writeThenThrow, nullptr), std::bad_alloc);
    EXPECT_EQ(openFiles(), openBefore);
    EXPECT_EQ(ReadBinaryFile(path), "previous contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(SpriteFileSave, FullDeviceReportsFailureAndStaysADevice)
{
    GoodSpriteGroup good(5);
    good.sprites[0] = MakeSprite(2, 40, 40, 1);
    good.anims[0] = MakeAnim(2, 1);
    testing_support::CapturedMessages messages;
    // Writes to /dev/full fail for lack of space, so the save returns false with one error line,
    // and the path stays a character device rather than being replaced by a regular file.
    EXPECT_FALSE(SaveGroup("/dev/full", &good));
    EXPECT_EQ(messages.TakeOut(), "ERR: SpriteFileCould not write '/dev/full'.\n");
    struct stat info;
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(SpriteFileSave, PathInMissingDirectoryStopsTheSave)
{
    TempDir dir;
    const std::string path = PathIn(dir, "no/such/gg01.spr");
    GoodSpriteGroup good(5);
    // Failing to open the file stops the save with a ConversionError rather than a false return,
    // and its message has no "ERR: SpriteFile" prefix.
    const testing_support::Stop stop = testing_support::CatchStop([&] {
        SaveGroup(path.c_str(), &good);
    });
    EXPECT_TRUE(stop.thrown);
    EXPECT_EQ(stop.cause, ConversionError::Cause::CannotOpenFile);
    EXPECT_EQ(stop.printed, "Could not open '" + path + "'\n");
}

TEST(SpriteFileSave, SingleSpriteFileHoldsRecordAndEmptyAnimation)
{
    TempDir dir;
    const std::string path = PathIn(dir, "one.spr");
    std::unique_ptr<Sprite> sprite(HandSprite());
    EXPECT_TRUE(SaveSingleSprite(path.c_str(), sprite.get()));
    // Kind 0, the sprite record, then eight zero bytes for an empty animation.
    EXPECT_EQ(ReadBinaryFile(path), Header(0) + kHandSpriteRecord + Bytes().Zeros(8).str());
}
