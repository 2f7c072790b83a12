#pragma once

#include <string>
#include <vector>

namespace guide {

// The script author's guide, docs/scripts.md, as the tests read it.
std::string ReadGuide();

// A fenced block whose info string is "script". Its first line is a comment
// that names the file the block stands for ("# gu05.txt: ...").
struct ScriptBlock {
    std::string fileName;
    std::string text;
};
std::vector<ScriptBlock> ScriptBlocks(const std::string& markdown);

// The rows of every table, cell by cell, with the outer bars removed.
std::vector<std::vector<std::string>> TableRows(const std::string& markdown);

// The text of the first `code span` in a cell, or "" when it has none.
std::string FirstCodeSpan(const std::string& cell);

} // namespace guide
