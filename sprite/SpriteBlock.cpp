/*
 * Parses and writes the script fields that the sprite classes share: the opening brace with the
 * four size fields, and the five facing hot points with the closing brace. Each parser returns 0
 * at the first token that does not fit, and the values read before it stay stored.
 */
#include "sprite/SpriteBlock.h"

#include "script/KeywordTable.h"
#include "script/Token.h"

int ParseSpriteSizeFields(Token& token, Sprite& sprite)
{
    if (!token.ExpectOpenBrace())
        return 0;
    int32_t value = 0;
    if (!token.ExpectKeywordInt(kw::SPRITE_NUM_FRAMES, &value))
        return 0;
    // The cast keeps the low 16 bits, so 70000 is stored as 4464.
    sprite.numFrames = static_cast<uint16_t>(value);
    if (!token.ExpectKeywordInt(kw::SPRITE_FIRST_FRAME, &value))
        return 0;
    sprite.firstFrame = static_cast<uint16_t>(value);
    if (!token.ExpectKeywordInt(kw::SPRITE_WIDTH, &value))
        return 0;
    sprite.width = static_cast<uint16_t>(value);
    if (!token.ExpectKeywordInt(kw::SPRITE_HEIGHT, &value))
        return 0;
    sprite.height = static_cast<uint16_t>(value);
    return 1;
}

int ReadScriptNumber(Token& token, int32_t& out)
{
    return token.ExpectNumber(&out);
}

int ParseHotPointsAndClose(Token& token, POINT hotPoints[kStoredFacings])
{
    if (!token.ExpectKeyword(kw::SPRITE_HOT_POINTS))
        return 0;
    for (int facing = 0; facing < kStoredFacings; ++facing) {
        int32_t x = 0;
        int32_t y = 0;
        if (!ReadScriptNumber(token, x) || !ReadScriptNumber(token, y))
            return 0;
        // A failure at a later facing leaves the earlier facings already replaced.
        hotPoints[facing] = POINT{x, y};
    }
    return token.ExpectCloseBrace();
}

void ExportSpriteSizeFields(FILE* stream, const Sprite& sprite)
{
    std::fprintf(stream, "\t{\n");
    // The uint16_t values promote to int, so %d prints them. No closing brace is written here; the
    // caller's export closes the block.
    std::fprintf(stream, "\t\t%s\t%d\n", KeywordName(kw::SPRITE_NUM_FRAMES), sprite.numFrames);
    std::fprintf(stream, "\t\t%s\t%d\n", KeywordName(kw::SPRITE_FIRST_FRAME), sprite.firstFrame);
    std::fprintf(stream, "\t\t%s\t%d\n", KeywordName(kw::SPRITE_WIDTH), sprite.width);
    std::fprintf(stream, "\t\t%s\t%d\n", KeywordName(kw::SPRITE_HEIGHT), sprite.height);
}

void ExportHotPointsAndClose(FILE* stream, const POINT hotPoints[kStoredFacings])
{
    std::fprintf(stream, "\t\t%s\n", KeywordName(kw::SPRITE_HOT_POINTS));
    for (int facing = 0; facing < kStoredFacings; ++facing)
        std::fprintf(stream, "\t\t\t%d %d\n", hotPoints[facing].x, hotPoints[facing].y);
    std::fprintf(stream, "\t}\n\n");
}
