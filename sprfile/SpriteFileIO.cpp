#include "sprfile/SpriteFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "common/Diagnostics.h"
#include "common/SafeFiles.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFile.h"
#include "sprite/Sprite.h"

namespace {

// Writes path itself (a device, say), but never through a link put there, nor
// into a named pipe, whose open would wait for a reader and whose reader
// would get a sprite file.
FILE* OpenInPlace(const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || S_ISFIFO(status.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream == nullptr) {
        if (fd >= 0)
            close(fd);
        StopConversion(ConversionError::Cause::CannotOpenFile, "Could not open '%s'\n", path);
    }
    return stream;
}

// A stream on the replacement's own descriptor, so that its name, if it has
// one, is never opened again. Null when none can be made there (no such
// directory, no permission): the caller writes in place.
FILE* OpenReplacement(const char* path, ReplacementFile& replacement)
{
    if (!replacement.Create(path))
        return nullptr;
    const int fd = fcntl(replacement.Descriptor(), F_DUPFD_CLOEXEC, 0);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream == nullptr) {
        if (fd >= 0)
            close(fd);
        replacement.Abandon();
    }
    return stream;
}

} // namespace

bool SaveSpriteFile(const char* path, uint32_t fileKind, SpriteFileBodyWriter writeBody, void* object)
{
    // Devices and the like are written directly; a rename would replace them.
    struct stat existing;
    bool special = lstat(path, &existing) == 0 && !S_ISREG(existing.st_mode);
    // A link is replaced like a file, unless it leads to a device or a folder:
    // then it is refused (the open in place does not follow it).
    if (special && S_ISLNK(existing.st_mode))
        special = stat(path, &existing) == 0 && !S_ISREG(existing.st_mode);
    ReplacementFile replacement;
    FILE* stream = special ? nullptr : OpenReplacement(path, replacement);
    const bool inPlace = stream == nullptr;
    if (inPlace)
        stream = OpenInPlace(path);
    // A sprite file is megabytes written a frame at a time: with a larger
    // buffer than stdio's few kilobytes it takes a few writes, not hundreds.
    // The stream is closed before the buffer goes, also when the body throws.
    constexpr std::size_t kWriteBuffer = std::size_t{256} << 10;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kWriteBuffer]);
    if (buffer != nullptr)
        std::setvbuf(stream, buffer.get(), _IOFBF, kWriteBuffer);

    SpriteFile file(path);
    file.OpenForWrite(fileKind, stream);
    int bodyResult = SPRITEFILE_OK;
    try {
        bodyResult = writeBody(file, object);
    } catch (...) {
        file.CloseWrite();
        throw;
    }
    const int closeResult = file.CloseWrite();

    if (bodyResult == SPRITEFILE_OK && closeResult == SPRITEFILE_OK && (inPlace || replacement.Commit()))
        return true;
    if (bodyResult != SPRITEFILE_UNSUPPORTED_SPRITE)
        LogError("SpriteFile", "Could not write '%s'.", path);
    return false;
}

namespace {

template <typename Group, int (SpriteFile::*Writer)(Group*)>
int WriteGroupBody(SpriteFile& file, void* group)
{
    return (file.*Writer)(static_cast<Group*>(group));
}

int WriteSingleSpriteBody(SpriteFile& file, void* sprite)
{
    Anim empty;
    return file.WriteSpriteAndAnim(static_cast<Sprite*>(sprite), &empty);
}

} // namespace

bool SaveGroup(const char* path, GoodSpriteGroup* group)
{
    return SaveSpriteFile(path, FILE_KIND_GOOD, WriteGroupBody<GoodSpriteGroup, &SpriteFile::WriteGoodGroup>, group);
}

bool SaveGroup(const char* path, UnitSpriteGroup* group)
{
    return SaveSpriteFile(path, FILE_KIND_UNIT, WriteGroupBody<UnitSpriteGroup, &SpriteFile::WriteUnitGroup>, group);
}

bool SaveGroup(const char* path, ProjectileSpriteGroup* group)
{
    return SaveSpriteFile(path, FILE_KIND_PROJECTILE,
                          WriteGroupBody<ProjectileSpriteGroup, &SpriteFile::WriteProjectileGroup>, group);
}

bool SaveGroup(const char* path, EffectSpriteGroup* group)
{
    return SaveSpriteFile(path, FILE_KIND_EFFECT, WriteGroupBody<EffectSpriteGroup, &SpriteFile::WriteEffectGroup>,
                          group);
}

bool SaveSingleSprite(const char* path, Sprite* sprite)
{
    return SaveSpriteFile(path, FILE_KIND_SINGLE_SPRITE, WriteSingleSpriteBody, sprite);
}

namespace {

template <typename Group>
bool LoadWith(const char* path, Group* group, int (SpriteFile::*readBody)(Group*), int32_t loadKind)
{
    SpriteFile file(path);
    uint32_t fileKind = 0;
    if (file.OpenForRead(&fileKind) != SPRITEFILE_OK) {
        file.CloseRead();
        return false;
    }
    const int result = (file.*readBody)(group);
    file.CloseRead();
    if (result != SPRITEFILE_OK)
        return false;
    group->SetLoadKind(loadKind);
    return true;
}

} // namespace

bool LoadGroup(const char* path, GoodSpriteGroup* group, LoadDepth depth)
{
    return depth == LoadDepth::Basic ? LoadWith(path, group, &SpriteFile::ReadGoodGroupBasic, 0)
                                     : LoadWith(path, group, &SpriteFile::ReadGoodGroupFull, 1);
}

bool LoadGroup(const char* path, UnitSpriteGroup* group, LoadDepth depth)
{
    return depth == LoadDepth::Basic ? LoadWith(path, group, &SpriteFile::ReadUnitGroupBasic, 0)
                                     : LoadWith(path, group, &SpriteFile::ReadUnitGroupFull, 1);
}

bool LoadGroup(const char* path, ProjectileSpriteGroup* group)
{
    return LoadWith(path, group, &SpriteFile::ReadProjectileGroup, 1);
}

bool LoadGroup(const char* path, EffectSpriteGroup* group)
{
    return LoadWith(path, group, &SpriteFile::ReadEffectGroup, 1);
}

bool LoadSingleSprite(const char* path, Sprite** sprite, Anim** anim)
{
    SpriteFile file(path);
    uint32_t fileKind = 0;
    int result = file.OpenForRead(&fileKind);
    if (result == SPRITEFILE_OK && fileKind != FILE_KIND_SINGLE_SPRITE) {
        LogError("SpriteFile", "'%s' does not hold a single sprite.", path);
        result = SPRITEFILE_DAMAGED;
    }
    if (result == SPRITEFILE_OK)
        result = file.ReadSingleSprite(sprite, anim);
    file.CloseRead();
    return result == SPRITEFILE_OK;
}
