#pragma once

// Each sprtool command lives in a file of its own and registers itself here,
// so commands can be added without touching the dispatcher.

#include <string>
#include <vector>

struct SprtoolCommand {
    const char* name;
    const char* summary; // one line for `sprtool --help`
    // args excludes the program and command names. Returns the exit status.
    int (*run)(const std::vector<std::string>& args);
};

// Registered commands in name order.
const std::vector<SprtoolCommand>& SprtoolCommands();

// Registers a command at program start-up: define one at namespace scope in
// the command's source file.
struct SprtoolCommandRegistrar {
    explicit SprtoolCommandRegistrar(const SprtoolCommand& command);
};

// Exit statuses shared by every command.
constexpr int kSprtoolFailure = 1;
constexpr int kSprtoolUsageError = 2;

// The path this program was started as (argv[0]), for commands that look for
// programs beside it.
const std::string& SprtoolProgramPath();
