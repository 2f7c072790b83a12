#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sprite/HeldSprites.h"

// Base of every sprite group: the sprites of one unit, city, good, projectile
// or effect, as one .spr file holds them. The order of the virtual operations
// is part of the class's contract with programs that load sprite files.
//
// A group owns its sprites and Anim records (sprites and anims, SetSprite and
// SetAnim hand them over) and destroys them with itself.
//
// Import reads the group's script from a folder and its frames from
// <folder>/<number>/; `import` lines in the script name files in the folder.
// The overloads without a folder read from the current directory ("."), and
// name files in messages as framesmith prints them, which its users read and
// match ("gu03.txt", "./3/gu03ma1.0.tif");
// another folder shows in every name ("art/gu03.txt", "art/3/gu03ma1.0.tif").
// Faults in the script or frames are printed and make it
// return 0; the first fault in the script ends the import there (an action's
// sprite and ANIM blocks are read before its frames). A few stop it at once: a script that cannot be opened, a nested
// import, a missing faced-sprite frame and pixel data the encoder cannot
// represent. They are printed, then thrown as ConversionError
// (common/ConversionError.h); the group keeps the actions it had completed and
// can be destroyed or imported again. Save throws the same way when the file
// cannot be created, and returns false after a message when writing fails.
// The folder overloads throw nothing: they return a Result whose reason is the
// stop's message, or says that the script had faults or was of another kind.
//
// Threads. Once the program has chosen pixelFormat565 and called
// InitPixelTables() (image/PixelFormat.h), imports, saves, loads and exports of
// different groups may run on different threads at once, and groups may be
// destroyed on any thread; each thread's texts go to its own sink
// (common/Messages.h). What may not run at once: two calls on one group, a
// change of pixelFormat565 or InitPixelTables() while anything else runs, and
// draws or hit tests on more than one thread: they go to the process-wide
// currentSurface and displayScales (render/Surface.h), keep state in the
// sprites they draw and fill the draw-ready forms (render/DrawReadyFrames.h).
// The drawing thread may draw some groups while other threads import, load or
// destroy others.
class SpriteGroup {
public:
    explicit SpriteGroup(int32_t groupType);
    virtual ~SpriteGroup();

    SpriteGroup(const SpriteGroup&) = delete;
    SpriteGroup& operator=(const SpriteGroup&) = delete;

    virtual void DestroySprites();
    virtual void DestroyExtraAnims();
    virtual void Draw(int32_t x, int32_t y, int32_t facing, double scale, int16_t level, uint16_t colour,
                      uint16_t flags);
    // Does nothing; it keeps its place in the virtual order, which programs
    // that load sprite files depend on.
    virtual void SpareOperation();
    virtual void AddHold();
    virtual void ReleaseHold();
    virtual void AddUse();
    virtual void ReleaseUse();

    int32_t GetGroupType() const { return groupType; }
    int32_t GetHoldCount() const { return holdCount; }
    int32_t GetUseCount() const { return useCount; }
    int32_t GetLoadKind() const { return loadKind; }
    void SetLoadKind(int32_t value) { loadKind = value; }
    // Its sprites as GroupSprites lists them (group/GroupSprites.h), so a group
    // can be given wherever HeldSprites is taken (DrawReadyFrames::AddGroup).
    operator HeldSprites() const;

    // 1 unit, 2 projectile, 3 effect, 4 city, 5 good; not the file's kind word.
    int32_t groupType;
    int32_t holdCount;
    int32_t useCount;
    // 0 after LoadBasic, 1 after LoadFull.
    int32_t loadKind;
};

// Set by programs that display units: a basic load then reads the Idle action
// in full. Nothing in framesmith sets it. Atomic, as loads on other threads
// read it; a load already running may see the old value.
extern std::atomic<int32_t> fullIdleOnBasicLoad;

// Entry `index` of a group's per-action array, or null for an index outside it.
template <typename T, std::size_t N>
T* EntryOrNull(T* const (&entries)[N], int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? entries[index] : nullptr;
}

// Stores into entry `index`; an index outside the array stores nothing.
template <typename T, std::size_t N>
void StoreEntry(T* (&entries)[N], int32_t index, T* value)
{
    if (index >= 0 && static_cast<std::size_t>(index) < N)
        entries[index] = value;
}
