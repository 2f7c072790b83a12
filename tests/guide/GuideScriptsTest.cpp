// Every script of the script author's guide converts, with frames drawn here
// under the names the guide's frame-name table gives, and the guide's keyword
// tables cover the sprite keywords.
#include "guide/GuideDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "group/ProjectileSpriteGroup.h"
#include "script/KeywordTable.h"
#include "script/Token.h"
#include "sprite/FacedSpriteWshadow.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// The guide's scripts all use sprite number 5, so the names of its frame-name
// table can be used as they stand.
constexpr int kGuideSpriteNumber = 5;

struct FrameNames {
    std::string image;  // with <f> for the facing number and <i> for the frame number
    std::string shadow; // "" when the action has no shadow files
};

// (kind letter, action keyword) of each row of the guide's frame-name table.
std::map<std::pair<char, int32_t>, FrameNames> GuideFrameNames(const std::string& guide)
{
    const std::map<std::pair<std::string, std::string>, std::pair<char, int32_t>> actions = {
        {{"unit", "Move"}, {'u', kw::UNIT_SPRITE_MOVE}},
        {{"unit", "Attack"}, {'u', kw::UNIT_SPRITE_ATTACK}},
        {{"unit", "Work"}, {'u', kw::UNIT_SPRITE_WORK}},
        {{"unit", "Idle"}, {'u', kw::UNIT_SPRITE_IDLE}},
        {{"unit", "Victory"}, {'u', kw::UNIT_SPRITE_VICTORY}},
        {{"city", "Idle"}, {'c', kw::UNIT_SPRITE_IDLE}},
        {{"good", "Idle"}, {'g', kw::GOOD_SPRITE_IDLE}},
        {{"projectile", "Move"}, {'p', kw::PROJECTILE_SPRITE_MOVE}},
        {{"effect", "Effect"}, {'x', kw::EFFECT_SPRITE_PLAY}},
        {{"effect", "Flash"}, {'x', kw::EFFECT_SPRITE_FLASH}},
    };
    std::map<std::pair<char, int32_t>, FrameNames> names;
    for (const auto& row : guide::TableRows(guide)) {
        if (row.size() != 4 || guide::FirstCodeSpan(row[2]).rfind("./5/", 0) != 0)
            continue;
        auto action = actions.find({row[0], row[1]});
        if (action == actions.end()) {
            ADD_FAILURE() << "frame-name row of an unknown action: " << row[0] << " " << row[1];
            continue;
        }
        names[action->second] = FrameNames{guide::FirstCodeSpan(row[2]), guide::FirstCodeSpan(row[3])};
    }
    return names;
}

// One sprite block of a script and the action keyword it belongs to.
struct SpriteBlock {
    int32_t action = 0;
    int32_t frames = 0, first = 0, width = 0, height = 0;
};

bool IsAction(int32_t type)
{
    switch (type) {
    case kw::UNIT_SPRITE_MOVE:
    case kw::UNIT_SPRITE_ATTACK:
    case kw::UNIT_SPRITE_IDLE:
    case kw::UNIT_SPRITE_VICTORY:
    case kw::UNIT_SPRITE_WORK:
    case kw::GOOD_SPRITE_IDLE:
    case kw::PROJECTILE_SPRITE_MOVE:
    case kw::EFFECT_SPRITE_PLAY:
    case kw::EFFECT_SPRITE_FLASH:
        return true;
    }
    return false;
}

// Reads the sprite blocks of a script (imports included) with the program's tokenizer.
std::vector<SpriteBlock> SpriteBlocksOf(const TempDir& dir, const std::string& script)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path()); // imports are relative to the working folder
    std::vector<SpriteBlock> blocks;
    {
        Token token(script.c_str());
        int32_t action = 0;
        SpriteBlock block;
        auto number = [&token](int32_t& out) {
            if (token.Next() == kw::TOKEN_NUMBER)
                token.GetInt(&out);
        };
        for (int32_t type = token.Type(); type != kw::TOKEN_EOF; type = token.Next()) {
            if (IsAction(type))
                action = type;
            else if (type == kw::SPRITE_NUM_FRAMES)
                number(block.frames);
            else if (type == kw::SPRITE_FIRST_FRAME)
                number(block.first);
            else if (type == kw::SPRITE_WIDTH)
                number(block.width);
            else if (type == kw::SPRITE_HEIGHT) {
                number(block.height);
                block.action = action;
                blocks.push_back(block);
            }
        }
    }
    std::filesystem::current_path(previous);
    return blocks;
}

std::string Fill(std::string pattern, int facing, int frame)
{
    pattern = std::regex_replace(pattern, std::regex("<f>"), std::to_string(facing));
    return std::regex_replace(pattern, std::regex("<i>"), std::to_string(frame));
}

// A frame: an opaque disc with a partly transparent rim on clear pixels.
std::vector<uint8_t> FigureFrame(int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5 - width / 2.0) / (width * 0.35), dy = (y + 0.5 - height / 2.0) / (height * 0.35);
            const double d = dx * dx + dy * dy;
            if (d > 1.3)
                continue;
            uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = 190, p[1] = 70, p[2] = 40, p[3] = d <= 1 ? 255 : 128;
        }
    return rgba;
}

// A shadow drawn in `ink` on white, below the middle.
std::vector<uint8_t> ShadowFrame(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    for (int y = height * 3 / 4; y < height; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = red, p[1] = green, p[2] = blue;
        }
    return rgba;
}

// Draws every frame the script's sprite blocks name; returns how many images.
int DrawFrames(const TempDir& dir, char kind, const std::vector<SpriteBlock>& blocks,
               const std::map<std::pair<char, int32_t>, FrameNames>& names)
{
    int images = 0;
    std::filesystem::create_directories(dir / std::to_string(kGuideSpriteNumber));
    for (const SpriteBlock& block : blocks) {
        auto found = names.find({kind, block.action});
        if (found == names.end()) {
            ADD_FAILURE() << "no frame names in the guide for " << kind << " " << KeywordName(block.action);
            continue;
        }
        const FrameNames& pattern = found->second;
        const bool faced = pattern.image.find("<f>") != std::string::npos;
        for (int facing = 1; facing <= (faced ? 5 : 1); ++facing) {
            for (int i = 0; i < block.frames; ++i) {
                const int number = block.first + i;
                testing_support::WriteTiffRGBA(dir / Fill(pattern.image, facing, number), block.width, block.height,
                                               FigureFrame(block.width, block.height));
                ++images;
                if (pattern.shadow.empty())
                    continue;
                const bool magenta = kind == 'p'; // projectile shadows are frames of their own
                testing_support::WriteTiffRGBA(
                    dir / Fill(pattern.shadow, facing, number), block.width, block.height,
                    ShadowFrame(block.width, block.height, magenta ? 255 : 0, 0, magenta ? 255 : 0));
            }
        }
    }
    return images;
}

// Progress dots: those on the action lines (" [Move...]").
int ProgressDots(const std::string& out)
{
    int dots = 0;
    std::size_t at = 0;
    while ((at = out.find(" [", at)) != std::string::npos) {
        const std::size_t end = out.find(']', at);
        dots += static_cast<int>(
            std::count(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(end), '.'));
        at = end;
    }
    return dots;
}

TEST(Guide, EveryScriptConvertsWithFramesNamedAsTheGuideSays)
{
    const std::string markdown = guide::ReadGuide();
    ASSERT_FALSE(markdown.empty()) << "docs/scripts.md not found";
    const auto names = GuideFrameNames(markdown);
    EXPECT_EQ(names.size(), 10u) << "the frame-name table lists ten actions";
    const std::vector<guide::ScriptBlock> blocks = guide::ScriptBlocks(markdown);

    // Every block goes into one folder first, so scripts can import the others.
    TempDir dir;
    for (const guide::ScriptBlock& block : blocks) {
        ASSERT_FALSE(block.fileName.empty()) << "a script block must start with a comment naming its file:\n"
                                             << block.text;
        dir.WriteFile(block.fileName, block.text);
    }

    const std::map<char, std::pair<std::string, uint8_t>> options = {
        {'u', {"-u", 4}}, {'c', {"-c", 4}}, {'g', {"-g", 7}}, {'p', {"-p", 5}}, {'x', {"-x", 6}}};
    const std::regex spriteScript("g([ucgpx])0*([0-9]+)\\.txt");
    std::set<char> kindsConverted;
    for (const guide::ScriptBlock& block : blocks) {
        std::smatch match;
        if (!std::regex_match(block.fileName, match, spriteScript))
            continue; // a file for import
        const char kind = match[1].str()[0];
        SCOPED_TRACE(block.fileName);
        ASSERT_EQ(std::stoi(match[2].str()), kGuideSpriteNumber);
        const std::vector<SpriteBlock> sprites = SpriteBlocksOf(dir, block.fileName);
        const int images = DrawFrames(dir, kind, sprites, names);

        const RunResult result =
            RunProgram(FRAMESMITH_EXE, {options.at(kind).first, std::to_string(kGuideSpriteNumber)}, dir.Path());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.out.ends_with("Conversion completed successfully.\n")) << result.out;
        EXPECT_EQ(result.out.find("ERR:"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("Could not"), std::string::npos) << result.out;
        EXPECT_EQ(ProgressDots(result.out), images) << result.out;
        const std::string spr = dir.ReadFile(block.fileName.substr(0, block.fileName.size() - 4) + ".spr");
        ASSERT_GE(spr.size(), 12u);
        EXPECT_EQ(static_cast<uint8_t>(spr[8]), options.at(kind).second) << "file kind";
        kindsConverted.insert(kind);

        if (kind == 'p') {
            // A missing projectile frame is silent, so look at what was stored.
            ProjectileSpriteGroup group(2);
            ASSERT_TRUE(group.LoadFull((dir / "gp05.spr").c_str()));
            const FacedSpriteWshadow* sprite = group.GetSprite(0);
            ASSERT_NE(sprite, nullptr);
            for (uint16_t f = 0; f < 5; ++f)
                for (uint16_t i = 0; i < sprite->GetNumFrames(); ++i) {
                    EXPECT_NE(sprite->GetFacingFrame(f, i), nullptr) << "facing " << f << " frame " << i;
                    EXPECT_NE(sprite->GetFacingShadow(f, i), nullptr) << "facing " << f << " frame " << i;
                }
        }
    }
    EXPECT_EQ(kindsConverted, (std::set<char>{'u', 'c', 'g', 'p', 'x'})) << "one annotated script per kind";
}

TEST(Guide, KeywordTablesCoverTheSpriteKeywords)
{
    const std::string markdown = guide::ReadGuide();
    std::set<std::string> documented;
    const std::regex keyword("[A-Z_]+");
    for (const auto& row : guide::TableRows(markdown)) {
        if (row.empty())
            continue;
        const std::string first = guide::FirstCodeSpan(row[0]);
        if (row[0] == "`" + first + "`" && std::regex_match(first, keyword))
            documented.insert(first);
    }
    // The sprite range of the keyword table: every keyword the five grammars
    // accept, and the four that none of them reads.
    std::set<std::string> spriteKeywords;
    for (int32_t id = kw::UNIT_SPRITE; id <= kw::ANIM_TRANSPARENCIES; ++id)
        spriteKeywords.insert(KeywordName(id));
    for (const std::string& name : spriteKeywords)
        EXPECT_TRUE(documented.count(name)) << name << " has no row in the guide's keyword tables";
    for (const std::string& name : documented)
        EXPECT_TRUE(spriteKeywords.count(name)) << name << " is documented but is not a sprite keyword";
    EXPECT_NE(markdown.find("import \""), std::string::npos) << "import is explained";
}

} // namespace
