// framesmith: converts one sprite (description script plus TIFF frames) into a .spr file.
#include "common/ConversionError.h"
#include "framesmith/AllocatorSettings.h"
#include "framesmith/ProgramAllocator.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kMaxSpriteId = 99;

struct ConversionOption {
    const char* flag;
    int32_t groupType;
    const char* outputFormat;
    const char* scriptFormat;
    // 1 when the import succeeded and the whole file was written, else 0.
    int (*convert)(const ConversionOption& option, uint16_t id);
};

// The output name comes from a fixed format and an id of at most 99, so it always fits.
void FormatOutputPath(const ConversionOption& option, uint16_t id, char (&path)[260])
{
    std::snprintf(path, sizeof path, option.outputFormat, id);
}

template <typename Group, typename ImportCall>
int ImportAndSave(const ConversionOption& option, uint16_t id, ImportCall importCall)
{
    Group group(option.groupType);
    int result = importCall(group);
    if (result == -1) {
        std::printf("File is not a Good file or is corrupted.\n");
        return 0;
    }
    if (result == 0)
        return 0;
    char path[260];
    FormatOutputPath(option, id, path);
    return group.Save(path) ? 1 : 0;
}

int ConvertGood(const ConversionOption& option, uint16_t id)
{
    return ImportAndSave<GoodSpriteGroup>(option, id, [id](GoodSpriteGroup& group) {
        return group.Import(id);
    });
}

int ConvertUnit(const ConversionOption& option, uint16_t id)
{
    return ImportAndSave<UnitSpriteGroup>(option, id, [&](UnitSpriteGroup& group) {
        return group.Import(id, option.groupType);
    });
}

int ConvertProjectile(const ConversionOption& option, uint16_t id)
{
    return ImportAndSave<ProjectileSpriteGroup>(option, id, [id](ProjectileSpriteGroup& group) {
        return group.Import(id);
    });
}

int ConvertEffect(const ConversionOption& option, uint16_t id)
{
    return ImportAndSave<EffectSpriteGroup>(option, id, [id](EffectSpriteGroup& group) {
        return group.Import(id);
    });
}

// Matched in this order; cities use the unit group with their own group type.
const ConversionOption kOptions[] = {
    {"-g", 5, "./gg%#.2d.spr", "gg%.2d.txt", ConvertGood},
    {"-u", 1, "./gu%#.2d.spr", "gu%.2d.txt", ConvertUnit},
    {"-p", 2, "./gp%#.2d.spr", "gp%.2d.txt", ConvertProjectile},
    {"-x", 3, "./gx%#.2d.spr", "gx%.2d.txt", ConvertEffect},
    {"-c", 4, "./gc%#.3d.spr", "gc%.3d.txt", ConvertUnit},
};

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
    const ConversionOption* chosen = nullptr;
    for (const ConversionOption& option : kOptions) {
        if (std::strcmp(argv[1], option.flag) == 0) {
            chosen = &option;
            break;
        }
    }
    if (chosen != nullptr) {
        try {
            succeeded = chosen->convert(*chosen, static_cast<uint16_t>(id));
        } catch (const ConversionError&) {
            // The library has printed why; such a run has no final line.
            return 255;
        } catch (const std::bad_alloc&) {
            // Unwound: the group is gone and no partial .spr is left. Nor has this run a final line.
            char script[32];
            std::snprintf(script, sizeof script, chosen->scriptFormat, static_cast<int>(id));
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
