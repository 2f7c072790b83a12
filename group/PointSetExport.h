#pragma once

#include <cstdint>
#include <cstdio>

#include "script/Point.h"

// The point tables that unit and projectile scripts share.

// "\t<keyword>\t<count>", then `count` braced sets of five points (at most the
// eight the table holds), then an empty line.
void ExportPointSets(FILE* stream, int32_t keyword, int32_t count, const POINT (&sets)[8][5]);

// "\t<keyword>\t1" and one braced set of five points, then an empty line.
void ExportPointSet(FILE* stream, int32_t keyword, const POINT (&points)[5]);
