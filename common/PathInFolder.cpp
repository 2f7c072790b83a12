/*
 * Adds a slash only when the folder lacks one, so "art" and "a.pcx" give "art/a.pcx".
 */
#include "common/PathInFolder.h"

#include <cstring>

std::string PathInFolder(const char* folder, const char* name)
{
    if (folder == nullptr || folder[0] == '\0' || std::strcmp(folder, ".") == 0 || name[0] == '/')
        return name;
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    return path + name;
}
