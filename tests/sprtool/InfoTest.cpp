/*
 * Compares the JSON from sprtool's info command with what the library's own group loaders read
 * from the same converted example, action by action. It also checks the totals and point tables
 * that only units and projectiles carry. The other tests check the text form, which names the kind
 * and each action. They also write a lone sprite of fileKind 0, which info and sheet accept and
 * export refuses. Load picks the group class from the file's kind byte, and ExpectActionMatches
 * compares one action's JSON with its Sprite and Anim.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SprtoolTestSupport.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

using nlohmann::json;
using sprtool_test::ConvertedExamples;
using sprtool_test::Example;
using sprtool_test::Examples;
using sprtool_test::InfoJson;
using testing_support::ReadBinaryFile;

// The action slots of a file, read through the library's own loader.
struct LoadedActions {
    // The group is kept here so the Sprite and Anim pointers taken from it are used while it still
    // exists.
    std::unique_ptr<SpriteGroup> group;
    std::vector<std::pair<Sprite*, Anim*>> actions;
};

// Byte 8's kind picks the group and its slot count: 4 is a unit with five slots, 5 a projectile
// with one, 6 an effect with two, 7 a good with one. Any other kind records a failure and returns
// no slots, so the size assertion in the caller then fails.
LoadedActions Load(const std::string& path, uint32_t fileKind)
{
    LoadedActions loaded;
    if (fileKind == 4) {
        // The group is handed to the unique_ptr before LoadFull, so it is held even when loading
        // fails.
        auto* unit = new UnitSpriteGroup(1);
        loaded.group.reset(unit);
        EXPECT_TRUE(unit->LoadFull(path.c_str()));
        for (int i = 0; i < 5; ++i)
            loaded.actions.emplace_back(unit->GetSprite(i), unit->GetAnim(i));
    } else if (fileKind == 5) {
        auto* projectile = new ProjectileSpriteGroup(2);
        loaded.group.reset(projectile);
        EXPECT_TRUE(projectile->LoadFull(path.c_str()));
        loaded.actions.emplace_back(projectile->GetSprite(0), projectile->GetAnim(0));
    } else if (fileKind == 6) {
        auto* effect = new EffectSpriteGroup(3);
        loaded.group.reset(effect);
        EXPECT_TRUE(effect->LoadFull(path.c_str()));
        for (int i = 0; i < 2; ++i)
            loaded.actions.emplace_back(effect->GetSprite(i), effect->GetAnim(i));
    } else if (fileKind == 7) {
        auto* good = new GoodSpriteGroup(5);
        loaded.group.reset(good);
        EXPECT_TRUE(good->LoadFull(path.c_str()));
        loaded.actions.emplace_back(good->GetSprite(0), good->GetAnim(0));
    } else {
        ADD_FAILURE() << "unexpected file kind " << fileKind;
    }
    return loaded;
}

json Point(const POINT& p)
{
    return json{{"x", p.x}, {"y", p.y}};
}

json Points(const POINT* points, int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Point(points[i]));
    return list;
}

// Only the first count of the eight sets are listed, each as five points; a count of 0 gives an
// empty array.
json Sets(const POINT (&sets)[8][5], int count)
{
    json list = json::array();
    for (int k = 0; k < count; ++k)
        list.push_back(Points(sets[k], 5));
    return list;
}

// An absent action must still carry its name and index, and nothing more is checked for it. A
// present one must also match the sprite's type, size, frame range, hot points, frame byte counts
// and the whole animation record.
void ExpectActionMatches(const json& action, const Sprite* sprite, const Anim* anim)
{
    ASSERT_EQ(action.at("present"), sprite != nullptr);
    for (const char* field : {"name", "index"})
        EXPECT_TRUE(action.contains(field)) << field;
    if (sprite == nullptr)
        return;
    for (const char* field : {"spriteClass", "storedFacings", "directions", "shadows", "missingFrames"})
        EXPECT_TRUE(action.contains(field)) << field;
    EXPECT_EQ(action.at("spriteType"), sprite->GetSpriteType());
    EXPECT_EQ(action.at("width"), sprite->GetWidth());
    EXPECT_EQ(action.at("height"), sprite->GetHeight());
    EXPECT_EQ(action.at("firstFrame"), sprite->GetFirstFrame());
    EXPECT_EQ(action.at("frameCount"), sprite->GetNumFrames());
    // Types 1 and 2 store five hot points and are cast to their classes to read them. Every other
    // type is expected to report a single hotPoint.
    if (sprite->GetSpriteType() == 1)
        EXPECT_EQ(action.at("hotPoints"), Points(static_cast<const FacedSprite*>(sprite)->GetHotPoints(), 5));
    else if (sprite->GetSpriteType() == 2)
        EXPECT_EQ(action.at("hotPoints"), Points(static_cast<const FacedSpriteWshadow*>(sprite)->GetHotPoints(), 5));
    else
        EXPECT_EQ(action.at("hotPoint"), Point(sprite->GetHotPoint()));
    const json& bytes = action.at("frameBytes");
    EXPECT_GT(bytes.at("full").get<uint64_t>(), 0u);
    EXPECT_GT(bytes.at("half").get<uint64_t>(), 0u);
    // The total must be the sum of the four parts, e.g. full 1000, half 300, shadow 0 and
    // halfShadow 0 give 1300. Shadows may be zero, but full and half may not.
    EXPECT_EQ(bytes.at("total").get<uint64_t>(), bytes.at("full").get<uint64_t>() + bytes.at("half").get<uint64_t>() +
                                                     bytes.at("shadow").get<uint64_t>() +
                                                     bytes.at("halfShadow").get<uint64_t>());

    ASSERT_NE(anim, nullptr);
    const json& record = action.at("animation");
    EXPECT_EQ(record.at("type"), anim->type);
    EXPECT_TRUE(record.contains("typeName"));
    EXPECT_EQ(record.at("steps"), anim->numFrames);
    EXPECT_EQ(record.at("playbackTime"), anim->playbackTime);
    EXPECT_EQ(record.at("delay"), anim->delay);
    // Only the first numFrames entries are taken, so the expected arrays have as many items as the
    // record's steps.
    json order = json::array(), deltas = json::array(), transparencies = json::array();
    for (int i = 0; i < anim->numFrames; ++i) {
        order.push_back(anim->frames[i]);
        deltas.push_back(json::array({anim->deltas[i].x, anim->deltas[i].y}));
        transparencies.push_back(anim->transparencies[i]);
    }
    EXPECT_EQ(record.at("frameOrder"), order);
    EXPECT_EQ(record.at("moveDeltas"), deltas);
    EXPECT_EQ(record.at("transparencies"), transparencies);
}

TEST(SprtoolInfo, JsonOfEveryExampleCarriesTheValuesTheFileHolds)
{
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.spr);
        const json info = InfoJson(ConvertedExamples().Path(), example.spr);
        ASSERT_TRUE(info.is_object());
        const std::string bytes = ReadBinaryFile(ConvertedExamples() / example.spr);
        // The byte is cast through uint8_t so a value above 127 is not sign-extended into a huge
        // uint32_t.
        const uint32_t fileKind = static_cast<uint8_t>(bytes[8]);
        EXPECT_EQ(info.at("file"), example.spr);
        EXPECT_EQ(info.at("fileBytes"), bytes.size());
        EXPECT_EQ(info.at("fileKind"), fileKind);
        EXPECT_EQ(info.at("version"), (json{{"major", 1}, {"minor", 3}}));
        // Any kind other than 4, 5 or 6 is expected to read as "good", matching Load's last
        // accepted branch.
        EXPECT_EQ(info.at("kind"), fileKind == 4   ? "unit"
                                   : fileKind == 5 ? "projectile"
                                   : fileKind == 6 ? "effect"
                                                   : "good");

        const LoadedActions loaded = Load((ConvertedExamples() / example.spr).string(), fileKind);
        const json& actions = info.at("actions");
        // For a unit the JSON must list five actions, one per slot that Load filled.
        ASSERT_EQ(actions.size(), loaded.actions.size());
        uint64_t frameBytes = 0;
        for (std::size_t i = 0; i < actions.size(); ++i) {
            SCOPED_TRACE(actions[i].value("name", "?"));
            ExpectActionMatches(actions[i], loaded.actions[i].first, loaded.actions[i].second);
            if (actions[i].at("present"))
                frameBytes += actions[i].at("frameBytes").at("total").get<uint64_t>();
        }
        // The sum over present actions must stay strictly below the file size, because the file
        // also holds at least the header read above.
        EXPECT_LT(frameBytes, bytes.size()) << "frames are part of the file";

        // Only unit and projectile groups are checked for point tables; effects and goods stop
        // here.
        if (auto* unit = dynamic_cast<UnitSpriteGroup*>(loaded.group.get())) {
            EXPECT_EQ(info.at("firePointCount"), unit->firePointCount);
            EXPECT_EQ(info.at("firePoints"), Sets(unit->firePoints, unit->firePointCount));
            EXPECT_EQ(info.at("workFirePointCount"), unit->workFirePointCount);
            EXPECT_EQ(info.at("workFirePoints"), Sets(unit->workFirePoints, unit->workFirePointCount));
            EXPECT_EQ(info.at("moveOffsets"), Points(unit->moveOffsets, 5));
            // The names follow the slot order Load used, and each keys the five shield points of
            // that action.
            const char* names[] = {"Move", "Attack", "Idle", "Victory", "Work"};
            for (int a = 0; a < 5; ++a)
                EXPECT_EQ(info.at("shieldPoints").at(names[a]), Points(unit->shieldPoints[a], 5));
            EXPECT_EQ(info.at("isDeath"), unit->isDeath);
            EXPECT_EQ(info.at("attackIsDirectional"), unit->attackIsDirectional);
        } else if (auto* projectile = dynamic_cast<ProjectileSpriteGroup*>(loaded.group.get())) {
            EXPECT_EQ(info.at("firePointCount"), projectile->firePointCount);
            EXPECT_EQ(info.at("firePoints"), Sets(projectile->firePoints, projectile->firePointCount));
            EXPECT_EQ(info.at("moveOffsets"), Points(projectile->moveOffsets, 5));
        }
    }
}

TEST(SprtoolInfo, TextNamesTheKindAndEveryAction)
{
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.spr);
        const json info = InfoJson(ConvertedExamples().Path(), example.spr);
        auto result = sprtool_test::RunSprtool({"info", example.spr}, ConvertedExamples().Path());
        EXPECT_EQ(result.exitCode, 0);
        // The text must contain the kind followed by " sprite file", and each action name at the
        // start of a line followed by a colon.
        EXPECT_NE(result.out.find(info.at("kind").get<std::string>() + " sprite file"), std::string::npos);
        for (const json& action : info.at("actions"))
            EXPECT_NE(result.out.find("\n" + action.at("name").get<std::string>() + ":"), std::string::npos);
    }
}

} // namespace

namespace {

TEST(SprtoolInfo, SingleSpriteFilesAreShownButHaveNoScript)
{
    // A file of fileKind 0, as Sprite::Save writes it: the Idle sprite of a good.
    const sprtool_test::Example* good = nullptr;
    // The loop keeps the last good example in the list, not the first.
    for (const Example& example : Examples())
        good = example.kind == 'g' ? &example : good;
    ASSERT_NE(good, nullptr);
    GoodSpriteGroup group(5);
    ASSERT_TRUE(group.LoadFull((ConvertedExamples() / good->spr).c_str()));
    ASSERT_NE(group.GetSprite(0), nullptr);
    testing_support::TempDir dir;
    // Saving one sprite on its own writes the fileKind 0 file that the rest of the test reads.
    ASSERT_TRUE(group.GetSprite(0)->Save((dir / "single.spr").c_str()));

    const json info = InfoJson(dir.Path(), "single.spr");
    EXPECT_EQ(info.at("fileKind"), 0);
    EXPECT_EQ(info.at("kind"), "single sprite");
    EXPECT_EQ(info.at("actions").at(0).at("frameCount"), group.GetSprite(0)->GetNumFrames());
    // A sheet can be drawn from the lone sprite. Export must fail with exit code 1 and exactly
    // this message, and must leave no script behind.
    EXPECT_EQ(sprtool_test::RunSprtool({"sheet", "single.spr", "single.png"}, dir.Path()).exitCode, 0);
    const auto exported = sprtool_test::RunSprtool({"export", "single.spr", "single.txt"}, dir.Path());
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_EQ(exported.err, "sprtool: single.spr: a single sprite file has no description script\n");
    EXPECT_FALSE(dir.Exists("single.txt"));
}

} // namespace
