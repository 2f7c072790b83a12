/*
 * Loads any sprite file by reading its 12-byte header first and then handing the body to the group
 * class that the header's kind names. Load opens the file, checks the magic and version, records
 * the size and kind, and then calls LoadBody. LoadBody builds the matching group, or a lone sprite
 * and anim, and has it load the same path with LoadFull while a LoaderMessages object captures
 * what the loaders print, so a failure can be explained by the last printed line. After a load,
 * actions_ holds pointers into the owned group, and the typed accessors, Export and Save all
 * switch on the same fileKind_.
 */
#include "sprfile/AnySpriteFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <utility>

#include "common/Messages.h"
#include "common/SafeFiles.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "sprfile/SpriteFile.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

// The groupType numbers the game constructs each kind with.
constexpr int32_t kUnitGroupType = 1;
constexpr int32_t kProjectileGroupType = 2;
constexpr int32_t kEffectGroupType = 3;
constexpr int32_t kGoodGroupType = 5;

// Assembles four bytes as little-endian. The top byte is widened to uint32_t before its shift by
// 24, so a byte of 0x80 or more never passes through a signed int; for example, bytes 01 00 00 00
// give 1.
uint32_t LittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Keeps what the loaders print, to name the reason of a failed load, and hands
// it on unchanged to where it would have gone once the load is over.
class LoaderMessages {
public:
    // Every stream/text pair passed to the lambda is appended to texts_ in arrival order, for as
    // long as scope_ is held.
    LoaderMessages()
        : scope_(std::make_unique<ScopedMessageSink>([this](MessageStream stream, std::string_view text) {
              texts_.emplace_back(stream, text);
          }))
    {
    }
    ~LoaderMessages() { PassOn(); }

    // Acts only once: the null check turns the destructor's call into a no-op after an explicit
    // call. The sink is dropped before the stored texts are emitted again, in their original
    // order.
    void PassOn()
    {
        if (scope_ == nullptr)
            return;
        scope_.reset();
        for (const auto& [stream, text] : texts_)
            EmitMessage(stream, text);
    }

    // The last line printed, without the "ERR: " prefix and label of an error
    // line, or fallback when nothing was printed.
    std::string LastMessage(const std::string& fallback) const
    {
        // The texts are joined and then split again, because one entry may hold several lines or
        // end in the middle of one. For example, "ERR: SpriteFile 'x' ends early" loses both
        // prefixes and leaves " 'x' ends early". A line that is empty after stripping never
        // replaces an earlier one.
        std::string all;
        for (const auto& entry : texts_)
            all += entry.second;
        std::istringstream lines(all);
        std::string line;
        std::string last = fallback;
        while (std::getline(lines, line)) {
            if (line.rfind("ERR: ", 0) == 0) {
                line.erase(0, 5);
                for (const char* label : {"SpriteFile", "FacedSpriteWshadow"}) {
                    if (line.rfind(label, 0) == 0) {
                        line.erase(0, std::strlen(label));
                        break;
                    }
                }
            }
            if (!line.empty())
                last = line;
        }
        return last;
    }

private:
    std::vector<std::pair<MessageStream, std::string>> texts_;
    std::unique_ptr<ScopedMessageSink> scope_;
};

} // namespace

Result<std::unique_ptr<AnySpriteFile>> AnySpriteFile::Load(const std::string& path)
{
    // The constructor is private, so the object is built with new rather than with make_unique.
    std::unique_ptr<AnySpriteFile> file(new AnySpriteFile());
    file->path_ = path;

    // The header is checked here, so that a missing or foreign file gets a
    // plain reason and the loaders only ever see a sprite file of this version.
    const char* refusal = nullptr;
    // A reason reported through refusal wins over errno's text.
    FILE* stream = OpenRegularInputStream(path.c_str(), &refusal);
    if (stream == nullptr)
        return Failure{refusal != nullptr ? refusal : std::strerror(errno)};
    unsigned char header[kSpriteFileHeaderSize];
    const std::size_t got = std::fread(header, 1, sizeof header, stream);
    const bool readError = std::ferror(stream) != 0;
    // errno is saved right after the read, before fseek, ftell and fclose can overwrite it. A
    // failed ftell gives -1, which is stored as a size of 0.
    const int readErrno = errno;
    std::fseek(stream, 0, SEEK_END);
    const long size = std::ftell(stream);
    std::fclose(stream);
    if (readError)
        return Failure{std::strerror(readErrno)};
    file->fileBytes_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    // The magic is checked before length, so a 3-byte file is reported as foreign rather than as
    // truncated. A file of 4 to 11 bytes that starts with the magic is reported as truncated.
    if (got < 4 || LittleEndian32(header) != kSpriteFileMagic)
        return Failure{"not a sprite file (it does not begin with \"FRPS\")"};
    if (got < sizeof header)
        return Failure{"truncated: the file ends inside its 12-byte header"};
    // The high 16 bits are the major version and the low 16 bits the minor, as VersionMajor and
    // VersionMinor split them.
    file->version_ = LittleEndian32(header + 4);
    if (file->version_ != kSpriteFileVersion)
        return Failure{"unsupported format version " + std::to_string(file->VersionMajor()) + "." +
                       std::to_string(file->VersionMinor()) + " (1.3 is read)"};
    file->fileKind_ = LittleEndian32(header + 8);
    // LoadBody reads the file again, by its path, through the group's own loader.
    if (Result<void> body = file->LoadBody(); !body)
        return Failure{body.Reason()};
    return file;
}

AnySpriteFile::~AnySpriteFile() = default;

Result<void> AnySpriteFile::LoadBody()
{
    const char* path = path_.c_str();
    // Messages are captured for the whole switch. They are passed on when messages is destroyed at
    // the end of this function, after LastMessage has read them.
    LoaderMessages messages;
    bool loaded = false;
    switch (fileKind_) {
    case FILE_KIND_UNIT: {
        // group_ owns the group before LoadFull runs, so a failed load still frees it when Load
        // drops the half-built file.
        auto* group = new UnitSpriteGroup(kUnitGroupType);
        group_.reset(group);
        loaded = group->LoadFull(path);
        // The names follow the action indices 0 to 4. GetSprite may return null for an action the
        // file lacks, and that action still gets its slot.
        const char* names[] = {"Move", "Attack", "Idle", "Victory", "Work"};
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
        // The unique_ptrs adopt whatever the loader stored in sprite and anim, including null when
        // nothing was set.
        loaded = LoadSingleSprite(path, &sprite, &anim);
        singleSprite_.reset(sprite);
        singleAnim_.reset(anim);
        actions_.push_back({"Sprite", 0, sprite, anim});
        break;
    }
    default:
        return Failure{"unknown file kind " + std::to_string(fileKind_) +
                       " (4 unit or city, 5 projectile, 6 effect, 7 good, 0 single sprite)"};
    }
    if (!loaded)
        return Failure{"damaged: " + messages.LastMessage("the sprite library refused it")};
    return {};
}

const char* AnySpriteFile::KindName() const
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
    default:
        return "single sprite";
    }
}

// Linear, case-insensitive search that returns the first match. The pointer stays valid while the
// file lives, because actions_ is only filled in LoadBody.
const GroupAction* AnySpriteFile::FindAction(const std::string& name) const
{
    for (const GroupAction& action : actions_) {
        if (strcasecmp(action.name.c_str(), name.c_str()) == 0)
            return &action;
    }
    return nullptr;
}

UnitSpriteGroup* AnySpriteFile::Unit() const
{
    // The static_cast is correct only because LoadBody created the group class that matches
    // fileKind_.
    return fileKind_ == FILE_KIND_UNIT ? static_cast<UnitSpriteGroup*>(group_.get()) : nullptr;
}

ProjectileSpriteGroup* AnySpriteFile::Projectile() const
{
    return fileKind_ == FILE_KIND_PROJECTILE ? static_cast<ProjectileSpriteGroup*>(group_.get()) : nullptr;
}

EffectSpriteGroup* AnySpriteFile::Effect() const
{
    return fileKind_ == FILE_KIND_EFFECT ? static_cast<EffectSpriteGroup*>(group_.get()) : nullptr;
}

GoodSpriteGroup* AnySpriteFile::Good() const
{
    return fileKind_ == FILE_KIND_GOOD ? static_cast<GoodSpriteGroup*>(group_.get()) : nullptr;
}

// Each case calls the accessor of its own kind, so the pointer it gets is never null here.
Result<void> AnySpriteFile::Export(const char* path) const
{
    switch (fileKind_) {
    case FILE_KIND_UNIT:
        Unit()->Export(path);
        return {};
    case FILE_KIND_PROJECTILE:
        Projectile()->Export(path);
        return {};
    case FILE_KIND_EFFECT:
        Effect()->Export(path);
        return {};
    case FILE_KIND_GOOD:
        Good()->Export(path);
        return {};
    default:
        return Failure{"a single sprite file has no description script"};
    }
}

Result<void> AnySpriteFile::Save(const char* path) const
{
    bool saved = false;
    switch (fileKind_) {
    case FILE_KIND_UNIT:
        saved = Unit()->Save(path);
        break;
    case FILE_KIND_PROJECTILE:
        saved = Projectile()->Save(path);
        break;
    case FILE_KIND_EFFECT:
        saved = Effect()->Save(path);
        break;
    case FILE_KIND_GOOD:
        saved = Good()->Save(path);
        break;
    default:
        return Failure{"a single sprite file is not saved as a group"};
    }
    // The group's Save reports failure as false, which becomes this one reason.
    if (!saved)
        return Failure{"it could not be written completely"};
    return {};
}
