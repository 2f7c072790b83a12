#pragma once

// What every sprtool command shares: reading its arguments, --help, and the
// two ways a command fails (a usage error, or a file it cannot use).

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A positionalCount for commands that take one file argument or more.
constexpr std::size_t kOneOrMorePositionals = static_cast<std::size_t>(-1);

struct CommandSyntax {
    const char* usage;                     // full usage text, printed for --help and usage errors
    std::size_t positionalCount;           // exactly this many file arguments, or kOneOrMorePositionals
    std::vector<std::string> flags;        // options without a value, e.g. "--json"
    std::vector<std::string> valueOptions; // options followed by a value, e.g. "--ground"
};

struct ParsedArgs {
    std::vector<std::string> positionals;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The option's value, or fallback when it was not given.
    std::string Value(const std::string& option, const std::string& fallback) const;
};

// Thrown for arguments the command cannot make sense of: usage, status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when a named file cannot be read, used or written: one line
// "sprtool: FILE: REASON" on standard error, status 1.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(const std::string& file, const std::string& reason);
};

// Throws a UsageError unless the output path ends in suffix (any case), so
// that no file is written in one format under another format's name.
void RequireOutputSuffix(const std::string& path, const std::string& suffix);

// "sprtool: FILE: out of memory" (or "sprtool: out of memory" without a
// file) on standard error, after what standard output holds.
void ReportOutOfMemory(const std::string& file);

// Parses args by syntax and runs body with them. "--help" prints the usage on
// standard output and returns 0; a UsageError prints the reason and the usage
// on standard error and returns 2; a CommandFailure prints its line and
// returns 1. When memory runs out (std::bad_alloc), the work is left as it is
// (its outputs, made whole or not at all, stay as they were) and
// "sprtool: FILE: out of memory" is printed, FILE the first file argument, and
// 1 returned. Otherwise body's result is returned.
int RunCommand(const CommandSyntax& syntax, const std::vector<std::string>& args,
               const std::function<int(const ParsedArgs&)>& body);
