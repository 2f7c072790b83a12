#include "savemend/SaveRepair.h"

// Each path is repaired on its own; the exit status is the sum of the
// results (0 or -1 each), of which the system keeps the low 8 bits.
int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i)
        status += repair_saved_game(argv[i]);
    return status;
}
