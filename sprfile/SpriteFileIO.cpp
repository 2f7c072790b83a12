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
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFile.h"
#include "sprite/Sprite.h"

namespace {

// Makes an empty file beside path to write into and keeps it open, so that its
// name is never opened again: mkstemp creates it new (O_EXCL), and whatever is
// put at that name afterwards is not written through. Null when none can be
// made there (no such directory, no permission): the caller writes in place.
FILE* CreateTemporaryBeside(const char* path, std::string& name)
{
    name = std::string(path) + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // mkstemp makes the file private; give it the mode a plain create would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        std::remove(name.c_str());
    }
    return stream;
}

// Writes path itself, but never through a link put there.
FILE* OpenInPlace(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream == nullptr) {
        if (fd >= 0)
            close(fd);
        StopConversion(ConversionError::Cause::CannotOpenFile, "Could not open '%s'\n", path);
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
    std::string temporary;
    FILE* stream = special ? nullptr : CreateTemporaryBeside(path, temporary);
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

    SpriteFile file(inPlace ? path : temporary.c_str());
    file.OpenForWrite(fileKind, stream);
    int bodyResult = SPRITEFILE_OK;
    try {
        bodyResult = writeBody(file, object);
    } catch (...) {
        file.CloseWrite();
        if (!inPlace)
            std::remove(temporary.c_str());
        throw;
    }
    const int closeResult = file.CloseWrite();

    if (bodyResult == SPRITEFILE_OK && closeResult == SPRITEFILE_OK &&
        (inPlace || std::rename(temporary.c_str(), path) == 0))
        return true;
    if (!inPlace)
        std::remove(temporary.c_str());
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
