/*
 * Builds the names a group import reads: the frame folder "<folder>/<number>/", checked against
 * the name buffer size, the script path in the folder, and zeroed name lists that the importers
 * fill before a sprite loads its frames.
 */
#include "group/FrameNames.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/Diagnostics.h"
#include "common/PathInFolder.h"

namespace {

// Room after the folder for the longest frame file name, "gu65535ma5.131069.tif".
constexpr std::size_t kLongestFrameFileName = 32;

} // namespace

void FormatName(char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(name, kFrameNameSize, format, args);
    va_end(args);
}

bool FormatFrameFolder(char (&directory)[kFrameNameSize], const char* folder, uint16_t spriteNumber)
{
    // Trailing slashes are trimmed, but a lone "/" is kept. With sprite 3, "art//" gives "art/3/",
    // "/" gives "/3/", and null or empty gives "./3/".
    std::string path = folder != nullptr && folder[0] != '\0' ? folder : ".";
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path != "/") {
        path += '/';
    }
    path += std::to_string(spriteNumber) + "/";
    // Room is kept for the longest frame name after the folder, so no later FormatName into a
    // frame list is cut.
    if (path.size() + kLongestFrameFileName >= kFrameNameSize) {
        LogError("Import", ": the folder %s is too long for the frame file names in it.", folder);
        return false;
    }
    FormatName(directory, "%s", path.c_str());
    return true;
}

bool ImportPlace::Find(const char* folder, uint16_t spriteNumber, const char* scriptFile)
{
    if (!FormatFrameFolder(directory, folder, spriteNumber))
        return false;
    scriptPath = PathInFolder(folder, scriptFile);
    return true;
}

std::unique_ptr<FrameNameList[]> NewNameLists(int lists)
{
    // The trailing () value-initializes every character, so each unfilled name is an empty string.
    return std::unique_ptr<FrameNameList[]>(new FrameNameList[lists]());
}

int NamesToFill(uint16_t numFrames)
{
    return numFrames < kMaxSpriteFrames ? numFrames : kMaxSpriteFrames;
}
