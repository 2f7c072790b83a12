/*
 * Checks that AnySpriteFile::Load works out a file's kind from its contents, hands back the
 * matching group with a list of its actions, and gives a reason string when it refuses a file.
 * Each test runs under PixelFormatGuard and writes its files into a TempDir. Unit, good and single
 * sprite files are made with the fixtures and the groups' own Save calls or SaveSingleSprite, then
 * loaded back. Only the loaded kind's accessor is expected to be non-null. A table of refused
 * files pairs each file's bytes with its exact reason and checks what the loader printed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "SprFixtures.h"
#include "group/GoodSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/AnySpriteFile.h"
#include "sprfile/SpriteFileIO.h"
#include "support/CapturedMessages.h"
#include "support/PixelFormatGuard.h"
#include "support/RunProgram.h"

using namespace spr_fixtures;
using testing_support::TempDir;

namespace {

// Joins a file name onto the temporary directory and returns it as a string, so it can be passed
// on as a C string.
std::string In(const TempDir& dir, const std::string& name)
{
    return (dir.Path() / name).string();
}

// Saves a unit group filled by FillUnitGroup as unit.spr and returns its path. A failed save is
// only an EXPECT failure, so the caller carries on.
std::string SavedUnit(const TempDir& dir)
{
    UnitSpriteGroup unit(1);
    FillUnitGroup(unit);
    const std::string path = In(dir, "unit.spr");
    EXPECT_TRUE(unit.Save(path.c_str()));
    return path;
}

TEST(AnySpriteFile, EachKindLoadsIntoItsGroupWithItsActions)
{
    PixelFormatGuard format(1);
    TempDir dir;

    const std::string unitPath = SavedUnit(dir);
    const auto unitLoad = AnySpriteFile::Load(unitPath);
    ASSERT_TRUE(unitLoad) << unitLoad.Reason();
    const auto& unit = unitLoad.Value();
    EXPECT_STREQ(unit->KindName(), "unit");
    // Header writes the version as U32(0x10003): the major number is the high half (1) and the
    // minor number is the low half (3).
    EXPECT_EQ(unit->VersionMajor(), 1);
    EXPECT_EQ(unit->VersionMinor(), 3);
    EXPECT_EQ(unit->FileBytes(), dir.ReadFile("unit.spr").size());
    ASSERT_NE(unit->Unit(), nullptr);
    EXPECT_EQ(unit->Projectile(), nullptr);
    // One action for each of the five unit actions that FillUnitGroup fills.
    ASSERT_EQ(unit->Actions().size(), 5u);
    for (const GroupAction& action : unit->Actions()) {
        // Each action points at the group's own sprite and animation at its index, so the pointers
        // compare equal and are not copies.
        EXPECT_EQ(action.sprite, unit->Unit()->GetSprite(action.index)) << action.name;
        EXPECT_EQ(action.anim, unit->Unit()->GetAnim(action.index)) << action.name;
    }
    // The name lookup ignores case: "vICTORY" finds the victory action at index 3, while "Flash"
    // matches no action.
    ASSERT_NE(unit->FindAction("vICTORY"), nullptr);
    EXPECT_EQ(unit->FindAction("vICTORY")->index, 3);
    EXPECT_EQ(unit->FindAction("Flash"), nullptr);
    // What was loaded is the whole group: written again, it is the same file.
    const Result<void> saved = unit->Save(In(dir, "again.spr").c_str());
    ASSERT_TRUE(saved) << saved.Reason();
    EXPECT_EQ(dir.ReadFile("again.spr"), dir.ReadFile("unit.spr"));

    // Only slot 0 is filled, so the loaded file lists a single action, Idle, whose sprite has the
    // 2 frames made here.
    GoodSpriteGroup good(5);
    good.sprites[0] = MakeSprite(2, 8, 6, 3);
    good.anims[0] = MakeAnim(2, 1);
    ASSERT_TRUE(good.Save(In(dir, "good.spr").c_str()));
    const auto goodLoad = AnySpriteFile::Load(In(dir, "good.spr"));
    ASSERT_TRUE(goodLoad) << goodLoad.Reason();
    const auto& goodFile = goodLoad.Value();
    EXPECT_STREQ(goodFile->KindName(), "good");
    ASSERT_NE(goodFile->Good(), nullptr);
    EXPECT_EQ(goodFile->Unit(), nullptr);
    ASSERT_EQ(goodFile->Actions().size(), 1u);
    EXPECT_EQ(goodFile->Actions()[0].name, "Idle");
    EXPECT_EQ(goodFile->Actions()[0].sprite->GetNumFrames(), 2);

    std::unique_ptr<Sprite> sprite(MakeSprite(3, 8, 6, 2));
    ASSERT_TRUE(SaveSingleSprite(In(dir, "one.spr").c_str(), sprite.get()));
    const auto singleLoad = AnySpriteFile::Load(In(dir, "one.spr"));
    ASSERT_TRUE(singleLoad) << singleLoad.Reason();
    const auto& single = singleLoad.Value();
    EXPECT_STREQ(single->KindName(), "single sprite");
    ASSERT_EQ(single->Actions().size(), 1u);
    ASSERT_NE(single->Actions()[0].sprite, nullptr);
    EXPECT_EQ(single->Actions()[0].sprite->GetNumFrames(), 3);
    // A single sprite has no group, so no script and no group file of its own.
    const Result<void> exported = single->Export(In(dir, "one.txt").c_str());
    EXPECT_FALSE(exported);
    EXPECT_EQ(exported.Reason(), "a single sprite file has no description script");
    // Saving is refused as well as exporting.
    EXPECT_FALSE(single->Save(In(dir, "one-again.spr").c_str()));
}

// Each case writes its bytes to a file named after the case, or writes nothing for "missing". It
// then loads that file with the output captured and compares the reason.
TEST(AnySpriteFile, AFileItCannotLoadGivesTheReasonAndNoFile)
{
    PixelFormatGuard format(1);
    TempDir dir;
    SavedUnit(dir);
    const std::string unit = dir.ReadFile("unit.spr");
    struct Case {
        const char* name;
        std::optional<std::string> contents; // none: no file at all
        std::string reason;                  // the whole reason, or its start when it ends in ": "
    };
    // The header is 12 bytes ("FRPS", a 32-bit version, a 32-bit kind), so 6 bytes are cut inside
    // it. U32(0x10002) reads as version 1.2, and kind 9 is outside the listed kinds. Half of a
    // saved unit file ends inside a record.
    const Case cases[] = {
        {"missing", std::nullopt, "No such file or directory"},
        {"empty", "", "not a sprite file (it does not begin with \"FRPS\")"},
        {"another format", "GIF89a and so on", "not a sprite file (it does not begin with \"FRPS\")"},
        {"cut in the header", "FRPS\x03\x00", "truncated: the file ends inside its 12-byte header"},
        {"version 1.2", Bytes().Raw("FRPS").U32(0x10002).U32(4).str(), "unsupported format version 1.2 (1.3 is read)"},
        {"unknown kind", Header(9),
         "unknown file kind 9 (4 unit or city, 5 projectile, 6 effect, 7 good, 0 single sprite)"},
        {"cut in a record", unit.substr(0, unit.size() / 2), "damaged: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = In(dir, std::string(c.name) + ".spr");
        // For "missing" no file exists, so the reason is the system's text for the failed open.
        if (c.contents)
            dir.WriteFile(std::string(c.name) + ".spr", *c.contents);
        // Capture starts before the load, so everything the loader prints ends up in printed.
        testing_support::CapturedMessages messages;
        const auto file = AnySpriteFile::Load(path);
        const std::string printed = messages.TakeOut();
        EXPECT_FALSE(file);
        const std::string& reason = file.Reason();
        // A reason ending in ": " is matched as a prefix and must be longer than that prefix, so a
        // detail follows. Refusals at the header level print nothing, but a damaged record also
        // leaves the loader's "ERR: " line.
        if (c.reason.ends_with(": ")) {
            EXPECT_TRUE(reason.starts_with(c.reason)) << reason;
            EXPECT_GT(reason.size(), c.reason.size());
            // The loader's own message is not swallowed on the way.
            EXPECT_NE(printed.find("ERR: "), std::string::npos) << printed;
        } else {
            EXPECT_EQ(reason, c.reason);
            EXPECT_EQ(printed, "");
        }
    }
}

} // namespace
