#pragma once

#include <cstdint>

#include "script/Point.h"

class Token;

// The point tables that unit and projectile scripts share, read back as
// ExportPointSets and ExportPointSet write them.

// "{", five points, "}". Returns 0 after the tokenizer's message.
int ReadBracedPoints(Token& token, POINT (&points)[5]);

// `keyword` and a set count. A count beyond the eight sets a table holds would
// overrun it, and a negative one would be stored as 65535 sets, so both are
// refused with a message. Returns 1 with the count in `count`, else 0.
int ReadPointSetCount(Token& token, int32_t keyword, int32_t& count);

// `keyword`, a count and that many braced sets of five points. `count` is
// stored before the sets are read, and only when it is not 0, so a table
// that lists no sets keeps what the group held. Returns 0 after a message.
template <typename Count>
int ReadPointSets(Token& token, int32_t keyword, Count& count, POINT (&sets)[8][5])
{
    int32_t read = 0;
    if (!ReadPointSetCount(token, keyword, read))
        return 0;
    if (read != 0)
        count = static_cast<Count>(read);
    for (int32_t set = 0; set < read; ++set) {
        if (!ReadBracedPoints(token, sets[set]))
            return 0;
    }
    return 1;
}
