#pragma once

#include <string>

// The first error the tokenizer reported on the calling thread since the last
// ClearFirstScriptError: where it is, as an editor counts (line and column
// from 1), and what the parser wanted and found there, for tools that show
// script mistakes in their own form.
struct ScriptErrorRecord {
    std::string file;
    int line = 0;
    int column = 0;
    std::string expected; // "SPRITE_WIDTH", "number", "{", ...; empty when the parser wanted nothing in particular
    std::string found;    // the token met there as written ("end of file" at the end)
    std::string message;  // the text printed after the "<file> line <n>:" prefix
};

void ClearFirstScriptError();
// nullptr when nothing was reported since the last clear.
const ScriptErrorRecord* FirstScriptError();
// Keeps record unless an earlier error is held.
void RecordScriptError(const ScriptErrorRecord& record);
