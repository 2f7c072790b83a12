#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class Sprite;
class FacedSprite;
class FacedSpriteWshadow;
class Anim;
class GoodSpriteGroup;
class UnitSpriteGroup;
class ProjectileSpriteGroup;
class EffectSpriteGroup;

inline constexpr uint32_t kSpriteFileMagic = 0x53505246; // "FRPS" on disk
inline constexpr uint32_t kSpriteFileVersion = 0x10003;  // 1.3
inline constexpr int32_t kSpriteFileHeaderSize = 12;

// What follows the header. Not the groups' groupType numbers.
enum SpriteFileKind : uint32_t {
    FILE_KIND_SINGLE_SPRITE = 0,
    FILE_KIND_UNIT = 4, // units and cities
    FILE_KIND_PROJECTILE = 5,
    FILE_KIND_EFFECT = 6,
    FILE_KIND_GOOD = 7,
};

// Results of the SpriteFile operations.
enum SpriteFileResult : int {
    SPRITEFILE_OK = 0,
    SPRITEFILE_CREATE_FAILED = 2,
    SPRITEFILE_OPEN_FAILED = 3,
    SPRITEFILE_SHORT_READ = 4,
    SPRITEFILE_SHORT_WRITE = 5,
    SPRITEFILE_BAD_MAGIC = 6,
    SPRITEFILE_BAD_VERSION = 7,
    // A sprite of a kind that the record or group being written cannot hold.
    SPRITEFILE_UNSUPPORTED_SPRITE = 8,
    // A record whose counts, lengths, kinds or frame data do not hold together.
    SPRITEFILE_DAMAGED = 9,
};

// Largest frame count of one sprite record that a reader accepts.
inline constexpr uint32_t kMaxFramesPerRecord = 800;

// One .spr file, open for one save or one load. The record writers and
// readers below sit on the byte primitives. Destroying a SpriteFile does not
// close it: callers close with CloseWrite or CloseRead first.
class SpriteFile {
public:
    explicit SpriteFile(const char* path);
    ~SpriteFile() = default;

    SpriteFile(const SpriteFile&) = delete;
    SpriteFile& operator=(const SpriteFile&) = delete;

    const char* GetPath() const { return path.c_str(); }

    // ---- header and primitives ----
    // A file that cannot be created is printed as "Could not open '<path>'" and
    // thrown as ConversionError (CannotOpenFile).
    int OpenForWrite(uint32_t fileKind);
    // The same on a stream the caller opened for writing, which the file takes over.
    int OpenForWrite(uint32_t fileKind, FILE* opened);
    // 0, 3 (cannot be opened: "Could not open '<path>'"), 4 (ends inside the
    // header), 6 (not a sprite file) or 7 (wrong version); fileKind is set only on 0.
    int OpenForRead(uint32_t* fileKind);
    // 0 when every byte written since OpenForWrite reached the file, else 5.
    int CloseWrite();
    int CloseRead();
    int WriteBytes(const void* source, std::size_t count);
    int WriteU16(uint32_t value); // the low 16 bits
    int WriteU32(uint32_t value);
    int ReadBytes(void* destination, std::size_t count);
    // Positions are 64-bit: a file may be larger than 2 GiB.
    int64_t Tell();
    int Seek(int64_t position);
    // Bytes between the current position and the end of the file being read.
    int64_t Remaining();
    // True once any write came up short.
    bool WriteFailed() const { return writeFailed; }

    // ---- writers; each returns 0, 5 after a short write, or 8 for a sprite
    // of a kind that the record or group cannot hold (nothing is written then) ----
    int WriteSprite(Sprite* sprite);
    // A null anim is written as an empty record (8 zero bytes).
    int WriteAnim(Anim* anim);
    int WriteSpriteAndAnim(Sprite* sprite, Anim* anim);
    int WriteGoodGroup(GoodSpriteGroup* group);
    int WriteEffectGroup(EffectSpriteGroup* group);
    int WriteFacedSprite(FacedSprite* sprite);
    int WriteFacedSpriteWshadow(FacedSpriteWshadow* sprite);
    int WriteFacedSpriteAndAnim(FacedSprite* sprite, Anim* anim);
    int WriteFacedSpriteWshadowAndAnim(FacedSpriteWshadow* sprite, Anim* anim);
    int WriteUnitGroup(UnitSpriteGroup* group);
    int WriteProjectileGroup(ProjectileSpriteGroup* group);

    // ---- readers; each returns 0, or 4 / 9 after logging a "SpriteFile" error.
    // A failed read leaves what it was given unchanged. ----
    // Record with its spriteType: *entry is reused when it is of the class the
    // record names, made anew when null; another class is refused.
    int ReadSpriteRecord(Sprite** entry);
    int ReadSpriteRecordFirstFrame(Sprite** entry);
    // Always makes a new sprite; *entry is replaced (the old one is destroyed).
    int ReadFacedSpriteWshadowRecord(FacedSpriteWshadow** entry);
    // Record bodies after the spriteType field.
    int ReadSprite(Sprite* sprite);
    int ReadFacedSprite(FacedSprite* sprite);
    int ReadFacedSpriteWshadow(FacedSpriteWshadow* sprite);
    int ReadSpriteFirstFrame(Sprite* sprite);
    int ReadFacedSpriteFirstFrame(FacedSprite* sprite);
    int SkipSpriteRecord();
    int ReadAnim(Anim* anim);
    int ReadAnimFirstFrame(Anim* anim);
    int SkipAnim();
    // Group bodies. On failure the group keeps what it held before.
    int ReadGoodGroupBasic(GoodSpriteGroup* group);
    int ReadGoodGroupFull(GoodSpriteGroup* group);
    int ReadUnitGroupBasic(UnitSpriteGroup* group);
    int ReadUnitGroupFull(UnitSpriteGroup* group);
    int ReadProjectileGroup(ProjectileSpriteGroup* group);
    int ReadEffectGroup(EffectSpriteGroup* group);
    // Body of a single sprite file: the record Sprite::Save writes and its
    // animation. New objects on success; *sprite and *anim untouched otherwise.
    int ReadSingleSprite(Sprite** sprite, Anim** anim);

private:
    FILE* stream;
    std::string path;
    bool writing;
    bool writeFailed;
    int64_t fileSize;
};
