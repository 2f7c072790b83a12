/*
 * Takes apart the guide's markdown for the tests: fenced script blocks with the file name their
 * first comment line gives, table rows cut into space-trimmed cells, and a cell's first code span.
 * The parsers keep no state and share only the line split, so a caller reads the text once with
 * ReadGuide and passes it to each.
 */
#include "guide/GuideDocument.h"

#include <filesystem>
#include <sstream>

#include "support/RunProgram.h"

namespace guide {

std::string ReadGuide()
{
    // The guide is read from docs under the parent of EXAMPLES_DIR.
    return testing_support::ReadBinaryFile(std::filesystem::path(EXAMPLES_DIR).parent_path() / "docs" / "scripts.md");
}

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::vector<ScriptBlock> ScriptBlocks(const std::string& markdown)
{
    std::vector<ScriptBlock> blocks;
    const std::vector<std::string> lines = Lines(markdown);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "```script")
            continue;
        ScriptBlock block;
        // An unclosed fence takes every line to the end; after a closed one, the outer ++i steps
        // past the fence.
        for (++i; i < lines.size() && lines[i] != "```"; ++i)
            block.text += lines[i] + "\n";
        // "# name.txt: what it is" or "# name.txt"
        const std::string first = block.text.substr(0, block.text.find('\n'));
        if (first.rfind("# ", 0) == 0)
            block.fileName = first.substr(2, first.find_first_of(": ", 2) - 2);
        blocks.push_back(block);
    }
    return blocks;
}

std::vector<std::vector<std::string>> TableRows(const std::string& markdown)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(markdown)) {
        if (line.size() < 2 || line.front() != '|' || line.back() != '|')
            continue;
        std::vector<std::string> cells;
        std::size_t start = 1;
        bool inCode = false;
        for (std::size_t i = 1; i < line.size(); ++i) {
            // Bars inside backticks stay in the cell, so `a|b` remains one cell.
            if (line[i] == '`')
                inCode = !inCode;
            else if (line[i] == '|' && !inCode) {
                std::string cell = line.substr(start, i - start);
                const std::size_t first = cell.find_first_not_of(' ');
                const std::size_t last = cell.find_last_not_of(' ');
                cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
                start = i + 1;
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

std::string FirstCodeSpan(const std::string& cell)
{
    const std::size_t open = cell.find('`');
    if (open == std::string::npos)
        return "";
    const std::size_t close = cell.find('`', open + 1);
    return close == std::string::npos ? "" : cell.substr(open + 1, close - open - 1);
}

} // namespace guide
