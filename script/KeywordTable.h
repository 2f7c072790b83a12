#pragma once

#include <cstdint>

// One entry of the keyword table. Extra keyword tables handed to a Token use
// the same layout.
struct KeywordEntry {
    int32_t id;
    char name[512];
};

inline constexpr int32_t kKeywordCount = 454;
// Ids of an extra keyword table start here; entry (id - kFirstExtraKeyword).
inline constexpr int32_t kFirstExtraKeyword = 454;

// The fixed table, in id order (entry i has id i).
extern const KeywordEntry keywordTable[kKeywordCount];

// The text of keyword `id` (0 to 453); "" for any other id.
const char* KeywordName(int32_t id);

// True when every entry from 0 to 452 holds its own position as id.
bool CheckKeywordTable();

// Keyword ids that the tokenizer and the sprite parsers use. Token types share
// the numbering.
namespace kw {
enum : int32_t {
    TOKEN_STRING = 0,
    TOKEN_QUOTED_STRING = 1,
    TOKEN_MISSING_QUOTE = 2,
    TOKEN_NUMBER = 3,
    TOKEN_EOF = 4,
    TOKEN_UNKNOWN = 5,
    OPEN_BRACE = 6,
    CLOSE_BRACE = 7,
    IMPORT = 8,
    ATTACK = 40,
    UNIT_SPRITE = 319,
    PROJECTILE_SPRITE = 320,
    EFFECT_SPRITE = 321,
    SPRITE_NUM_FRAMES = 322,
    SPRITE_FIRST_FRAME = 323,
    SPRITE_WIDTH = 324,
    SPRITE_HEIGHT = 325,
    SPRITE_HOT_POINT = 326,
    SPRITE_HOT_POINTS = 327,
    UNIT_SPRITE_MOVE = 328,
    UNIT_SPRITE_ATTACK = 329,
    UNIT_SPRITE_VICTORY = 330,
    UNIT_SPRITE_IDLE = 331,
    UNIT_SPRITE_WORK = 332,
    UNIT_SPRITE_FIREPOINTS = 333,
    UNIT_SPRITE_FIREPOINTS_WORK = 334,
    UNIT_SPRITE_MOVEOFFSETS = 335,
    UNIT_SPRITE_SHIELDPOINTS = 336,
    UNIT_SPRITE_SHIELDPOINTS_MOVE = 337,
    UNIT_SPRITE_SHIELDPOINTS_ATTACK = 338,
    UNIT_SPRITE_SHIELDPOINTS_IDLE = 339,
    UNIT_SPRITE_SHIELDPOINTS_VICTORY = 340,
    UNIT_SPRITE_SHIELDPOINTS_WORK = 341,
    UNIT_SPRITE_IS_DEATH = 342,
    UNIT_SPRITE_ATTACK_IS_DIRECTIONAL = 343,
    PROJECTILE_SPRITE_MOVE = 344,
    PROJECTILE_SPRITE_FIREPOINTS = 345,
    PROJECTILE_SPRITE_MOVEOFFSETS = 346,
    EFFECT_SPRITE_PLAY = 347,
    EFFECT_SPRITE_FLASH = 348,
    EFFECT_SPRITE_FIREPOINTS = 349,
    EFFECT_SPRITE_MOVEOFFSETS = 350,
    GOOD_SPRITE = 351,
    GOOD_SPRITE_IDLE = 352,
    GOOD_GOLD_VALUE = 353,
    GOOD_SOUND_ID = 354,
    ANIM = 355,
    ANIM_TYPE = 356,
    ANIM_NUM_FRAMES = 357,
    ANIM_PLAYBACK_TIME = 358,
    ANIM_DELAY = 359,
    ANIM_FRAME_DATA = 360,
    ANIM_MOVE_DELTAS = 361,
    ANIM_TRANSPARENCIES = 362,
    CONST_DO_NOT_USE_LAST = 452,
    TOKEN_MAX_DO_NOT_USE = 453,
};
} // namespace kw
