/*
 * Reads a .spr file's 12-byte header itself, then hands the body to the library group class its
 * fileKind names and records the action slots that kind has. Load turns open failures, a wrong
 * magic, a short header or another version into CommandFailure before the library sees the file.
 * LoadBody creates the group, lets it load under a message capture, and reports a refused load
 * with the library's last message. KindName, Unit, Projectile, Export and Save later switch on the
 * same fileKind_ to cast group_ back to the class that made it.
 */
#include "sprtool/LoadedSpriteFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "image/PixelFormat.h"
#include "render/Surface.h"
#include "sprfile/SpriteFile.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"

namespace {

// The groupType numbers the game constructs each kind with.
constexpr int32_t kUnitGroupType = 1;
constexpr int32_t kProjectileGroupType = 2;
constexpr int32_t kEffectGroupType = 3;
constexpr int32_t kGoodGroupType = 5;

uint32_t LittleEndian32(const unsigned char* bytes)
{
    // The four bytes are put together low byte first, and the top byte is widened to uint32_t
    // before its 24-bit shift so it cannot reach an int's sign bit; bytes 01 02 03 04 give
    // 0x04030201.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

void PrepareSpriteLibrary()
{
    // Static because the library keeps the pointer after this returns; calling again only sets the
    // same state once more.
    static DisplayScales scales{1.0, 0.5};
    pixelFormat565 = 1;
    InitPixelTables();
    displayScales = &scales;
}

std::unique_ptr<LoadedSpriteFile> LoadedSpriteFile::Load(const std::string& path)
{
    PrepareSpriteLibrary();
    std::unique_ptr<LoadedSpriteFile> file(new LoadedSpriteFile());
    file->path_ = path;

    // The header is checked here, so that a missing or foreign file gets a
    // plain reason and never reaches the library's open, which ends the process.
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr)
        throw CommandFailure(path, std::strerror(errno));
    unsigned char header[kSpriteFileHeaderSize];
    // A short read is not an error here; the count decides below between "not a sprite file" and
    // "truncated".
    const std::size_t got = std::fread(header, 1, sizeof header, stream);
    const bool readError = std::ferror(stream) != 0;
    // errno is copied now, because fseek, ftell and fclose may change it before it is reported.
    const int readErrno = errno;
    std::fseek(stream, 0, SEEK_END);
    // A failed ftell gives -1, which becomes 0 bytes below.
    const long size = std::ftell(stream);
    std::fclose(stream);
    if (readError)
        throw CommandFailure(path, std::strerror(readErrno));
    file->fileBytes_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    // The magic is tested once four bytes are present. A short file that starts wrongly is called
    // foreign, and one that starts right but stops before byte 12 is called truncated.
    if (got < 4 || LittleEndian32(header) != kSpriteFileMagic)
        throw CommandFailure(path, "not a sprite file (it does not begin with \"FRPS\")");
    if (got < sizeof header)
        throw CommandFailure(path, "truncated: the file ends inside its 12-byte header");
    file->version_ = LittleEndian32(header + 4);
    // The version word holds the major number in its top 16 bits and the minor in the bottom 16,
    // the way VersionMajor and VersionMinor split it.
    if (file->version_ != kSpriteFileVersion)
        throw CommandFailure(path, "unsupported format version " + std::to_string(file->VersionMajor()) + "." +
                                       std::to_string(file->VersionMinor()) + " (1.3 is read)");
    file->fileKind_ = LittleEndian32(header + 8);
    file->LoadBody();
    return file;
}

LoadedSpriteFile::~LoadedSpriteFile() = default;

void LoadedSpriteFile::LoadBody()
{
    const char* path = path_.c_str();
    // The capture stays active for the whole switch, and Finish must run before the load result is
    // judged, so that a refusal can be explained with the library's own message.
    LibraryMessageCapture capture;
    bool loaded = false;
    switch (fileKind_) {
    case FILE_KIND_UNIT: {
        // group_ owns the group before LoadFull runs, so it is freed if anything after this
        // throws.
        auto* group = new UnitSpriteGroup(kUnitGroupType);
        group_.reset(group);
        loaded = group->LoadFull(path);
        const char* names[] = {"Move", "Attack", "Idle", "Victory", "Work"};
        // Each unit slot is listed even when GetSprite returns null for it, so slot indexes stay 0
        // up to kActionCount - 1.
        for (int i = 0; i < UnitSpriteGroup::kActionCount; ++i)
            actions_.push_back({names[i], i, group->GetSprite(i), group->GetAnim(i)});
        break;
    }
    case FILE_KIND_PROJECTILE: {
        auto* group = new ProjectileSpriteGroup(kProjectileGroupType);
        group_.reset(group);
        loaded = group->LoadFull(path);
        actions_.push_back({"Move", 0, group->GetSprite(0), group->GetAnim(0)});
        break;
    }
    case FILE_KIND_EFFECT: {
        auto* group = new EffectSpriteGroup(kEffectGroupType);
        group_.reset(group);
        loaded = group->LoadFull(path);
        actions_.push_back({"Effect", 0, group->GetSprite(0), group->GetAnim(0)});
        actions_.push_back({"Flash", 1, group->GetSprite(1), group->GetAnim(1)});
        break;
    }
    case FILE_KIND_GOOD: {
        auto* group = new GoodSpriteGroup(kGoodGroupType);
        group_.reset(group);
        loaded = group->LoadFull(path);
        actions_.push_back({"Idle", 0, group->GetSprite(0), group->GetAnim(0)});
        break;
    }
    case FILE_KIND_SINGLE_SPRITE: {
        Sprite* sprite = nullptr;
        Anim* anim = nullptr;
        // A single sprite file has no group. The sprite and anim come back through out-parameters,
        // and singleSprite_ and singleAnim_ own them even when the load fails.
        loaded = LoadSingleSprite(path, &sprite, &anim);
        singleSprite_.reset(sprite);
        singleAnim_.reset(anim);
        actions_.push_back({"Sprite", 0, sprite, anim});
        break;
    }
    // Any other kind number is refused before any library object is made.
    default:
        throw CommandFailure(path_, "unknown file kind " + std::to_string(fileKind_) +
                                        " (4 unit or city, 5 projectile, 6 effect, 7 good, 0 single sprite)");
    }
    const std::string messages = capture.Finish();
    if (!loaded)
        throw CommandFailure(path_, "damaged: " + LastLibraryMessage(messages, "the sprite library refused it"));
}

const char* LoadedSpriteFile::KindName() const
{
    switch (fileKind_) {
    case FILE_KIND_UNIT:
        return "unit";
    case FILE_KIND_PROJECTILE:
        return "projectile";
    case FILE_KIND_EFFECT:
        return "effect";
    case FILE_KIND_GOOD:
        return "good";
    // LoadBody throws for every kind not listed in its switch, so on a loaded file this branch is
    // reached only by the single-sprite kind.
    default:
        return "single sprite";
    }
}

const GroupAction* LoadedSpriteFile::FindAction(const std::string& name) const
{
    for (const GroupAction& action : actions_) {
        if (strcasecmp(action.name.c_str(), name.c_str()) == 0)
            return &action;
    }
    return nullptr;
}

UnitSpriteGroup* LoadedSpriteFile::Unit() const
{
    // The static_cast holds only because LoadBody stored a UnitSpriteGroup for this kind; every
    // other kind gets null instead.
    return fileKind_ == FILE_KIND_UNIT ? static_cast<UnitSpriteGroup*>(group_.get()) : nullptr;
}

ProjectileSpriteGroup* LoadedSpriteFile::Projectile() const
{
    return fileKind_ == FILE_KIND_PROJECTILE ? static_cast<ProjectileSpriteGroup*>(group_.get()) : nullptr;
}

bool LoadedSpriteFile::Export(const char* path) const
{
    switch (fileKind_) {
    case FILE_KIND_UNIT:
        // The group's Export gives no result, so each group kind reports true; only the
        // single-sprite kind gives false.
        static_cast<UnitSpriteGroup*>(group_.get())->Export(path);
        return true;
    case FILE_KIND_PROJECTILE:
        static_cast<ProjectileSpriteGroup*>(group_.get())->Export(path);
        return true;
    case FILE_KIND_EFFECT:
        static_cast<EffectSpriteGroup*>(group_.get())->Export(path);
        return true;
    case FILE_KIND_GOOD:
        static_cast<GoodSpriteGroup*>(group_.get())->Export(path);
        return true;
    default:
        return false;
    }
}

bool LoadedSpriteFile::Save(const char* path) const
{
    switch (fileKind_) {
    case FILE_KIND_UNIT:
        return static_cast<UnitSpriteGroup*>(group_.get())->Save(path);
    case FILE_KIND_PROJECTILE:
        return static_cast<ProjectileSpriteGroup*>(group_.get())->Save(path);
    case FILE_KIND_EFFECT:
        return static_cast<EffectSpriteGroup*>(group_.get())->Save(path);
    case FILE_KIND_GOOD:
        return static_cast<GoodSpriteGroup*>(group_.get())->Save(path);
    default:
        return false;
    }
}

bool IsFaced(const Sprite& sprite)
{
    return sprite.GetSpriteType() == 1 || sprite.GetSpriteType() == 2;
}

POINT HotPointFor(const Sprite& sprite, int32_t direction)
{
    // Only facings 0 to 4 are stored; 5, 6 and 7 reuse 3, 2 and 1 through 8 - direction, so
    // direction 6 reads stored facing 2.
    const uint16_t stored = static_cast<uint16_t>(direction <= 4 ? direction : 8 - direction);
    if (sprite.GetSpriteType() == 1)
        return static_cast<const FacedSprite&>(sprite).GetHotPoint(stored);
    if (sprite.GetSpriteType() == 2)
        return static_cast<const FacedSpriteWshadow&>(sprite).GetHotPoint(stored);
    return sprite.GetHotPoint();
}

void DrawActionFrame(Sprite& sprite, uint16_t frame, int32_t x, int32_t y, int32_t direction, double scale,
                     uint16_t level, uint16_t flags)
{
    // A frame number past the sprite's last falls back to frame 0 before Draw sees it.
    sprite.SetCurrentFrame(frame < sprite.GetNumFrames() ? frame : 0);
    sprite.Draw(x, y, direction, scale, level, 0, flags);
    // A type 2 sprite keeps its shadow apart, so a second call draws the shadow at the same point
    // after the sprite itself.
    if (sprite.GetSpriteType() == 2)
        static_cast<FacedSpriteWshadow&>(sprite).DrawShadow(x, y, direction, scale, level, 0, flags);
}
