#include "sprtool/SprtoolCommand.h"

#include <algorithm>
#include <cstring>

namespace {

// A function-local static, so registrars in other files may run first.
std::vector<SprtoolCommand>& Registry()
{
    static std::vector<SprtoolCommand> commands;
    return commands;
}

} // namespace

const std::vector<SprtoolCommand>& SprtoolCommands()
{
    return Registry();
}

SprtoolCommandRegistrar::SprtoolCommandRegistrar(const SprtoolCommand& command)
{
    auto& commands = Registry();
    auto position = std::find_if(commands.begin(), commands.end(), [&](const SprtoolCommand& other) {
        return std::strcmp(other.name, command.name) > 0;
    });
    commands.insert(position, command);
}
