/*
 * Checks the fixed keyword table in three ways. Each row is stored at the index equal to its own
 * id, and its name is padded with NULs. The named kw constants point at the rows whose text they
 * spell. KeywordName answers an empty string for any id outside 0 to kKeywordCount - 1.
 */
#include "script/KeywordTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(KeywordTable, IsConsistent)
{
    // The library's own check has to pass as well as the row-by-row checks below.
    EXPECT_TRUE(CheckKeywordTable());
    std::set<std::string> names;
    std::size_t longest = 0;
    for (int32_t id = 0; id < kKeywordCount; ++id) {
        // The row index and the stored id must agree, so that keywordTable[id] can be read
        // directly by id.
        EXPECT_EQ(keywordTable[id].id, id);
        // Everything after the terminating NUL is zero.
        const std::size_t length = std::strlen(keywordTable[id].name);
        // The scan runs from the first NUL to the end of the fixed-size name field. ASSERT stops
        // the whole test at the first stray byte.
        for (std::size_t i = length; i < sizeof keywordTable[id].name; ++i) {
            ASSERT_EQ(keywordTable[id].name[i], '\0') << "id " << id;
        }
        longest = std::max(longest, length);
        names.insert(keywordTable[id].name);
    }
    // A set drops duplicates, so its size equals kKeywordCount only when no two rows share a name.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kKeywordCount));
    EXPECT_EQ(longest, 42u);
}

// The named ids are what parsers ask for; a slip here would make a parser look
// for the wrong keyword, so each is checked against its text.
TEST(KeywordTable, NamedIdsMatchTheirText)
{
    struct Case {
        int32_t id;
        const char* name;
    };
    // Id 33 has no named constant here, so it is checked by its number.
    const Case cases[] = {
        {kw::TOKEN_STRING, "TOKEN_STRING"},
        {kw::TOKEN_UNKNOWN, "TOKEN_UNKNOWN"},
        {kw::OPEN_BRACE, "{"},
        {kw::CLOSE_BRACE, "}"},
        {kw::IMPORT, "import"},
        {kw::ATTACK, "ATTACK"},
        {33, "NULL"},
        {kw::UNIT_SPRITE, "UNIT_SPRITE"},
        {kw::PROJECTILE_SPRITE, "PROJECTILE_SPRITE"},
        {kw::EFFECT_SPRITE, "EFFECT_SPRITE"},
        {kw::SPRITE_NUM_FRAMES, "SPRITE_NUM_FRAMES"},
        {kw::SPRITE_HOT_POINT, "SPRITE_HOT_POINT"},
        {kw::SPRITE_HOT_POINTS, "SPRITE_HOT_POINTS"},
        {kw::UNIT_SPRITE_MOVE, "UNIT_SPRITE_MOVE"},
        {kw::UNIT_SPRITE_WORK, "UNIT_SPRITE_WORK"},
        {kw::UNIT_SPRITE_SHIELDPOINTS_WORK, "UNIT_SPRITE_SHIELDPOINTS_WORK"},
        {kw::UNIT_SPRITE_ATTACK_IS_DIRECTIONAL, "UNIT_SPRITE_ATTACK_IS_DIRECTIONAL"},
        {kw::PROJECTILE_SPRITE_MOVEOFFSETS, "PROJECTILE_SPRITE_MOVEOFFSETS"},
        {kw::EFFECT_SPRITE_FLASH, "EFFECT_SPRITE_FLASH"},
        {kw::GOOD_SPRITE, "GOOD_SPRITE"},
        {kw::GOOD_SPRITE_IDLE, "GOOD_SPRITE_IDLE"},
        {kw::ANIM, "ANIM"},
        {kw::ANIM_TRANSPARENCIES, "ANIM_TRANSPARENCIES"},
        {kw::CONST_DO_NOT_USE_LAST, "CONST_DO_NOT_USE_LAST"},
        {kw::TOKEN_MAX_DO_NOT_USE, "TOKEN_MAX_DO_NOT_USE"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(KeywordName(c.id), c.name) << "id " << c.id;
    }
    // The numbers themselves are pinned as well, because the lexer and token tests compare against
    // them, for example kw(319) for UNIT_SPRITE.
    EXPECT_EQ(kw::UNIT_SPRITE, 319);
    EXPECT_EQ(kw::UNIT_SPRITE_MOVE, 328);
    EXPECT_EQ(kw::ANIM, 355);
    EXPECT_EQ(kw::ANIM_TRANSPARENCIES, 362);
}

TEST(KeywordTable, NameOfAnIdOutsideTheTableIsEmpty)
{
    // Both values are one step outside 0..kKeywordCount-1, one on each side.
    EXPECT_STREQ(KeywordName(-1), "");
    EXPECT_STREQ(KeywordName(kKeywordCount), "");
}

} // namespace
