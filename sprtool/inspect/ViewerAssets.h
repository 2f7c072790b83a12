#pragma once

// The viewer page's template, script and style, built into the program from
// sprtool/inspect/viewer/ (so the page needs no file beside it).
extern const char kViewerHtml[];
extern const char kViewerScript[];
extern const char kViewerStyle[];
