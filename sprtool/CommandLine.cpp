/*
 * Turns a command's argument list into a ParsedArgs by its CommandSyntax and runs the command's
 * body inside one try block. That block maps UsageError, CommandFailure and std::bad_alloc to a
 * message on standard error and an exit status. RunCommand checks for --help before parsing, so
 * help works even when the other arguments would not parse. It also keeps the first file argument
 * before the body runs, so an out-of-memory report can still name a file.
 */
#include "sprtool/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <strings.h>

#include "sprtool/SprtoolCommand.h"

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Walks the arguments once. A listed flag is recorded. A value option takes the next argument
// whatever it is, so "--ground -x" gives the value "-x", and a repeated option keeps its last
// value. Anything else longer than one character that starts with '-' is refused. The rest, a lone
// "-" included, are positionals. For example, with positionalCount 2, "a.spr --json b.png" gives
// positionals a.spr and b.png.
ParsedArgs Parse(const CommandSyntax& syntax, const std::vector<std::string>& args)
{
    ParsedArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (Contains(syntax.flags, arg)) {
            parsed.flags.insert(arg);
        } else if (Contains(syntax.valueOptions, arg)) {
            if (i + 1 == args.size())
                throw UsageError("option " + arg + " needs a value");
            parsed.values[arg] = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else {
            parsed.positionals.push_back(arg);
        }
    }
    // kOneOrMorePositionals is the largest size_t, so it must be tested before the exact-count
    // comparison, which no argument list could meet.
    if (syntax.positionalCount == kOneOrMorePositionals) {
        if (parsed.positionals.empty())
            throw UsageError("expected at least one file argument");
    } else if (parsed.positionals.size() != syntax.positionalCount)
        throw UsageError("expected " + std::to_string(syntax.positionalCount) + " file argument" +
                         (syntax.positionalCount == 1 ? "" : "s") + ", got " +
                         std::to_string(parsed.positionals.size()));
    return parsed;
}

} // namespace

std::string ParsedArgs::Value(const std::string& option, const std::string& fallback) const
{
    auto found = values.find(option);
    return found != values.end() ? found->second : fallback;
}

void RequireOutputSuffix(const std::string& path, const std::string& suffix)
{
    // The path must be longer than the suffix, so a bare ".png" is refused; the tail is compared
    // without regard to case, so "OUT.PNG" passes for ".png".
    const bool matches =
        path.size() > suffix.size() && strcasecmp(path.c_str() + path.size() - suffix.size(), suffix.c_str()) == 0;
    if (!matches)
        throw UsageError("the output name must end in " + suffix + ", not \"" + path + "\"");
}

void ReportOutOfMemory(const std::string& file)
{
    // Nothing is allocated on the way: there may be no memory left for it.
    std::fflush(stdout);
    if (file.empty())
        std::fputs("sprtool: out of memory\n", stderr);
    else
        std::fprintf(stderr, "sprtool: %s: out of memory\n", file.c_str());
}

CommandFailure::CommandFailure(const std::string& file, const std::string& reason)
    : std::runtime_error(file + ": " + reason)
{
}

int RunCommand(const CommandSyntax& syntax, const std::vector<std::string>& args,
               const std::function<int(const ParsedArgs&)>& body)
{
    // Help is looked for in the raw list before parsing, so "-h" anywhere, even where it would be
    // an option's value, prints the usage and returns 0.
    if (Contains(args, "--help") || Contains(args, "-h")) {
        std::fputs(syntax.usage, stdout);
        return 0;
    }
    // Declared outside the try so the bad_alloc handler can name it; it stays empty when parsing
    // itself fails or no file argument was given.
    std::string firstFile;
    try {
        const ParsedArgs parsed = Parse(syntax, args);
        if (!parsed.positionals.empty())
            firstFile = parsed.positionals[0];
        return body(parsed);
    } catch (const UsageError& error) {
        // Standard output is flushed first, so buffered results come before the error text when
        // both streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "sprtool: %s\n\n%s", error.what(), syntax.usage);
        return kSprtoolUsageError;
    } catch (const CommandFailure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "sprtool: %s\n", failure.what());
        return kSprtoolFailure;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(firstFile);
        return kSprtoolFailure;
    }
}
