// framesmith: converts one sprite (description script plus TIFF frames) into a .spr file.
#include "common/ConversionError.h"
#include "framesmith/AllocatorSettings.h"
#include "framesmith/ProgramAllocator.h"
#include "group/GroupKinds.h"
#include "group/SpriteGroup.h"

#include <ProgramVersion.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kMaxSpriteId = 99;

// The kind of an option such as "-u", or null for any other argument.
const GroupKind* KindOfOption(const char* option)
{
    if (option[0] != '-' || option[1] == '\0' || option[2] != '\0')
        return nullptr;
    return FindGroupKind(option[1]);
}

// 1 when the import succeeded and the whole file was written, else 0.
int Convert(const GroupKind& kind, uint16_t id)
{
    std::unique_ptr<SpriteGroup> group = kind.make();
    const int result = kind.import(*group, id, nullptr);
    if (result == -1) {
        std::printf("File is not a Good file or is corrupted.\n");
        return 0;
    }
    if (result == 0)
        return 0;
    // The name comes from the kind and an id of at most 99, so it always fits.
    char name[32];
    FormatGroupFileName(kind, id, ".spr", name, sizeof name);
    char path[40];
    std::snprintf(path, sizeof path, "./%s", name);
    return kind.save(*group, path) ? 1 : 0;
}

// The id as a whole decimal number (white space and a sign in front, as strtol
// takes them). Anything else is refused rather than read up to its first
// stray character: "7x" must not convert sprite 7, nor "abc" sprite 0.
bool ParseSpriteId(const char* text, long& id)
{
    char* end = nullptr;
    errno = 0;
    id = std::strtol(text, &end, 10);
    const bool anyDigit = std::strpbrk(text, "0123456789") != nullptr;
    return anyDigit && end != text && *end == '\0' && errno == 0;
}

void PrintUsage()
{
    std::printf("\nframesmith 0.3: turns a bunch o' tifs into an '.SPR'\n\n");
    std::printf("Usage: framesmith [-u] [-c] [-g] [-x] [sprite id]\n\n");
    std::printf("  -u     Convert a Unit sprite\n");
    std::printf("  -c     Convert a City sprite\n");
    std::printf("  -g     Convert a Good sprite\n");
    std::printf("  -x     Convert an Effect sprite\n\n");
    std::printf(" [id]    Must be between 0 and 99.\n");
}

} // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForTheRun();
    // A form of its own: every other argument count keeps its old usage and status.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("framesmith %s\n", FRAMESMITH_VERSION_TEXT);
        return 0;
    }
    if (argc != 3) {
        PrintUsage();
        return 1;
    }

    long id = 0;
    // Compared unsigned, so negative ids are out of range too.
    if (!ParseSpriteId(argv[2], id) || static_cast<unsigned long>(id) > kMaxSpriteId) {
        std::printf("Sprite ID must be between 0 and 99.\n");
        return 255;
    }

    int succeeded = 0;
    const GroupKind* chosen = KindOfOption(argv[1]);
    if (chosen != nullptr) {
        try {
            succeeded = Convert(*chosen, static_cast<uint16_t>(id));
        } catch (const ConversionError&) {
            // The library has printed why; such a run has no final line.
            return 255;
        } catch (const std::bad_alloc&) {
            // Unwound: the group is gone and no partial .spr is left. Nor has this run a final line.
            char script[32];
            FormatGroupFileName(*chosen, static_cast<int>(id), ".txt", script, sizeof script);
            ReportOutOfMemory(script);
            return 1;
        }
    } else {
        std::printf("invalid option used (%s)\n", argv[1]);
    }

    // The status tells the outcome, so that make, a shell's && or a CI job see a failure.
    std::printf(succeeded ? "Conversion completed successfully.\n" : "Error in conversion process.\n");
    return succeeded ? 0 : 1;
}
