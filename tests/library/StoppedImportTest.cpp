// The library as another program links it: no allocator replacement, and
// every stop of an import or a save comes back to the caller.
#include "group/GoodSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSprite.h"
#include "support/CapturedMessages.h"
#include "support/InDirectory.h"
#include "support/StoppedConversions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using testing_support::CatchStop;
using testing_support::InDirectory;
using testing_support::Stop;
using testing_support::TempDir;

// Left in imported when the import throws, since the assignment never happens; -2 lies outside the
// -1 and 1 results this code checks.
constexpr int kNotReturned = -2;

struct Outcome {
    Stop stop;
    int imported = kNotReturned;
};

// framesmith's sequence: import, and save when that succeeded. The group is
// destroyed after the stop, part-filled as the throw left it.
template <typename Group>
Outcome ImportAndSave(int32_t groupType, const std::function<int(Group&)>& import, const std::string& output)
{
    Outcome outcome;
    Group group(groupType);
    // The save runs only after a successful import, and its result is ignored. A stop during the
    // save is told apart by imported being 1.
    outcome.stop = CatchStop([&] {
        outcome.imported = import(group);
        if (outcome.imported == 1)
            group.Save(output.c_str());
    });
    return outcome;
}

Outcome Convert(const std::string& option, uint16_t id)
{
    // Holds the prefix, up to five digits of a uint16_t id and .spr. %02u pads ids below 10, so id
    // 7 becomes ./gg07.spr or ./gu07.spr.
    char output[32];
    if (option == "-g") {
        std::snprintf(output, sizeof output, "./gg%02u.spr", unsigned{id});
        return ImportAndSave<GoodSpriteGroup>(
            5,
            [id](GoodSpriteGroup& g) {
                return g.Import(id);
            },
            output);
    }
    std::snprintf(output, sizeof output, "./gu%02u.spr", unsigned{id});
    // Any option other than -g is expected to be -u; an unknown option fails here but still runs
    // as a unit import.
    EXPECT_EQ(option, "-u");
    return ImportAndSave<UnitSpriteGroup>(
        1,
        [id](UnitSpriteGroup& g) {
            return g.Import(id, 1);
        },
        output);
}

TEST(StoppedImport, EveryCauseReturnsToTheCallerWithItsMessagePrinted)
{
    for (const testing_support::StoppedConversion& c : testing_support::StoppedConversions()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        InDirectory in(dir.Path());
        // Each case prepares its own directory so that the conversion stops for one cause; the id
        // arrives as text and is cast to uint16_t.
        const Outcome outcome = Convert(c.option, static_cast<uint16_t>(std::stoi(c.id)));
        EXPECT_TRUE(outcome.stop.thrown);
        EXPECT_EQ(outcome.stop.cause, c.cause);
        EXPECT_EQ(outcome.stop.printed, c.printed);
        EXPECT_EQ(outcome.stop.message, c.message);
        // A stop during the import leaves imported unset, so only the cases that stop in the save
        // see 1.
        EXPECT_EQ(outcome.imported, c.stopsInSave ? 1 : kNotReturned);
    }
}

// A stopped group keeps the actions it completed and takes a second import
// over them; what it then saves loads back whole.
TEST(StoppedImport, StoppedGroupImportsAgainAndRoundTrips)
{
    TempDir dir;
    std::filesystem::copy(EXAMPLES_DIR, dir.Path(), std::filesystem::copy_options::recursive);
    InDirectory in(dir.Path());
    const std::filesystem::path frame = "3/gu03aa2.1.tif";
    // With this frame moved aside, the import stops partway through: after the move action but
    // before the attack action.
    std::filesystem::rename(frame, "aside.tif");

    UnitSpriteGroup group(1);
    const Stop stop = CatchStop([&] {
        group.Import(3, 1);
    });
    ASSERT_TRUE(stop.thrown);
    EXPECT_NE(group.sprites[UnitSpriteGroup::ACTION_MOVE], nullptr);
    EXPECT_NE(group.anims[UnitSpriteGroup::ACTION_MOVE], nullptr);
    EXPECT_EQ(group.sprites[UnitSpriteGroup::ACTION_ATTACK], nullptr);

    std::filesystem::rename("aside.tif", frame);
    UnitSpriteGroup loaded(1);
    {
        testing_support::CapturedMessages quiet;
        // The same group imports again over its completed actions, this time with every frame
        // present, and must succeed.
        EXPECT_EQ(group.Import(3, 1), 1);
        EXPECT_TRUE(group.Save("gu03.spr"));
        EXPECT_TRUE(loaded.LoadFull("gu03.spr"));
    }
    for (int action = 0; action < UnitSpriteGroup::kActionCount; ++action)
        ASSERT_NE(loaded.sprites[action], nullptr) << action;
    auto* saved = static_cast<FacedSprite*>(group.sprites[UnitSpriteGroup::ACTION_ATTACK]);
    auto* read = static_cast<FacedSprite*>(loaded.sprites[UnitSpriteGroup::ACTION_ATTACK]);
    // Comparing one encoded facing frame byte for byte checks the save and load round trip of an
    // action that was imported again.
    const EncodedFrame* a = saved->GetFacingFrame(1, 1);
    const EncodedFrame* b = read->GetFacingFrame(1, 1);
    ASSERT_EQ(EncodedFrameByteLength(a), EncodedFrameByteLength(b));
    EXPECT_EQ(std::memcmp(a, b, EncodedFrameByteLength(a)), 0);
}

TEST(StoppedImport, LoadOfAMissingFileIsRefusedWithoutStopping)
{
    TempDir dir;
    const std::string path = (dir / "none.spr").string();
    UnitSpriteGroup group(1);
    testing_support::CapturedMessages messages;
    // A missing file is reported by a false result and a message, not by a stop, and the group is
    // left with load kind 0.
    EXPECT_FALSE(group.LoadFull(path.c_str()));
    EXPECT_EQ(messages.TakeOut(), "Could not open '" + path + "'\n");
    EXPECT_EQ(group.GetLoadKind(), 0);
}

} // namespace
