#pragma once

#include <string>

// `name` inside `folder`, written as messages show it. The current folder
// ("." or an empty or null folder) leaves a name bare, so that reading from it
// prints exactly what reading by bare names always has; an absolute name is
// taken as it is.
std::string PathInFolder(const char* folder, const char* name);
