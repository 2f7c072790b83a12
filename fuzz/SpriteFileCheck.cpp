/*
 * Feeds an input to every sprite file loader, then draws and saves whatever loads. CheckSpriteFile
 * stores the bytes in a memory file, picks a pixel format from the input length and calls
 * LoadEverything. LoadEverything tries good, unit, projectile and effect groups and a single
 * sprite in turn. DrawPlainAndReady draws a sprite from its encoded frames, from installed
 * draw-ready forms, and with forms built on first draw; the last two passes must match the first
 * pixel for pixel. The seed half builds small synthetic sprites, saves each group and checks that
 * it loads back.
 */
#include "fuzz/SpriteFileCheck.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/Memory.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SpriteDrawSweep.h"
#include "group/Anim.h"
#include "group/EffectSpriteGroup.h"
#include "group/GoodSpriteGroup.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"
#include "render/DrawReadyFrames.h"
#include "sprfile/SpriteFileIO.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

// All surfaces share one size and guard, so the passes of DrawPlainAndReady can be compared word
// by word.
constexpr int32_t kSurfaceWidth = 96, kSurfaceHeight = 72, kGuard = 8;

// Draws the sprite every way from its encoded frames, then again with
// draw-ready forms of them installed, and through forms built on first draw:
// all must leave the same pixels.
std::string DrawPlainAndReady(Sprite& sprite, const char* what)
{
    // A budget of 0 keeps the first pass on the encoded frames. The previous budget is put back at
    // the end whatever the finding.
    const std::size_t savedBudget = FirstDrawFormBudget();
    SetFirstDrawFormBudget(0);
    GuardedSurface plain(kSurfaceWidth, kSurfaceHeight, kGuard);
    std::string finding = DrawSpriteEveryWay(sprite, plain, what);
    if (finding.empty()) {
        GuardedSurface ready(kSurfaceWidth, kSurfaceHeight, kGuard);
        // forms is in use only while the global drawReadyFrames points at it, and it is unhooked
        // before forms goes out of scope.
        DrawReadyFrames forms;
        forms.AddSprite(sprite);
        DrawReadyFrames* const saved = drawReadyFrames;
        drawReadyFrames = &forms;
        finding = DrawSpriteEveryWay(sprite, ready, what);
        drawReadyFrames = saved;
        // Compared only when the pass left the guard intact, so a mismatch reports different
        // pixels rather than an escape.
        if (finding.empty() && !ready.SameWords(plain))
            finding = std::string(what) + ": the draw-ready forms drew other pixels than the encoded frames";
    }
    if (finding.empty()) {
        GuardedSurface firstDraw(kSurfaceWidth, kSurfaceHeight, kGuard);
        // The default budget lets the draws themselves build forms. drawReadyFrames already holds
        // the caller's value again at this point.
        SetFirstDrawFormBudget(kDefaultFirstDrawFormBudget);
        finding = DrawSpriteEveryWay(sprite, firstDraw, what);
        if (finding.empty() && !firstDraw.SameWords(plain))
            finding = std::string(what) + ": the forms built on first draw drew other pixels than the encoded frames";
    }
    SetFirstDrawFormBudget(savedBudget);
    return finding;
}

template <typename Group>
std::string DrawGroup(Group& group, int count, const char* what)
{
    for (int i = 0; i < count; ++i) {
        // Null sprites are skipped, because groups need not fill every action.
        if (Sprite* sprite = group.GetSprite(i)) {
            const std::string finding = DrawPlainAndReady(*sprite, what);
            if (!finding.empty())
                return finding;
        }
    }
    return std::string();
}

// The groups' own draws choose frames through their animations.
std::string DrawThroughGroups(UnitSpriteGroup* unit, ProjectileSpriteGroup* projectile, GoodSpriteGroup* good,
                              EffectSpriteGroup* effect)
{
    GuardedSurface surface(kSurfaceWidth, kSurfaceHeight, kGuard);
    SurfaceRecord* const saved = currentSurface;
    currentSurface = &surface.Record();
    // Frames 0, 1 and 0xFFFF pass through the groups' animations; 0xFFFF lies far beyond any
    // seed's frame count.
    for (uint16_t frame : {uint16_t{0}, uint16_t{1}, uint16_t{0xFFFF}}) {
        for (int32_t direction = 0; direction < 8; ++direction) {
            for (double scale : {1.0, 0.5, 0.7}) {
                // x moves one pixel per direction, so the draws do not all land on the same spot.
                const int32_t x = 40 + direction, y = 30;
                // The level is 0, 5, ... 30 for directions 0 to 6 and -1 for direction 7, so a
                // negative level is reached once per frame and scale.
                const int16_t level = static_cast<int16_t>(direction == 7 ? -1 : direction * 5);
                if (unit != nullptr)
                    for (int32_t action = 0; action < UnitSpriteGroup::kActionCount; ++action) {
                        // The last two arguments take bits 0 and 1 of the direction, so each of
                        // their four combinations is tried twice across the eight directions.
                        unit->Draw(action, frame, x, y, direction, scale, level, 0x1234, DRAW_ALPHA_EDGES,
                                   direction & 1, direction & 2);
                        unit->HitTest(x, y, action, frame, x, y, direction, scale, level, 0x1234, 0, direction & 1);
                    }
                if (projectile != nullptr)
                    projectile->Draw(0, frame, x, y, x + 3, y + 5, direction, scale, level, 0x4321, DRAW_TRANSLUCENT, 0,
                                     direction & 1);
                if (good != nullptr)
                    good->Draw(0, frame, x, y, direction, scale, level, 0x0F0F, DRAW_DARKEN);
                if (effect != nullptr)
                    for (int32_t index = 0; index < 2; ++index)
                        effect->Draw(index, frame, x, y, x, y, direction, scale, level, 0x7777, DRAW_GREY);
            }
        }
    }
    currentSurface = saved;
    // The guard is checked once, after every frame, direction and scale for the group.
    return surface.GuardIntact() ? std::string() : "a group's own Draw wrote outside the surface";
}

std::string LoadEverything(const char* path)
{
    std::string finding;
    // Keeps only the first finding; later loaders still run, and every group is still destroyed.
    const auto keep = [&finding](const std::string& found) {
        if (finding.empty())
            finding = found;
    };
    {
        GoodSpriteGroup group(5);
        // Both loads run on the same group, so the full load reads over whatever the basic load
        // left behind.
        const bool basic = group.LoadBasic(path);
        const bool full = group.LoadFull(path);
        if (basic || full) {
            keep(DrawGroup(group, GoodSpriteGroup::kActionCount, "good group"));
            keep(DrawThroughGroups(nullptr, nullptr, &group, nullptr));
        }
        // Saved even when neither load succeeded, so saving a failed or empty group is exercised
        // too; /dev/null discards the bytes.
        SaveGroup("/dev/null", &group);
    }
    // Each value of the global fullIdleOnBasicLoad gets its own group and loads. Only the value 0
    // is drawn, and the global is set back to 0 after the loop.
    for (int32_t fullIdle : {0, 1}) {
        fullIdleOnBasicLoad = fullIdle;
        UnitSpriteGroup group(1);
        if (group.LoadBasic(path) && fullIdle == 0)
            keep(DrawGroup(group, UnitSpriteGroup::kActionCount, "unit group, basic read"));
        if (group.LoadFull(path) && fullIdle == 0) {
            keep(DrawGroup(group, UnitSpriteGroup::kActionCount, "unit group"));
            keep(DrawThroughGroups(&group, nullptr, nullptr, nullptr));
        }
        SaveGroup("/dev/null", &group);
    }
    fullIdleOnBasicLoad = 0;
    {
        ProjectileSpriteGroup group(2);
        // The first result is dropped: the load over an already loaded group is the one that
        // decides whether the group is drawn.
        group.LoadFull(path);
        if (group.LoadFull(path)) {
            keep(DrawGroup(group, ProjectileSpriteGroup::kActionCount, "projectile group"));
            keep(DrawThroughGroups(nullptr, &group, nullptr, nullptr));
        }
        SaveGroup("/dev/null", &group);
    }
    {
        EffectSpriteGroup group(3);
        group.LoadFull(path);
        if (group.LoadFull(path)) {
            // Only indices 0 and 1 are drawn for effect groups, the same two that
            // DrawThroughGroups passes to the effect's Draw.
            keep(DrawGroup(group, 2, "effect group"));
            keep(DrawThroughGroups(nullptr, nullptr, nullptr, &group));
        }
        SaveGroup("/dev/null", &group);
    }
    Sprite* sprite = nullptr;
    Anim* anim = nullptr;
    // The sprite and anim are deleted here only on a successful load.
    if (LoadSingleSprite(path, &sprite, &anim)) {
        keep(DrawPlainAndReady(*sprite, "single sprite"));
        SaveSingleSprite("/dev/null", sprite);
        delete sprite;
        delete anim;
    }
    return finding;
}

} // namespace

std::string CheckSpriteFile(const uint8_t* data, std::size_t size)
{
    // Static, so one memory file is reused for every input passed to Store.
    static MemoryFile file("sprite-file");
    if (!file.Store(data, size))
        return "the input could not be stored in memory";
    // Both pixel formats: loading converts the stored 5:6:5 colours to the current one.
    const int savedFormat = pixelFormat565;
    // For example, a 10-byte input loads with pixelFormat565 set to 1 and an 11-byte input with 0.
    // The previous value is restored after loading.
    pixelFormat565 = size % 2 == 0 ? 1 : 0;
    std::string finding = LoadEverything(file.Path());
    pixelFormat565 = savedFormat;
    return finding;
}

namespace {

// A w x h frame of clear, opaque, half-transparent and shadow pixels in a
// pattern that seed varies.
uint32_t* PatternImage(uint16_t w, uint16_t h, int seed)
{
    // Four bytes per pixel plus four spare bytes, so a width or height of 0 still gives a 4-byte
    // block.
    auto* image = static_cast<uint32_t*>(MemAlloc(std::size_t(w) * h * 4 + 4));
    for (uint32_t i = 0; i < uint32_t(w) * h; ++i) {
        // Multiplying the index by a large odd constant and shifting scatters neighbouring pixels
        // over the five cases, and seed shifts the whole pattern.
        const uint32_t v = (i * 2654435761u + uint32_t(seed) * 40503u) >> 7;
        switch (v % 5) {
        case 0:
            image[i] = 0;
            break; // clear
        case 1:
            image[i] = 0xFF000000u | (v & 0xFFFFFF);
            break; // opaque
        case 2:
            // The OR with 0x010101 makes every colour byte odd, so no half-transparent pixel is
            // pure black.
            image[i] = 0x80000000u | (v & 0xFFFFFF) | 0x010101;
            break; // half transparent
        case 3:
            image[i] = 0x00FF00FFu;
            break; // shadow key
        default:
            image[i] = 0xFF000000u | 0xFFFFFF;
            break; // opaque white
        }
    }
    return image;
}

EncodedFrame* Frame(uint16_t w, uint16_t h, int seed, bool whiteTransparent)
{
    uint32_t* image = PatternImage(w, h, seed);
    // White-transparent encoding is used for the shadowed sprite's image frames, and plain
    // encoding for everything else, including its shadows.
    EncodedFrame* frame =
        whiteTransparent ? EncodeFrameWhiteTransparent(image, w, h) : EncodeFrame(image, nullptr, w, h);
    MemFree(image);
    return frame;
}

// A new sprite of the class with its size and frame count set.
template <class SpriteClass>
SpriteClass* SizedSprite(uint16_t frames, uint16_t w, uint16_t h)
{
    auto* sprite = new SpriteClass();
    sprite->width = w;
    sprite->height = h;
    sprite->numFrames = frames;
    return sprite;
}

Sprite* PlainSprite(uint16_t frames, uint16_t w, uint16_t h, int seed)
{
    auto* sprite = SizedSprite<Sprite>(frames, w, h);
    // The hot point sits a third of the way across, on the bottom row; for example, {3, 6} for a 9
    // x 7 frame.
    sprite->hotPoint = POINT{w / 3, h - 1};
    sprite->AllocFrameArrays();
    for (uint16_t i = 0; i < frames; ++i) {
        sprite->SetFrame(i, Frame(w, h, seed + i, false));
        // Half frames reuse the same seed at half size, for example 4 x 3 for a 9 x 7 frame.
        sprite->SetHalfFrame(i, Frame(w / 2, h / 2, seed + i, false));
    }
    return sprite;
}

FacedSprite* FacedOne(uint16_t frames, uint16_t w, uint16_t h, int seed)
{
    auto* sprite = SizedSprite<FacedSprite>(frames, w, h);
    sprite->AllocFrameArrays();
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        // Each facing's hot point moves one pixel right, and its frames use seed + 7 * f + i, so
        // the facings differ.
        sprite->SetHotPoint(f, w / 2 + f, h - 2);
        for (uint16_t i = 0; i < frames; ++i) {
            sprite->SetFacingFrame(f, i, Frame(w, h, seed + 7 * f + i, false));
            sprite->SetFacingHalfFrame(f, i, Frame(w / 2, h / 2, seed + 7 * f + i, false));
        }
    }
    return sprite;
}

FacedSpriteWshadow* ShadowedOne(uint16_t frames, uint16_t w, uint16_t h, int seed)
{
    auto* sprite = SizedSprite<FacedSpriteWshadow>(frames, w, h);
    sprite->SetHasShadows(1);
    sprite->AllocFrameArrays();
    for (uint16_t f = 0; f < kStoredFacings; ++f) {
        sprite->SetHotPoint(f, w / 2, h / 2 + f);
        for (uint16_t i = 0; i < frames; ++i) {
            sprite->SetFacingFrame(f, i, Frame(w, h, seed + f + i, true));
            sprite->SetFacingHalfFrame(f, i, Frame(w / 2, h / 2, seed + f + i, true));
            // Shadows step the seed by 3 per facing instead of 1, so from facing 1 onward they
            // differ from that facing's image frames.
            sprite->SetFacingShadow(f, i, Frame(w, h, seed + 3 * f + i, false));
            sprite->SetFacingHalfShadow(f, i, Frame(w / 2, h / 2, seed + 3 * f + i, false));
        }
    }
    return sprite;
}

Anim* StepAnim(uint16_t steps, uint16_t frames)
{
    auto* anim = new Anim();
    anim->type = 1;
    anim->numFrames = steps;
    anim->playbackTime = 300;
    anim->delay = 10;
    anim->frames = MemAllocArray<uint16_t>(steps);
    anim->deltas = MemAllocArray<POINT>(steps);
    anim->transparencies = MemAllocArray<uint16_t>(steps);
    for (uint16_t i = 0; i < steps; ++i) {
        // Steps cycle through the sprite's frames; for example, 3 steps over 2 frames give 0, 1,
        // 0. A frame count of 0 sends every step to frame 0.
        anim->frames[i] = static_cast<uint16_t>(frames == 0 ? 0 : i % frames);
        anim->deltas[i] = POINT{i, -i};
        // Transparency counts down from 15 and wraps every 16 steps: 15, 14, ... 0, then 15 again.
        anim->transparencies[i] = static_cast<uint16_t>(15 - i % 16);
    }
    return anim;
}

// Saves the group as a seed, which must load again in full.
template <typename Group>
void SaveSeed(const char* directory, const std::string& name, Group& group)
{
    ScratchDirectory scratch;
    const std::string path = scratch.File("seed.spr");
    std::string bytes;
    // A second group of the same type proves that the saved file loads in full. Any failure exits
    // before WriteSeed, so a seed that does not load is never written.
    Group loaded(group.GetGroupType());
    if (!SaveGroup(path.c_str(), &group) || !ReadWholeFile(path, bytes) || !loaded.LoadFull(path.c_str())) {
        std::fprintf(stderr, "could not make the seed %s\n", name.c_str());
        std::exit(1);
    }
    WriteSeed(directory, name, bytes);
}

} // namespace

void WriteSpriteFileSeeds(const char* directory)
{
    {
        GoodSpriteGroup group(5);
        // Action 0 gets a 2-frame plain sprite with a 3-step animation over it.
        group.SetSprite(0, PlainSprite(2, 9, 7, 1));
        group.SetAnim(0, StepAnim(3, 2));
        SaveSeed(directory, "good.spr", group);
    }
    {
        UnitSpriteGroup group(1);
        group.SetSprite(0, FacedOne(2, 10, 8, 2));
        group.SetAnim(0, StepAnim(2, 2));
        // Actions 0, 2 and 4 are filled, leaving empty actions between the filled ones.
        group.SetSprite(2, FacedOne(1, 7, 9, 3));
        group.SetAnim(2, StepAnim(1, 1));
        group.SetSprite(4, PlainSprite(2, 6, 6, 4));
        group.SetAnim(4, StepAnim(4, 2));
        SaveSeed(directory, "unit.spr", group);
    }
    {
        ProjectileSpriteGroup group(2);
        group.SetSprite(0, ShadowedOne(2, 8, 6, 5));
        group.SetAnim(0, StepAnim(2, 2));
        SaveSeed(directory, "projectile.spr", group);
    }
    {
        EffectSpriteGroup group(3);
        group.SetSprite(0, PlainSprite(2, 12, 5, 6));
        group.SetAnim(0, StepAnim(2, 2));
        // Index 1 has a sprite but no animation.
        group.SetSprite(1, PlainSprite(1, 5, 12, 7));
        SaveSeed(directory, "effect.spr", group);
    }
    {
        ScratchDirectory scratch;
        const std::string path = scratch.File("seed.spr");
        // The single sprite is saved without an animation.
        std::unique_ptr<Sprite> sprite(PlainSprite(3, 11, 4, 8));
        std::string bytes;
        if (!SaveSingleSprite(path.c_str(), sprite.get()) || !ReadWholeFile(path, bytes))
            std::exit(1);
        WriteSeed(directory, "single.spr", bytes);
    }
}
