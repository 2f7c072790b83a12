/*
 * Writes point tables in the layout the point set readers parse, one "x y" line per point.
 */
#include "group/PointSetExport.h"

#include "script/KeywordTable.h"

namespace {

void ExportFivePoints(FILE* stream, const POINT (&points)[5])
{
    for (const POINT& point : points) {
        fprintf(stream, "\t\t%d %d\n", static_cast<int>(point.x), static_cast<int>(point.y));
    }
}

} // namespace

void ExportPointSets(FILE* stream, int32_t keyword, int32_t count, const POINT (&sets)[8][5])
{
    fprintf(stream, "\t%s\t%d\n", KeywordName(keyword), static_cast<int>(count));
    // At most the table's eight sets are written: a count of 3 writes three braced sets, and 0
    // writes none.
    for (int32_t k = 0; k < count && k < 8; ++k) {
        fprintf(stream, "\t{\n");
        ExportFivePoints(stream, sets[k]);
        fprintf(stream, "\t}\n");
    }
    fprintf(stream, "\n");
}

void ExportPointSet(FILE* stream, int32_t keyword, const POINT (&points)[5])
{
    // The fixed 1 is the flag the projectile import reads before its one set of move offsets.
    fprintf(stream, "\t%s\t1\n", KeywordName(keyword));
    fprintf(stream, "\t{\n");
    ExportFivePoints(stream, points);
    fprintf(stream, "\t}\n\n");
}
