#include "savemend/SaveRepair.h"

#include <ProgramVersion.h>

#include <cstdio>
#include <cstring>

// Each path is repaired on its own; the exit status is the sum of the
// results (0 or -1 each), of which the system keeps the low 8 bits.
int main(int argc, char** argv)
{
    // Alone, it asks for the version; among paths it is still a file name.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("savemend %s\n", FRAMESMITH_VERSION_TEXT);
        return 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i)
        status += repair_saved_game(argv[i]);
    return status;
}
