#pragma once

#include <string>

// `name` inside `folder`, written as messages show it. The current folder
// ("." or an empty or null folder) leaves a name bare, so that an import from
// it prints the names framesmith prints, which the tools that read its output
// match; an absolute name is taken as it is.
std::string PathInFolder(const char* folder, const char* name);
