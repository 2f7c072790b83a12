#include "group/FrameNames.h"

#include <cstdarg>
#include <cstdio>

void FormatName(char* name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(name, kFrameNameSize, format, args);
    va_end(args);
}

std::unique_ptr<FrameNameList[]> NewNameLists(int lists) {
    return std::unique_ptr<FrameNameList[]>(new FrameNameList[lists]());
}

int NamesToFill(uint16_t numFrames) { return numFrames < kMaxSpriteFrames ? numFrames : kMaxSpriteFrames; }
