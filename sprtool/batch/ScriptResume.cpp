#include "sprtool/batch/ScriptResume.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/ConversionError.h"
#include "script/KeywordTable.h"
#include "script/Token.h"

namespace {

// The sections of a group's script in the order its import reads them, and
// how many of them, from the first, are actions ("KEYWORD 0" leaves one out).
struct GroupSections {
    std::vector<int32_t> keywords;
    std::size_t actions;
};

GroupSections SectionsOf(char kind)
{
    switch (kind) {
    case 'u':
    case 'c':
        return {{kw::UNIT_SPRITE_MOVE, kw::UNIT_SPRITE_ATTACK, kw::UNIT_SPRITE_IDLE, kw::UNIT_SPRITE_VICTORY,
                 kw::UNIT_SPRITE_WORK, kw::UNIT_SPRITE_FIREPOINTS, kw::UNIT_SPRITE_FIREPOINTS_WORK,
                 kw::UNIT_SPRITE_MOVEOFFSETS, kw::UNIT_SPRITE_SHIELDPOINTS},
                5};
    case 'p':
        return {{kw::PROJECTILE_SPRITE_MOVE, kw::PROJECTILE_SPRITE_FIREPOINTS, kw::PROJECTILE_SPRITE_MOVEOFFSETS}, 1};
    case 'x':
        return {{kw::EFFECT_SPRITE_PLAY, kw::EFFECT_SPRITE_FLASH}, 2};
    default:
        return {{kw::GOOD_SPRITE_IDLE}, 1};
    }
}

struct SectionToken {
    int32_t keyword;
    int line;
    int column;
};

// The section keywords of the script itself (not of its imports), as far as
// it can be read.
std::vector<SectionToken> SectionTokens(const std::string& path, const std::string& importFolder,
                                        const GroupSections& sections)
{
    std::vector<SectionToken> found;
    const std::string ownPrefix = path + " line ";
    try {
        Token token(path.c_str(), importFolder.c_str());
        for (int32_t type = token.Type(); type != kw::TOKEN_EOF; type = token.Next()) {
            if (std::find(sections.keywords.begin(), sections.keywords.end(), type) == sections.keywords.end())
                continue;
            if (std::strncmp(token.ErrorPrefix(), ownPrefix.c_str(), ownPrefix.size()) == 0)
                found.push_back({type, token.TokenLine(), token.TokenColumn()});
        }
    } catch (const ConversionError&) {
        // Read as far as it goes; a section beyond that is not trusted.
    }
    return found;
}

// The offset of `line`:`column` in text, counted as the tokenizer counts them
// (LF, CR LF and a lone CR each end a line; a column is a byte); npos past the end.
std::size_t OffsetOf(const std::string& text, int line, int column)
{
    int atLine = 1;
    int atColumn = 1;
    bool afterCarriageReturn = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (atLine == line && atColumn == column)
            return i;
        const char c = text[i];
        if (c == '\r' || (c == '\n' && !afterCarriageReturn)) {
            ++atLine;
            atColumn = 1;
        } else if (c == '\n') {
            atColumn = 1;
        } else {
            ++atColumn;
        }
        afterCarriageReturn = c == '\r';
    }
    return std::string::npos;
}

bool Before(int line, int column, int otherLine, int otherColumn)
{
    return line < otherLine || (line == otherLine && column < otherColumn);
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

std::optional<std::string> WithoutBrokenAction(const std::string& text, const std::string& path,
                                               const std::string& importFolder, char kind, int line, int column)
{
    const GroupSections sections = SectionsOf(kind);
    const std::vector<SectionToken> tokens = SectionTokens(path, importFolder, sections);
    // The section the error lies in, and the next one after the error.
    const SectionToken* broken = nullptr;
    const SectionToken* next = nullptr;
    for (const SectionToken& token : tokens) {
        if (Before(token.line, token.column, line, column)) {
            broken = &token;
        } else {
            next = &token;
            break;
        }
    }
    if (broken == nullptr || next == nullptr)
        return std::nullopt;
    const auto at = std::find(sections.keywords.begin(), sections.keywords.end(), broken->keyword);
    if (static_cast<std::size_t>(at - sections.keywords.begin()) >= sections.actions)
        return std::nullopt;

    const std::size_t start = OffsetOf(text, broken->line, broken->column);
    const std::size_t end = OffsetOf(text, next->line, next->column);
    const char* name = KeywordName(broken->keyword);
    const std::size_t length = std::strlen(name);
    if (start == std::string::npos || end == std::string::npos || text.compare(start, length, name) != 0)
        return std::nullopt;
    // Everything after the keyword becomes blank but the line ends, then a 0
    // goes where blanks stand on both sides of it.
    std::string repaired = text;
    for (std::size_t i = start + length; i < end; ++i) {
        if (!IsLineEnd(repaired[i]))
            repaired[i] = ' ';
    }
    for (std::size_t i = start + length + 1; i + 1 < end; ++i) {
        if (!IsLineEnd(repaired[i])) {
            repaired[i] = '0';
            return repaired;
        }
    }
    return std::nullopt;
}
