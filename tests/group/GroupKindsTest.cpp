/*
 * Checks the group-kind table that is looked up by a single letter. For each letter, it makes a
 * group, imports the bundled example through the table's import entry, and saves it. It then
 * reopens the file as an AnySpriteFile to confirm the file kind the table claims. Finally it
 * reloads the file into a fresh group through loadFull and compares sprite counts across the
 * action entries. Letters outside the table, including '\0', give null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GroupTestSupport.h"
#include "group/GroupKinds.h"
#include "group/SpriteGroup.h"
#include "sprfile/AnySpriteFile.h"
#include "sprfile/SpriteFile.h"
#include "support/RunProgram.h"

namespace {

using group_test::Printed;

// Counts the action entries that hold a sprite; an entry may be listed with no sprite.
int SpritesIn(const std::vector<ActionEntry>& actions)
{
    int count = 0;
    for (const ActionEntry& action : actions)
        count += action.sprite != nullptr ? 1 : 0;
    return count;
}

// Each letter's entry imports the bundled example of its kind, saves it as a
// file of the kind the table claims, and lists the group's action entries.
TEST(GroupKinds, EveryLetterImportsAndSavesItsExample)
{
    struct Case {
        char letter;
        int id;
        const char* baseName;
        int32_t groupType;
        uint32_t fileKind;
        std::size_t actions;
    };
    // `actions` is how many entries the kind's actions function lists: 5 for the unit and city
    // kinds, 2 for effects, and 1 for good and projectile groups.
    const Case cases[] = {
        {'u', 3, "gu03", 1, FILE_KIND_UNIT, 5},   {'c', 4, "gc004", 4, FILE_KIND_UNIT, 5},
        {'g', 1, "gg01", 5, FILE_KIND_GOOD, 1},   {'p', 5, "gp05", 2, FILE_KIND_PROJECTILE, 1},
        {'x', 2, "gx02", 3, FILE_KIND_EFFECT, 2},
    };
    testing_support::TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName);
        const GroupKind* kind = FindGroupKind(c.letter);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(GroupKindBaseName(*kind, c.id), c.baseName);
        EXPECT_EQ(kind->fileKind, c.fileKind);

        std::unique_ptr<SpriteGroup> group = kind->make();
        EXPECT_EQ(group->GetGroupType(), c.groupType);
        int result = 0;
        Printed([&] {
            // import returns 1 on success; its printed messages are captured and discarded.
            result = kind->import(*group, static_cast<uint16_t>(c.id), EXAMPLES_DIR);
        });
        ASSERT_EQ(result, 1);
        const auto actions = kind->actions(*group);
        EXPECT_EQ(actions.size(), c.actions);
        EXPECT_GT(SpritesIn(actions), 0);

        const std::string path = (out / (std::string(c.baseName) + ".spr")).string();
        ASSERT_TRUE(kind->save(*group, path.c_str()));
        const Result<std::unique_ptr<AnySpriteFile>> file = AnySpriteFile::Load(path);
        ASSERT_TRUE(file) << file.Reason();
        EXPECT_EQ(file.Value()->FileKind(), kind->fileKind);

        std::unique_ptr<SpriteGroup> loaded = kind->make();
        EXPECT_TRUE(kind->loadFull(*loaded, path.c_str()));
        // The reloaded group must hold as many sprites as the imported one.
        EXPECT_EQ(SpritesIn(kind->actions(*loaded)), SpritesIn(actions));
    }
    EXPECT_EQ(FindGroupKind('q'), nullptr);
    EXPECT_EQ(FindGroupKind('\0'), nullptr);
}

} // namespace
