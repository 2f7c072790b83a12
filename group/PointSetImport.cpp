/*
 * Reads braced point sets and their counts from the token stream, stopping at the first fault.
 */
#include "group/PointSetImport.h"

#include "script/KeywordTable.h"
#include "script/Token.h"

namespace {

constexpr int32_t kMaxPointSets = 8;

} // namespace

int ReadBracedPoints(Token& token, POINT (&points)[5])
{
    if (!token.ExpectOpenBrace())
        return 0;
    // Points read before a failing one stay written in `points`.
    for (POINT& point : points) {
        if (!token.ExpectPoint(&point))
            return 0;
    }
    return token.ExpectCloseBrace() ? 1 : 0;
}

int ReadPointSetCount(Token& token, int32_t keyword, int32_t& count)
{
    if (!token.ExpectKeywordInt(keyword, &count))
        return 0;
    // A count of 9 or -1 is refused here, before any set is read.
    if (count < 0 || count > kMaxPointSets) {
        token.ReportError("a count from 0 to 8", "%s %d is out of range: from 0 to %d sets are allowed.",
                          KeywordName(keyword), count, kMaxPointSets);
        return 0;
    }
    return 1;
}
