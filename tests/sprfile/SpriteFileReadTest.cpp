/*
 * Saves sprite groups with SaveGroup and reads them back with full and basic loads. The round-trip
 * tests check that every group kind and a single-sprite file come back field for field, and that
 * basic loads keep only the frames and actions they need. The failure tests check that bad
 * headers, damaged records and truncated files each fail with one error line while the group keeps
 * what it held. The Expect* helpers compare loaded objects with the saved ones, and they compare
 * frames by their encoded words through FrameText. SavedBytes turns a group's state into bytes by
 * saving it, so a snapshot before and after a failed load shows whether the load changed anything.
 * FullIdleFlag sets the global fullIdleOnBasicLoad for one scope.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>

#include "SprFixtures.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "image/PixelFormat.h"
#include "sprfile/SpriteFile.h"
#include "sprfile/SpriteFileIO.h"
#include "support/CapturedMessages.h"
#include "support/PixelFormatGuard.h"
#include "support/RunProgram.h"

using namespace spr_fixtures;
using testing_support::ReadBinaryFile;
using testing_support::TempDir;
using testing_support::WriteBinaryFile;

namespace {

// Frames are compared by their encoded words rather than by pointer, so a copy read from disk can
// equal the frame that was saved; a null frame becomes "<empty>", so a frame missing on only one
// side shows up in the failure text.
std::string FrameText(const EncodedFrame* frame)
{
    return frame != nullptr ? Bytes().Frame(frame).str() : "<empty>";
}

void ExpectSameAnim(const Anim* expected, const Anim* actual)
{
    // ASSERT returns from this helper on a null animation, so the field reads below never
    // dereference null.
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->type, expected->type);
    EXPECT_EQ(actual->playbackTime, expected->playbackTime);
    EXPECT_EQ(actual->delay, expected->delay);
    // The step counts must match before the loop, or the loop would index past the shorter set of
    // arrays.
    ASSERT_EQ(actual->numFrames, expected->numFrames);
    for (uint16_t i = 0; i < expected->numFrames; ++i) {
        EXPECT_EQ(actual->frames[i], expected->frames[i]);
        EXPECT_EQ(actual->deltas[i].x, expected->deltas[i].x);
        EXPECT_EQ(actual->deltas[i].y, expected->deltas[i].y);
        EXPECT_EQ(actual->transparencies[i], expected->transparencies[i]);
    }
}

void ExpectSameFrames(EncodedFrame** expected, EncodedFrame** actual, uint16_t count)
{
    // Only the loaded array must exist; the expected array may be null, as passed for sprites
    // without shadows.
    ASSERT_NE(actual, nullptr);
    // With a null expected array every loaded frame must read as "<empty>".
    for (uint16_t i = 0; i < count; ++i)
        EXPECT_EQ(FrameText(actual[i]), FrameText(expected != nullptr ? expected[i] : nullptr)) << "frame " << i;
}

void ExpectSameSprite(Sprite* expected, Sprite* actual)
{
    ASSERT_NE(actual, nullptr);
    // The dynamic class is compared as well as the spriteType word, because a setter can make the
    // two disagree on a saved object.
    EXPECT_EQ(typeid(*actual), typeid(*expected));
    EXPECT_EQ(actual->spriteType, expected->spriteType);
    EXPECT_EQ(actual->width, expected->width);
    EXPECT_EQ(actual->height, expected->height);
    EXPECT_EQ(actual->firstFrame, expected->firstFrame);
    ASSERT_EQ(actual->numFrames, expected->numFrames);
    const uint16_t n = expected->numFrames;
    // Faced sprites keep one hot point and one frame and half-frame array per stored facing. Plain
    // sprites, handled in the last branch, keep a single hot point and one pair of arrays.
    if (auto* faced = dynamic_cast<FacedSprite*>(expected)) {
        auto* got = dynamic_cast<FacedSprite*>(actual);
        ASSERT_NE(got, nullptr);
        for (int f = 0; f < kStoredFacings; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(got->hotPoints[f].x, faced->hotPoints[f].x);
            EXPECT_EQ(got->hotPoints[f].y, faced->hotPoints[f].y);
            ExpectSameFrames(faced->facingFrames[f], got->facingFrames[f], n);
            ExpectSameFrames(faced->facingHalfFrames[f], got->facingHalfFrames[f], n);
        }
    } else if (auto* shadowed = dynamic_cast<FacedSpriteWshadow*>(expected)) {
        auto* got = dynamic_cast<FacedSpriteWshadow*>(actual);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->hasShadows, shadowed->hasShadows);
        for (int f = 0; f < kStoredFacings; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(got->hotPoints[f].x, shadowed->hotPoints[f].x);
            EXPECT_EQ(got->hotPoints[f].y, shadowed->hotPoints[f].y);
            ExpectSameFrames(shadowed->facingFrames[f], got->facingFrames[f], n);
            ExpectSameFrames(shadowed->facingHalfFrames[f], got->facingHalfFrames[f], n);
            // When the expected sprite has no shadows, null is passed, so every loaded shadow and
            // half shadow must be empty.
            ExpectSameFrames(shadowed->hasShadows ? shadowed->facingShadows[f] : nullptr, got->facingShadows[f], n);
            ExpectSameFrames(shadowed->hasShadows ? shadowed->facingHalfShadows[f] : nullptr, got->facingHalfShadows[f],
                             n);
        }
    } else {
        EXPECT_EQ(actual->hotPoint.x, expected->hotPoint.x);
        EXPECT_EQ(actual->hotPoint.y, expected->hotPoint.y);
        ExpectSameFrames(expected->frames, actual->frames, n);
        ExpectSameFrames(expected->halfFrames, actual->halfFrames, n);
    }
}

void ExpectSameUnit(UnitSpriteGroup& expected, UnitSpriteGroup& actual)
{
    for (int a = 0; a < UnitSpriteGroup::kActionCount; ++a) {
        SCOPED_TRACE(a);
        // Presence must match per action; only present actions are compared further, and their
        // animations are compared alongside them.
        ASSERT_EQ(actual.sprites[a] != nullptr, expected.sprites[a] != nullptr);
        if (expected.sprites[a] != nullptr) {
            ExpectSameSprite(expected.sprites[a], actual.sprites[a]);
            ExpectSameAnim(expected.anims[a], actual.anims[a]);
        }
    }
    EXPECT_EQ(actual.firePointCount, expected.firePointCount);
    EXPECT_EQ(actual.workFirePointCount, expected.workFirePointCount);
    // memcmp covers the whole fixed arrays, unused slots included, so a load must leave the slots
    // past the counts exactly as the saved group had them.
    EXPECT_EQ(std::memcmp(actual.firePoints, expected.firePoints, sizeof(actual.firePoints)), 0);
    EXPECT_EQ(std::memcmp(actual.workFirePoints, expected.workFirePoints, sizeof(actual.workFirePoints)), 0);
    EXPECT_EQ(std::memcmp(actual.moveOffsets, expected.moveOffsets, sizeof(actual.moveOffsets)), 0);
    EXPECT_EQ(std::memcmp(actual.shieldPoints, expected.shieldPoints, sizeof(actual.shieldPoints)), 0);
    EXPECT_EQ(actual.isDeath, expected.isDeath);
    EXPECT_EQ(actual.attackIsDirectional, expected.attackIsDirectional);
}

// Runs fn with standard output captured and returns what it printed.
std::string Captured(const std::function<void()>& fn)
{
    testing_support::CapturedMessages messages;
    fn();
    return messages.TakeOut();
}

class FullIdleFlag {
public:
    // Keeps the previous value of the global and sets the new one; the destructor restores it, so
    // later tests see the original setting even when an assertion leaves the scope early.
    explicit FullIdleFlag(int32_t value) : saved_(fullIdleOnBasicLoad) { fullIdleOnBasicLoad = value; }
    ~FullIdleFlag() { fullIdleOnBasicLoad = saved_; }

private:
    int32_t saved_;
};

// Every call writes snapshot.spr in dir and replaces the previous snapshot. Two snapshots of one
// group are equal only when nothing the save stores has changed.
std::string SavedBytes(const TempDir& dir, auto* group)
{
    const std::string path = (dir / "snapshot.spr").string();
    EXPECT_TRUE(SaveGroup(path.c_str(), group));
    return ReadBinaryFile(path);
}

} // namespace

TEST(SpriteFileReader, FullReadGivesBackEveryGroupKind)
{
    TempDir dir;
    const std::string path = (dir / "group.spr").string();

    GoodSpriteGroup good(5);
    good.sprites[0] = MakeSprite(3, 16, 12, 7);
    good.anims[0] = MakeAnim(5, 2);
    ASSERT_TRUE(SaveGroup(path.c_str(), &good));
    GoodSpriteGroup goodBack(5);
    ASSERT_TRUE(goodBack.LoadFull(path.c_str()));
    // A full load reports load kind 1; the basic loads below report 0.
    EXPECT_EQ(goodBack.GetLoadKind(), 1);
    ExpectSameSprite(good.sprites[0], goodBack.sprites[0]);
    ExpectSameAnim(good.anims[0], goodBack.anims[0]);

    UnitSpriteGroup unit(1);
    FillUnitGroup(unit);
    ASSERT_TRUE(SaveGroup(path.c_str(), &unit));
    UnitSpriteGroup unitBack(1);
    ASSERT_TRUE(unitBack.LoadFull(path.c_str()));
    EXPECT_EQ(unitBack.GetLoadKind(), 1);
    ExpectSameUnit(unit, unitBack);

    for (uint16_t hasShadows : {1, 0}) {
        SCOPED_TRACE(hasShadows);
        ProjectileSpriteGroup projectile(2);
        FacedSpriteWshadow* move = MakeShadowSprite(2, 10, 8, 4);
        ReleaseEncodedFrame(move->facingShadows[3][1]);
        move->facingShadows[3][1] = nullptr; // a missing shadow comes back empty
        // Runs once with shadows and once without. With hasShadows 0, ExpectSameSprite passes null
        // expectations, so every loaded shadow must be empty, the removed one included.
        move->hasShadows = hasShadows;
        projectile.sprites[0] = move;
        projectile.anims[0] = MakeAnim(3, 1);
        projectile.firePointCount = 8;
        // Non-zero values in a late fire point slot and in a move offset give the memcmp checks
        // something to find if the trailer is misread.
        projectile.firePoints[7][4] = POINT{70, -4};
        projectile.moveOffsets[2] = POINT{-2, 9};
        ASSERT_TRUE(SaveGroup(path.c_str(), &projectile));
        ProjectileSpriteGroup projectileBack(2);
        ASSERT_TRUE(projectileBack.LoadFull(path.c_str()));
        EXPECT_EQ(projectileBack.GetLoadKind(), 1);
        ExpectSameSprite(move, projectileBack.sprites[0]);
        ExpectSameAnim(projectile.anims[0], projectileBack.anims[0]);
        EXPECT_EQ(projectileBack.firePointCount, 8);
        EXPECT_EQ(std::memcmp(projectileBack.firePoints, projectile.firePoints, sizeof(projectile.firePoints)), 0);
        EXPECT_EQ(std::memcmp(projectileBack.moveOffsets, projectile.moveOffsets, sizeof(projectile.moveOffsets)), 0);
    }

    EffectSpriteGroup effect(3);
    effect.sprites[0] = MakeSprite(2, 20, 10, 3);
    effect.anims[0] = MakeAnim(2, 3);
    effect.sprites[1] = MakeSprite(2, 20, 10, 9); // flash without animation
    ASSERT_TRUE(SaveGroup(path.c_str(), &effect));
    EffectSpriteGroup effectBack(3);
    ASSERT_TRUE(effectBack.LoadFull(path.c_str()));
    ExpectSameSprite(effect.sprites[0], effectBack.sprites[0]);
    ExpectSameAnim(effect.anims[0], effectBack.anims[0]);
    ExpectSameSprite(effect.sprites[1], effectBack.sprites[1]);
    // The flash saved without an animation comes back with its animation still null.
    EXPECT_EQ(effectBack.anims[1], nullptr);
}

TEST(SpriteFileReader, SingleSpriteFileLoads)
{
    TempDir dir;
    const std::string path = (dir / "one.spr").string();
    std::unique_ptr<Sprite> sprite(MakeSprite(3, 8, 6, 2));
    ReleaseEncodedFrame(sprite->frames[1]);
    sprite->frames[1] = nullptr;
    // Frame 1 is null, so it must come back missing as well, which ExpectSameSprite checks through
    // FrameText.
    ASSERT_TRUE(SaveSingleSprite(path.c_str(), sprite.get()));
    Sprite* loaded = nullptr;
    Anim* anim = nullptr;
    // The loaded sprite and animation are new objects handed back through the out parameters, and
    // this test takes ownership of both.
    ASSERT_TRUE(LoadSingleSprite(path.c_str(), &loaded, &anim));
    std::unique_ptr<Sprite> loadedOwner(loaded);
    std::unique_ptr<Anim> animOwner(anim);
    ExpectSameSprite(sprite.get(), loaded);
    // A single-sprite file carries an empty animation record, so the loaded animation has no
    // steps.
    EXPECT_EQ(anim->numFrames, 0);

    // A group file is not taken for a single sprite.
    GoodSpriteGroup good(5);
    ASSERT_TRUE(SaveGroup(path.c_str(), &good));
    Sprite* untouched = nullptr;
    EXPECT_EQ(Captured([&] {
                  EXPECT_FALSE(LoadSingleSprite(path.c_str(), &untouched, &anim));
              }),
              "ERR: SpriteFile'" + path + "' does not hold a single sprite.\n");
    // When the load is refused, the out parameter keeps the value it had.
    EXPECT_EQ(untouched, nullptr);
}

TEST(SpriteFileReader, BasicGoodReadKeepsFirstFrameAndOneStep)
{
    TempDir dir;
    const std::string path = (dir / "gg.spr").string();
    GoodSpriteGroup good(5);
    good.sprites[0] = MakeSprite(4, 16, 12, 1);
    good.anims[0] = MakeAnim(4, 1);
    good.anims[0]->playbackTime = 400;
    ASSERT_TRUE(SaveGroup(path.c_str(), &good));

    GoodSpriteGroup basic(5);
    SpriteFile file(path.c_str());
    uint32_t kind = 0;
    // OpenForRead checks the header and reports the file kind; 7 is the kind a good group is saved
    // with, as the write tests show.
    ASSERT_EQ(file.OpenForRead(&kind), SPRITEFILE_OK);
    EXPECT_EQ(kind, 7u);
    ASSERT_EQ(file.ReadGoodGroupBasic(&basic), SPRITEFILE_OK);
    // A read position equal to the file size shows that the basic read walks over the frames and
    // steps it drops rather than stopping after what it keeps.
    EXPECT_EQ(file.Tell(), static_cast<int32_t>(ReadBinaryFile(path).size()));
    file.CloseRead();

    Sprite* idle = basic.sprites[0];
    ASSERT_NE(idle, nullptr);
    // Only the first frame and half frame are kept; the slots of the three dropped frames stay
    // null.
    EXPECT_EQ(idle->numFrames, 1);
    EXPECT_EQ(FrameText(idle->frames[0]), FrameText(good.sprites[0]->frames[0]));
    EXPECT_EQ(FrameText(idle->halfFrames[0]), FrameText(good.sprites[0]->halfFrames[0]));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(idle->frames[i], nullptr);
        EXPECT_EQ(idle->halfFrames[i], nullptr);
    }
    Anim* anim = basic.anims[0];
    EXPECT_EQ(anim->numFrames, 1);
    // A playback time of 400 saved over four steps is expected as 100 for the single step that is
    // kept, and that step points at frame 0.
    EXPECT_EQ(anim->playbackTime, 100);
    EXPECT_EQ(anim->frames[0], 0);
}

TEST(SpriteFileReader, BasicUnitReadKeepsMoveAndIdleOnly)
{
    TempDir dir;
    const std::string path = (dir / "gu.spr").string();
    UnitSpriteGroup unit(1);
    FillUnitGroup(unit);
    ASSERT_TRUE(SaveGroup(path.c_str(), &unit));

    // Both settings of the global are tried, and FullIdleFlag restores the global after each pass.
    for (int32_t fullIdle : {0, 1}) {
        SCOPED_TRACE(fullIdle);
        FullIdleFlag flag(fullIdle);
        UnitSpriteGroup basic(1);
        ASSERT_TRUE(basic.LoadBasic(path.c_str()));
        EXPECT_EQ(basic.GetLoadKind(), 0);
        // A basic unit load leaves Attack, Victory and Work without a sprite or an animation.
        for (int a : {UnitSpriteGroup::ACTION_ATTACK, UnitSpriteGroup::ACTION_VICTORY, UnitSpriteGroup::ACTION_WORK}) {
            EXPECT_EQ(basic.sprites[a], nullptr);
            EXPECT_EQ(basic.anims[a], nullptr);
        }
        auto* move = dynamic_cast<FacedSprite*>(basic.sprites[UnitSpriteGroup::ACTION_MOVE]);
        auto* original = static_cast<FacedSprite*>(unit.sprites[UnitSpriteGroup::ACTION_MOVE]);
        ASSERT_NE(move, nullptr);
        // Move is cut to one frame per facing: frame 0 of each facing matches the original, frame
        // 1 stays null, and the animation keeps one step.
        EXPECT_EQ(move->numFrames, 1);
        for (int f = 0; f < kStoredFacings; ++f) {
            EXPECT_EQ(FrameText(move->facingFrames[f][0]), FrameText(original->facingFrames[f][0]));
            EXPECT_EQ(FrameText(move->facingHalfFrames[f][0]), FrameText(original->facingHalfFrames[f][0]));
            EXPECT_EQ(move->facingFrames[f][1], nullptr);
        }
        EXPECT_EQ(basic.anims[UnitSpriteGroup::ACTION_MOVE]->numFrames, 1);
        Sprite* idle = basic.sprites[UnitSpriteGroup::ACTION_IDLE];
        // With fullIdleOnBasicLoad set, Idle is read whole; otherwise it is cut to one frame and
        // one step like Move.
        if (fullIdle) {
            ExpectSameSprite(unit.sprites[UnitSpriteGroup::ACTION_IDLE], idle);
            ExpectSameAnim(unit.anims[UnitSpriteGroup::ACTION_IDLE], basic.anims[UnitSpriteGroup::ACTION_IDLE]);
        } else {
            EXPECT_EQ(idle->numFrames, 1);
            EXPECT_EQ(basic.anims[UnitSpriteGroup::ACTION_IDLE]->numFrames, 1);
        }
        // The trailer fields are kept by the basic load as well, and isDeath is expected as 1.
        EXPECT_EQ(basic.firePointCount, unit.firePointCount);
        EXPECT_EQ(basic.isDeath, 1);
    }
}

// Frames and actions that a basic read does not keep are passed over unread:
// damage inside them stops a full read but not a basic one.
TEST(SpriteFileReader, BasicReadsPassOverWhatTheyDoNotKeep)
{
    TempDir dir;
    const std::string path = (dir / "gu.spr").string();
    UnitSpriteGroup unit(1);
    unit.sprites[UnitSpriteGroup::ACTION_MOVE] = MakeFacedSprite(2, 6, 4, 1);
    unit.anims[UnitSpriteGroup::ACTION_MOVE] = MakeAnim(2, 1);
    unit.sprites[UnitSpriteGroup::ACTION_ATTACK] = MakeFacedSprite(1, 6, 4, 2);
    unit.anims[UnitSpriteGroup::ACTION_ATTACK] = MakeAnim(1, 2);
    // The file is damaged in two places a basic load never decodes: the second frame of facing 0
    // in Move, and the first frame of Attack.
    std::string bytes = SavedBytes(dir, &unit);
    // Move: 54 fixed bytes, 10 runs of 2 lengths, then facing 0's frames.
    const std::size_t move = ReadU32At(bytes, 12);
    const std::size_t secondFrame = move + 54 + 80 + ReadU32At(bytes, move + 54);
    bytes[secondFrame] = '\x7F'; // height word of facing 0, frame 1
    // The Attack record's offset is the second word of the offset table, at byte 16.
    const std::size_t attack = ReadU32At(bytes, 16);
    bytes[attack + 54 + 40] = '\x7F'; // first frame of Attack
    WriteBinaryFile(path, bytes);

    UnitSpriteGroup basic(1);
    // The basic load succeeds because it keeps only frame 0 of Move and skips Attack. The full
    // load reaches the damage and fails with one error line.
    EXPECT_TRUE(basic.LoadBasic(path.c_str()));
    UnitSpriteGroup full(1);
    EXPECT_EQ(Captured([&] {
                  EXPECT_FALSE(full.LoadFull(path.c_str()));
              }),
              "ERR: SpriteFileA frame in '" + path + "' is damaged.\n");
}

TEST(SpriteFileReader, BasicThenFullEqualsFullAlone)
{
    TempDir dir;
    const std::string unitPath = (dir / "gu.spr").string();
    UnitSpriteGroup unit(1);
    FillUnitGroup(unit);
    ASSERT_TRUE(SaveGroup(unitPath.c_str(), &unit));
    UnitSpriteGroup group(1);
    ASSERT_TRUE(group.LoadBasic(unitPath.c_str()));
    // These pointers from the basic load are kept so that the full load can be checked for filling
    // the same objects.
    Sprite* moveBefore = group.sprites[UnitSpriteGroup::ACTION_MOVE];
    Anim* idleAnimBefore = group.anims[UnitSpriteGroup::ACTION_IDLE];
    // The full load over a basic one must give the same group as a full load alone.
    ASSERT_TRUE(group.LoadFull(unitPath.c_str()));
    EXPECT_EQ(group.GetLoadKind(), 1);
    ExpectSameUnit(unit, group);
    // The objects of the basic load are reused.
    EXPECT_EQ(group.sprites[UnitSpriteGroup::ACTION_MOVE], moveBefore);
    EXPECT_EQ(group.anims[UnitSpriteGroup::ACTION_IDLE], idleAnimBefore);

    const std::string goodPath = (dir / "gg.spr").string();
    GoodSpriteGroup good(5);
    good.sprites[0] = MakeSprite(4, 10, 10, 5);
    good.anims[0] = MakeAnim(4, 5);
    ASSERT_TRUE(SaveGroup(goodPath.c_str(), &good));
    GoodSpriteGroup goodGroup(5);
    ASSERT_TRUE(goodGroup.LoadBasic(goodPath.c_str()));
    ASSERT_TRUE(goodGroup.LoadFull(goodPath.c_str()));
    EXPECT_EQ(goodGroup.GetLoadKind(), 1);
    ExpectSameSprite(good.sprites[0], goodGroup.sprites[0]);
    ExpectSameAnim(good.anims[0], goodGroup.anims[0]);

    // An empty good file loads with no Idle sprite.
    GoodSpriteGroup empty(5);
    ASSERT_TRUE(SaveGroup(goodPath.c_str(), &empty));
    GoodSpriteGroup emptyBack(5);
    ASSERT_TRUE(emptyBack.LoadBasic(goodPath.c_str()));
    EXPECT_EQ(emptyBack.sprites[0], nullptr);
    // A group whose Idle sprite is absent reports load kind 0 even after a load that succeeded.
    EXPECT_EQ(emptyBack.GetLoadKind(), 0);
}

TEST(SpriteFileReader, FramesAreConvertedOnceIn555)
{
    TempDir dir;
    const std::string path = (dir / "gg.spr").string();
    GoodSpriteGroup good(5);
    Sprite* idle = new Sprite();
    idle->SetWidth(3);
    idle->SetHeight(1);
    idle->SetNumFrames(1);
    idle->AllocFrameArrays();
    // The frame's first three words are control words and are expected back unchanged; only the
    // three pixel words after them change in the expected bytes below.
    idle->SetFrame(0, MakeFrame({1, 0, 0xFC03, 0xF800, 0x07E0, 0x0020}));
    idle->SetHalfFrame(0, MakeFrame({0}));
    good.sprites[0] = idle;
    good.anims[0] = MakeAnim(1, 0);
    ASSERT_TRUE(SaveGroup(path.c_str(), &good));

    // The guard selects pixel format 0 for this scope, so the load converts the pixel words as it
    // reads them.
    PixelFormatGuard format(0);
    GoodSpriteGroup loaded(5);
    ASSERT_TRUE(loaded.LoadFull(path.c_str()));
    EXPECT_EQ(FrameText(loaded.sprites[0]->frames[0]),
              Bytes().U16(1).U16(0).U16(0xFC03).U16(0x7C00).U16(0x03E0).U16(0x0001).str());
}

TEST(SpriteFileReader, BadHeaderReportsOnceAndKeepsTheGroup)
{
    TempDir dir;
    const std::string path = (dir / "gg.spr").string();
    const std::string valid = (dir / "valid.spr").string();
    GoodSpriteGroup source(5);
    source.sprites[0] = MakeSprite(2, 8, 8, 1);
    source.anims[0] = MakeAnim(2, 1);
    ASSERT_TRUE(SaveGroup(valid.c_str(), &source));
    // The body is the saved file without its 12-byte header; it is reused behind each forged
    // header, so only the header is at fault.
    const std::string body = ReadBinaryFile(valid).substr(12);

    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"XRPS" + Bytes().U32(0x10003).U32(7).str() + body, "BAD FILE.  Looking for valid SPR."},
        {"FR", "BAD FILE.  Looking for valid SPR."},
        {"FRPS" + Bytes().U32(0x10002).U32(7).str() + body, "BAD VERSION.  Looking for 1.3, found 1.2."},
        {"FRPS" + Bytes().U32(0x20000).U32(7).str() + body, "BAD VERSION.  Looking for 1.3, found 2.0."},
    };
    // The version word is reported as major in its high 16 bits and minor in its low 16 bits:
    // 0x10002 prints as 1.2 and 0x20000 as 2.0. "FR" is too short to hold the magic word.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        GoodSpriteGroup group(5);
        // The group first holds a basic load of a valid file; the failed full load must leave load
        // kind 0 and the same snapshot.
        ASSERT_TRUE(group.LoadBasic(valid.c_str()));
        const std::string before = SavedBytes(dir, &group);
        WriteBinaryFile(path, c.bytes);
        EXPECT_EQ(Captured([&] {
                      EXPECT_FALSE(group.LoadFull(path.c_str()));
                  }),
                  "ERR: SpriteFile" + c.message + "\n");
        EXPECT_EQ(group.GetLoadKind(), 0);
        EXPECT_EQ(SavedBytes(dir, &group), before);
    }
}

// Damaged files each end in one "SpriteFile" error line, a failed load, and a
// group that still holds what it held.
TEST(SpriteFileReader, DamagedFilesFailCleanly)
{
    TempDir dir;
    const std::string path = (dir / "damaged.spr").string();
    const std::string goodPath = (dir / "good.spr").string();
    const std::string unitPath = (dir / "unit.spr").string();
    const std::string projectilePath = (dir / "projectile.spr").string();

    GoodSpriteGroup goodSource(5);
    goodSource.sprites[0] = MakeSprite(2, 8, 6, 1);
    goodSource.anims[0] = MakeAnim(2, 1);
    ASSERT_TRUE(SaveGroup(goodPath.c_str(), &goodSource));
    const std::string good = ReadBinaryFile(goodPath);
    UnitSpriteGroup unitSource(1);
    FillUnitGroup(unitSource);
    ASSERT_TRUE(SaveGroup(unitPath.c_str(), &unitSource));
    const std::string unit = ReadBinaryFile(unitPath);
    ProjectileSpriteGroup projectileSource(2);
    projectileSource.sprites[0] = MakeShadowSprite(1, 6, 6, 1);
    projectileSource.anims[0] = MakeAnim(1, 1);
    ASSERT_TRUE(SaveGroup(projectilePath.c_str(), &projectileSource));
    const std::string projectile = ReadBinaryFile(projectilePath);

    // Both patch helpers take the bytes by value and return a changed copy, so every case starts
    // from the untouched saved file.
    auto patch16 = [](std::string bytes, std::size_t at, uint16_t value) {
        bytes.replace(at, 2, Bytes().U16(value).str());
        return bytes;
    };
    auto patch32 = [](std::string bytes, std::size_t at, uint32_t value) {
        bytes.replace(at, 4, Bytes().U32(value).str());
        return bytes;
    };
    // Good file: the record at 20, numFrames at 36, lengths from 38, frames from 54.
    const uint32_t firstLength = ReadU32At(good, 38);
    // The good file ends with the animation record of MakeAnim(2, 1). That record has 8 fixed
    // bytes plus 12 per step (a 2-byte frame index, an 8-byte delta and a 2-byte transparency), so
    // it starts 8 + 12 * 2 = 32 bytes before the end.
    const std::size_t animAt = good.size() - (8 + 12 * 2);

    GoodSpriteGroup zeroFrames(5);
    zeroFrames.sprites[0] = MakeSprite(0, 8, 6, 1);
    zeroFrames.anims[0] = MakeAnim(2, 1);
    GoodSpriteGroup zeroSteps(5);
    zeroSteps.sprites[0] = MakeSprite(1, 8, 6, 1);
    zeroSteps.anims[0] = MakeAnim(0, 1);
    // Both files are whole, valid saves; they fail only under a basic load, which needs one frame
    // and one step to keep.
    const std::string zeroFramesFile = SavedBytes(dir, &zeroFrames);
    const std::string zeroStepsFile = SavedBytes(dir, &zeroSteps);

    enum Kind { GoodFull, GoodBasic, UnitFull, UnitBasic, ProjectileFull };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        std::string message;
    };
    const std::string in = "'" + path + "'";
    // The cut lengths 14, 20 and 40 end inside the Idle offset word at 12, right after the
    // presence word, and inside the lengths that start at 38. The last 888 bytes of a unit file
    // are its trailer (940 for an empty unit, minus the 12-byte header, the 20-byte offset table
    // and five 4-byte action words), and the trailer's first word is the fire point set count,
    // which one case patches to 9.
    const std::vector<Case> cases = {
        {"cut in the offset table", GoodFull, good.substr(0, 14), in + " ends in the middle of a record."},
        {"cut after the presence word", GoodFull, good.substr(0, 20), in + " ends in the middle of a record."},
        {"cut in the lengths", GoodFull, good.substr(0, 40), in + " ends in the middle of a record."},
        {"cut inside a frame", GoodFull, good.substr(0, 54 + firstLength / 2),
         "Frame lengths in " + in + " reach past the end of the file."},
        {"cut before the animation", GoodFull, good.substr(0, animAt), in + " ends in the middle of a record."},
        {"cut inside the animation", GoodBasic, good.substr(0, animAt + 10), in + " ends in the middle of a record."},
        {"length past the end", GoodFull, patch32(good, 38, 0x7FFFFFF0),
         "Frame lengths in " + in + " reach past the end of the file."},
        {"odd length", GoodFull, patch32(good, 38, firstLength - 1), "A frame in " + in + " is damaged."},
        {"row offset past the frame", GoodFull, patch16(good, 54 + 2, 0x7000), "A frame in " + in + " is damaged."},
        {"frame height not the sprite's", GoodFull, patch16(good, 54, 5), "A frame in " + in + " is damaged."},
        {"shadowed record in a good group", GoodFull, patch16(good, 20, 2),
         "A sprite record in " + in + " is of type 2, which this group does not take."},
        {"unknown sprite kind", GoodBasic, patch16(good, 20, 9),
         "A sprite record in " + in + " is of type 9, which this group does not take."},
        {"801 frames", GoodFull, patch16(good, 36, 801),
         "A sprite record in " + in + " holds 801 frames; at most 800 can be read."},
        {"basic read of zero frames", GoodBasic, zeroFramesFile,
         "A sprite record in " + in + " holds no frame to keep."},
        {"basic read of zero steps", GoodBasic, zeroStepsFile, "An animation in " + in + " has no steps."},
        {"unit cut before its trailer", UnitFull, unit.substr(0, unit.size() - 888),
         in + " ends in the middle of a record."},
        {"unit cut at its last field", UnitBasic, unit.substr(0, unit.size() - 2),
         in + " ends in the middle of a record."},
        {"unit with nine fire point sets", UnitBasic, patch16(unit, unit.size() - 888, 9),
         in + " holds 9 fire point sets; at most 8 are stored."},
        {"plain record in a projectile", ProjectileFull, patch16(projectile, 20, 0),
         "A sprite record in " + in + " is of type 0, which this group does not take."},
        {"projectile cut in its trailer", ProjectileFull, projectile.substr(0, projectile.size() - 100),
         in + " ends in the middle of a record."},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBinaryFile(path, c.bytes);
        std::string before, after, printed;
        // Each group first holds a full load of a valid file of its kind.
        if (c.kind == GoodFull || c.kind == GoodBasic) {
            GoodSpriteGroup group(5);
            ASSERT_TRUE(group.LoadFull(goodPath.c_str()));
            before = SavedBytes(dir, &group);
            printed = Captured([&] {
                EXPECT_FALSE(c.kind == GoodFull ? group.LoadFull(path.c_str()) : group.LoadBasic(path.c_str()));
            });
            // A good load that fails keeps load kind 1 from the full load made before it.
            EXPECT_EQ(group.GetLoadKind(), 1);
            after = SavedBytes(dir, &group);
        } else if (c.kind == UnitFull || c.kind == UnitBasic) {
            UnitSpriteGroup group(1);
            ASSERT_TRUE(group.LoadFull(unitPath.c_str()));
            before = SavedBytes(dir, &group);
            printed = Captured([&] {
                EXPECT_FALSE(c.kind == UnitFull ? group.LoadFull(path.c_str()) : group.LoadBasic(path.c_str()));
            });
            after = SavedBytes(dir, &group);
        } else {
            ProjectileSpriteGroup group(2);
            ASSERT_TRUE(group.LoadFull(projectilePath.c_str()));
            before = SavedBytes(dir, &group);
            printed = Captured([&] {
                EXPECT_FALSE(group.LoadFull(path.c_str()));
            });
            after = SavedBytes(dir, &group);
        }
        // Each failed load prints exactly one line, with the group's message behind the prefix.
        EXPECT_EQ(printed, "ERR: SpriteFile" + c.message + "\n");
        // Equal snapshots show that the failed load changed nothing the group would save.
        EXPECT_EQ(after, before);
    }
}

TEST(SpriteFileReader, EveryTruncationOfAUnitFileFails)
{
    TempDir dir;
    const std::string path = (dir / "cut.spr").string();
    UnitSpriteGroup source(1);
    source.sprites[UnitSpriteGroup::ACTION_MOVE] = MakeFacedSprite(2, 6, 4, 1);
    source.anims[UnitSpriteGroup::ACTION_MOVE] = MakeAnim(2, 1);
    source.sprites[UnitSpriteGroup::ACTION_IDLE] = MakeSprite(2, 6, 4, 2);
    source.anims[UnitSpriteGroup::ACTION_IDLE] = MakeAnim(2, 2);
    const std::string whole = SavedBytes(dir, &source);
    // In a child, so the many error lines need no capture each; it exits with
    // the number of prefixes that loaded or left a sprite behind.
    const auto result = testing_support::RunInChild([&] {
        int wrong = 0;
        // Shortened in place from the end: rewriting the file for every
        // prefix would wait on the disk each time.
        WriteBinaryFile(path, whole);
        // `length-- > 0` starts at one byte short of the whole file and ends at the empty file, so
        // every proper prefix is tried, shortening the same file each time.
        for (std::size_t length = whole.size(); length-- > 0;) {
            // A failed truncate ends the child with 255, which the parent sees as a nonzero code.
            if (truncate(path.c_str(), static_cast<off_t>(length)) != 0)
                std::exit(255);
            for (bool basic : {false, true}) {
                UnitSpriteGroup group(1);
                const bool loaded = basic ? group.LoadBasic(path.c_str()) : group.LoadFull(path.c_str());
                bool empty = true;
                for (int a = 0; a < UnitSpriteGroup::kActionCount; ++a)
                    empty = empty && group.sprites[a] == nullptr && group.anims[a] == nullptr;
                // A prefix counts as wrong if the load succeeds or leaves any sprite or animation
                // in the fresh group.
                if (loaded || !empty) {
                    std::fprintf(stderr, "prefix of %zu bytes\n", length);
                    ++wrong;
                }
            }
        }
        std::fflush(stdout);
        // The count is capped at 255 because only the low 8 bits of an exit status reach the
        // parent.
        std::exit(wrong > 255 ? 255 : wrong);
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::size_t lines = 0;
    // Walks the captured output line by line and requires each line to begin with the error
    // prefix.
    for (std::size_t start = 0; start < result.out.size(); ++lines) {
        EXPECT_EQ(result.out.compare(start, 15, "ERR: SpriteFile"), 0) << "line " << lines;
        start = result.out.find('\n', start) + 1;
    }
    // Two loads per prefix, each printing one line, give two lines per byte of the whole file.
    EXPECT_EQ(lines, 2 * whole.size());
}

TEST(SpriteFileReader, ReusedSpriteOfAnotherKindIsRefused)
{
    TempDir dir;
    const std::string path = (dir / "gg.spr").string();
    GoodSpriteGroup source(5);
    source.sprites[0] = MakeSprite(1, 4, 4, 1);
    source.anims[0] = MakeAnim(1, 1);
    ASSERT_TRUE(SaveGroup(path.c_str(), &source));
    GoodSpriteGroup group(5);
    FacedSprite* held = MakeFacedSprite(1, 4, 4, 2);
    // The slot that the file's plain record would fill already holds a faced sprite.
    group.SetSprite(0, held);
    EXPECT_EQ(Captured([&] {
                  EXPECT_FALSE(group.LoadFull(path.c_str()));
              }),
              "ERR: SpriteFileA sprite record in '" + path +
                  "' is of type 0, but the sprite it would fill is of another kind.\n");
    // After the refusal the slot still holds the same sprite, and no animation has been set.
    EXPECT_EQ(group.sprites[0], held);
    EXPECT_EQ(group.anims[0], nullptr);
}
