#pragma once

#include <optional>
#include <string>

// Reading a description script on after a syntax error, for `sprtool check`.
// framesmith's grammar has no recovery of its own; the one place check can
// trust is the next section of the group (the next action, or the point
// sets after the actions): those read the same whatever an earlier action
// held. So the action section holding the error is replaced by the same
// action absent ("UNIT_SPRITE_MOVE 0"), and the import runs again.

// `text` (the bytes of the script at `path`, whose imports are read from
// `importFolder`) with the action section that holds a syntax error at `line`:`column`
// replaced by that action absent, every byte outside it, and every line and
// column after it, where it was. nullopt when the error is not inside an
// action section of the script itself that another section follows, or when
// the script cannot be read that far.
std::optional<std::string> WithoutBrokenAction(const std::string& text, const std::string& path,
                                               const std::string& importFolder, char kind, int line, int column);
