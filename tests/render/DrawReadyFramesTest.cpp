/*
 * Tests that the draw-ready forms of encoded sprite frames give exactly the pixels the encoded
 * frames give, and that they follow their frames. Forms come from two places: a DrawReadyFrames
 * collection, or building on first draw within a byte budget. Helpers build random sprites and
 * groups with 23x17 frames and 11x8 half frames. DrawScope points the process-wide surface, scales
 * and collection at a test surface, and Drawn renders one call onto a fresh surface. Each test
 * compares surfaces drawn with and without forms, or after a frame is changed, replaced, reloaded
 * or destroyed, so a stale form shows as a different picture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "RenderTestSupport.h"
#include "group/Anim.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "render/DrawContext.h"
#include "render/DrawReadyFrames.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "support/RunProgram.h"

using namespace render_test;

namespace {

// Odd sizes, so the half-size frames lose a column and a row.
constexpr uint16_t kWidth = 23;
constexpr uint16_t kHeight = 17;
constexpr int32_t kSurfaceWidth = 64;
constexpr int32_t kSurfaceHeight = 48;

// Ownership passes to the caller as a raw pointer, since the sprite frame arrays filled below hold
// raw frames.
EncodedFrame* RandomFrame(std::mt19937& random, int32_t w, int32_t h)
{
    return Encode(RandomImage(random, w, h)).release();
}

// Changes every colour word of a frame of h rows, none to 0.
void Recolour(EncodedFrame* frame, int32_t h)
{
    // Run words begin past the first word and the h row offsets; each row's offset from
    // EncodedFrameRowOffsets is counted from here.
    uint16_t* runs = frame + 1 + h;
    // The walk stops at the frame's allocated size, even for a row that never reaches its end
    // flag.
    const uint16_t* end = frame + MemSize(frame) / sizeof(uint16_t);
    for (int32_t i = 0; i < h; ++i) {
        if (EncodedFrameRowOffsets(frame)[i] == EMPTY_ROW)
            continue;
        for (uint16_t* p = runs + EncodedFrameRowOffsets(frame)[i]; p < end;) {
            const uint16_t header = *p++;
            // As counted here, an opaque run is followed by one colour word per pixel, an alpha
            // run by one colour word, and any other kind (such as shadow) by none. Only colour
            // words are touched, so the run headers and the row structure stay intact.
            const unsigned colors = RunKind(header) == RUN_OPAQUE  ? RunCount(header)
                                    : RunKind(header) == RUN_ALPHA ? 1
                                                                   : 0;
            for (unsigned m = 0; m < colors; ++m, ++p)
                *p = static_cast<uint16_t>(*p == 0x1234 ? 0x4321 : 0x1234);
            // The row-end flag marks a row's last run; the next row starts again from its own
            // offset.
            if (IsRowEnd(header))
                break;
        }
    }
}

// Hot point (11, 8) on every facing.
void Shape(Sprite& sprite, uint16_t numFrames)
{
    sprite.width = kWidth;
    sprite.height = kHeight;
    sprite.numFrames = numFrames;
    // All sprites here share this hot point, which the positions used by the tests are chosen
    // around.
    sprite.hotPoint = POINT{11, 8};
}

void Fill(std::mt19937& random, EncodedFrame** full, EncodedFrame** half, uint16_t numFrames)
{
    // Full frames are 23x17 and half frames 11x8 (the shifts drop a column and a row). Each gets
    // its own random content, so the two sizes are different pictures.
    for (uint16_t i = 0; i < numFrames; ++i) {
        full[i] = RandomFrame(random, kWidth, kHeight);
        half[i] = RandomFrame(random, kWidth >> 1, kHeight >> 1);
    }
}

Sprite* PlainSprite(std::mt19937& random)
{
    auto* sprite = new Sprite();
    Shape(*sprite, 2);
    // Fill writes numFrames entries into the arrays allocated here, so the same count of 2 is
    // given to Shape and to Fill.
    sprite->AllocFrameArrays();
    Fill(random, sprite->frames, sprite->halfFrames, 2);
    return sprite;
}

// A FacedSprite, or a FacedSpriteWshadow with its shadow frames.
template <class Faced>
Faced* FacedSpriteOf(std::mt19937& random)
{
    auto* sprite = new Faced();
    Shape(*sprite, 1);
    sprite->AllocFrameArrays();
    // Each stored facing gets the same hot point and one frame of each size. The shadowed type
    // also gets shadow frames, chosen at compile time so the plain FacedSprite is never asked for
    // shadow arrays.
    for (int f = 0; f < kStoredFacings; ++f) {
        sprite->SetHotPoint(static_cast<uint16_t>(f), 11, 8);
        Fill(random, sprite->facingFrames[f], sprite->facingHalfFrames[f], 1);
        if constexpr (std::is_same_v<Faced, FacedSpriteWshadow>)
            Fill(random, sprite->facingShadows[f], sprite->facingHalfShadows[f], 1);
    }
    return sprite;
}

// A unit group with a plain sprite (Move) and a faced one (Attack).
std::unique_ptr<UnitSpriteGroup> UnitGroup(std::mt19937& random)
{
    // The raw sprites are handed to the group; the destroy test relies on destroying the group to
    // remove their forms.
    auto group = std::make_unique<UnitSpriteGroup>(1);
    group->SetSprite(0, PlainSprite(random));
    group->SetSprite(1, FacedSpriteOf<FacedSprite>(random));
    return group;
}

std::unique_ptr<ProjectileSpriteGroup> ProjectileGroup(std::mt19937& random)
{
    auto group = std::make_unique<ProjectileSpriteGroup>(2);
    group->SetSprite(0, FacedSpriteOf<FacedSpriteWshadow>(random));
    group->SetAnim(0, new Anim());
    return group;
}

// Points the draws at a surface, at a collection (or none) and at a budget
// for forms built on first draw (0: none), and puts all back.
class DrawScope {
public:
    DrawScope(TestSurface& surface, DrawReadyFrames* forms, std::size_t firstDrawBudget)
        : savedSurface_(currentSurface),
          savedScales_(displayScales),
          savedForms_(drawReadyFrames),
          budget_(firstDrawBudget)
    {
        // The draws read these globals, so each Drawn call sees only this test's surface and
        // collection.
        currentSurface = &surface.Record();
        displayScales = nullptr;
        drawReadyFrames = forms;
    }
    ~DrawScope()
    {
        // budget_, declared last, is destroyed after this body runs, so the budget is put back
        // after the three globals.
        currentSurface = savedSurface_;
        displayScales = savedScales_;
        drawReadyFrames = savedForms_;
    }

private:
    SurfaceRecord* savedSurface_;
    DisplayScales* savedScales_;
    DrawReadyFrames* savedForms_;
    // Held as a member so the first-draw budget lasts exactly as long as the scope.
    FirstDrawBudgetScope budget_;
};

using DrawCall =
    std::function<void(Sprite&, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t flags)>;

// The draw on a fresh surface, with the collection installed or with none,
// and forms built on first draw within the budget (by default none).
TestSurface Drawn(const DrawCall& draw, Sprite& sprite, DrawReadyFrames* forms, int32_t x, int32_t y, int32_t facing,
                  double scale, uint16_t flags, std::size_t firstDrawBudget = 0)
{
    // A fresh surface per draw, so each result holds one call's pixels and can be compared word
    // for word.
    TestSurface surface(kSurfaceWidth, kSurfaceHeight);
    DrawScope scope(surface, forms, firstDrawBudget);
    // Level is fixed at 16 here and colour at 0 by the callbacks, so only position, facing, scale
    // and flags vary between compared surfaces.
    draw(sprite, x, y, facing, scale, 16, flags);
    return surface;
}

// The reference draw of most tests: Draw at (30, 20), facing 2, full scale, no flags.
TestSurface DrawnFacingRight(Sprite& sprite, DrawReadyFrames* forms, std::size_t firstDrawBudget = 0)
{
    return Drawn(
        [](Sprite& s, int32_t x, int32_t y, int32_t facing, double scale, uint16_t level, uint16_t flags) {
            s.Draw(x, y, facing, scale, level, 0, flags);
        },
        sprite, forms, 30, 20, 2, 1.0, 0, firstDrawBudget);
}

struct NamedDraw {
    const char* name;
    DrawCall draw;
    // Marks the calls that cast to FacedSpriteWshadow. The test skips these for other sprites,
    // where the static_cast would not be valid.
    bool shadowSpritesOnly;
};

const std::vector<NamedDraw>& Draws()
{
    // Built once on first call and reused for both formats; the lambdas capture nothing, so reuse
    // carries no state.
    static const std::vector<NamedDraw> draws = {
        {"Draw",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             s.Draw(x, y, f, sc, l, 0, fl);
         },
         false},
        {"DirectionalDraw",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             s.DirectionalDraw(x, y, f, sc, l, 0, fl);
         },
         false},
        {"DrawShadow",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             static_cast<FacedSpriteWshadow&>(s).DrawShadow(x, y, f, sc, l, 0, fl);
         },
         true},
        {"DirectionalDrawShadow",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             static_cast<FacedSpriteWshadow&>(s).DirectionalDrawShadow(x, y, f, sc, l, 0, fl);
         },
         true},
        // The context calls, with a context of the same surface.
        {"DrawSprite",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             // The context wraps whatever surface DrawScope installed, so the context calls and
             // the virtual calls draw onto the same surface.
             DrawSprite(DrawContext(*currentSurface), s, x, y, f, sc, l, 0, fl);
         },
         false},
        {"DirectionalDrawSprite",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             DirectionalDrawSprite(DrawContext(*currentSurface), s, x, y, f, sc, l, 0, fl);
         },
         false},
        {"DrawSpriteShadow",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             DrawSpriteShadow(DrawContext(*currentSurface), static_cast<FacedSpriteWshadow&>(s), x, y, f, sc, l, 0, fl);
         },
         true},
        {"DirectionalDrawSpriteShadow",
         [](Sprite& s, int32_t x, int32_t y, int32_t f, double sc, uint16_t l, uint16_t fl) {
             DirectionalDrawSpriteShadow(DrawContext(*currentSurface), static_cast<FacedSpriteWshadow&>(s), x, y, f, sc,
                                         l, 0, fl);
         },
         true},
    };
    return draws;
}

// Every frame entry of the sprites, with the size it is drawn at.
struct FrameAtSize {
    // Not owned; used only to look the form up by frame and size.
    const EncodedFrame* frame;
    int32_t w, h;
};
std::vector<FrameAtSize> FramesOf(const std::vector<Sprite*>& sprites)
{
    std::vector<FrameAtSize> frames;
    // Appends every entry of a full array and a half array at their drawn sizes, using
    // FrameArrayLength for each array's length.
    const auto add = [&](EncodedFrame* const* full, EncodedFrame* const* half) {
        for (std::size_t i = 0; i < FrameArrayLength(full); ++i)
            frames.push_back({full[i], kWidth, kHeight});
        for (std::size_t i = 0; i < FrameArrayLength(half); ++i)
            frames.push_back({half[i], kWidth >> 1, kHeight >> 1});
    };
    for (Sprite* sprite : sprites) {
        // The shadowed type is tested first; its shadow arrays are frame entries of their own and
        // need forms too.
        if (auto* shadowed = dynamic_cast<FacedSpriteWshadow*>(sprite)) {
            for (int f = 0; f < kStoredFacings; ++f) {
                add(shadowed->facingFrames[f], shadowed->facingHalfFrames[f]);
                add(shadowed->facingShadows[f], shadowed->facingHalfShadows[f]);
            }
        } else if (auto* faced = dynamic_cast<FacedSprite*>(sprite)) {
            for (int f = 0; f < kStoredFacings; ++f)
                add(faced->facingFrames[f], faced->facingHalfFrames[f]);
        } else {
            add(sprite->frames, sprite->halfFrames);
        }
    }
    return frames;
}

TEST(DrawReadyFramesTest, EveryDrawPathGivesTheSamePixelsWithTheCollectionInstalledOrFormsBuiltOnFirstDraw)
{
    for (const int format : {1, 0}) {
        FormatScope formatScope(format);
        // The seed differs per format, so each format draws different random sprites.
        std::mt19937 random(41 + format);
        auto unit = UnitGroup(random);
        auto projectile = ProjectileGroup(random);
        DrawReadyFrames forms;
        forms.AddGroup(*unit);
        forms.AddGroup(*projectile);

        const std::vector<Sprite*> sprites = {unit->GetSprite(0), unit->GetSprite(1), projectile->GetSprite(0)};
        // Every frame entry has its form, and the forms' memory is theirs summed.
        const std::vector<FrameAtSize> frames = FramesOf(sprites);
        // One form per frame entry. For example, the plain sprite's 2 full and 2 half frames give
        // 4.
        ASSERT_EQ(forms.Count(), frames.size());
        std::size_t bytes = 0;
        for (const FrameAtSize& entry : frames) {
            const DrawReadyFrame* form = forms.Find(entry.frame, entry.w, entry.h);
            ASSERT_NE(form, nullptr);
            // Forms are found by frame and size together, so the same frame asked for one column
            // wider has none.
            EXPECT_EQ(forms.Find(entry.frame, entry.w + 1, entry.h), nullptr);
            bytes += form->MemoryBytes();
        }
        EXPECT_GT(forms.MemoryBytes(), 0u);
        // The collection's memory is exactly the sum of its forms, with nothing else counted.
        EXPECT_EQ(forms.MemoryBytes(), bytes);

        // Hot point (11, 8): x -4 and 62, y -2 and 46 cross the surface's
        // edges at both scales, (30, 20) lies inside.
        const uint16_t flagSets[] = {0,
                                     DRAW_ALPHA_EDGES,
                                     DRAW_TRANSLUCENT,
                                     DRAW_TRANSLUCENT | DRAW_ALPHA_EDGES,
                                     DRAW_DARKEN,
                                     DRAW_DARKEN | DRAW_ALPHA_EDGES,
                                     DRAW_GREY | DRAW_ALPHA_EDGES};
        for (Sprite* sprite : sprites) {
            const bool shadowed = dynamic_cast<FacedSpriteWshadow*>(sprite) != nullptr;
            for (const NamedDraw& draw : Draws()) {
                if (draw.shadowSpritesOnly && !shadowed)
                    continue;
                for (int32_t facing = 0; facing < 8; ++facing)
                    for (const double scale : {1.0, 0.5})
                        for (const uint16_t flags : flagSets)
                            for (const int32_t x : {-4, 30, 62})
                                for (const int32_t y : {-2, 20, 46}) {
                                    // Each call is drawn three ways and compared. The first uses
                                    // no collection and a budget of 0, so only the encoded frames
                                    // are drawn. The second goes through the collection. The third
                                    // uses no collection but the default budget, so forms are
                                    // built as it draws.
                                    const TestSurface plain =
                                        Drawn(draw.draw, *sprite, nullptr, x, y, facing, scale, flags);
                                    const TestSurface ready =
                                        Drawn(draw.draw, *sprite, &forms, x, y, facing, scale, flags);
                                    const TestSurface firstDraw = Drawn(draw.draw, *sprite, nullptr, x, y, facing,
                                                                        scale, flags, kDefaultFirstDrawFormBudget);
                                    // Words compares the whole surface, including pixels the
                                    // sprite should leave alone.
                                    ASSERT_EQ(ready.Words(), plain.Words())
                                        << draw.name << " of sprite type " << sprite->spriteType << " facing " << facing
                                        << " scale " << scale << " flags " << flags << " at " << x << ", " << y
                                        << " format " << format;
                                    ASSERT_EQ(firstDraw.Words(), plain.Words())
                                        << "first draw: " << draw.name << " of sprite type " << sprite->spriteType
                                        << " facing " << facing << " scale " << scale << " flags " << flags << " at "
                                        << x << ", " << y << " format " << format;
                                }
            }
        }
    }
}

// A form is built from the frame's words when it is added: a frame changed in
// place afterwards keeps drawing the old picture until added again. That
// shows the sprite draws do go through the forms, at every size and facing.
TEST(DrawReadyFramesTest, SpriteDrawsGoThroughTheFormsOfTheInstalledCollection)
{
    FormatScope formatScope(1);
    std::mt19937 random(5);
    std::unique_ptr<FacedSpriteWshadow> sprite(FacedSpriteOf<FacedSpriteWshadow>(random));
    DrawReadyFrames forms;
    forms.AddSprite(*sprite);

    struct Case {
        const char* name;
        EncodedFrame* frame;
        int32_t h;
        DrawCall draw;
    };
    const auto draw = [](double scale, int32_t facing) {
        // The returned callback ignores the facing and scale that Drawn passes and uses the
        // captured ones, so each case draws the frame named beside it.
        return [=](Sprite& s, int32_t x, int32_t y, int32_t, double, uint16_t l, uint16_t fl) {
            s.Draw(x, y, facing, scale, l, 0, fl);
        };
    };
    // Facing 7 is drawn from stored facing 1 (mirrored), scale 0.5 from facing 2's half frame, and
    // DrawShadow facing 4 from facing 4's shadow. The inequality check below confirms that each
    // pairing reaches the recoloured entry.
    const Case cases[] = {
        {"full", sprite->facingFrames[2][0], kHeight, draw(1.0, 2)},
        {"half", sprite->facingHalfFrames[2][0], kHeight >> 1, draw(0.5, 2)},
        {"mirrored", sprite->facingFrames[1][0], kHeight, draw(1.0, 7)},
        {"shadow", sprite->facingShadows[4][0], kHeight,
         [](Sprite& s, int32_t x, int32_t y, int32_t, double, uint16_t l, uint16_t fl) {
             static_cast<FacedSpriteWshadow&>(s).DrawShadow(x, y, 4, 1.0, l, 0, fl);
         }},
    };
    for (const Case& c : cases) {
        const TestSurface before = Drawn(c.draw, *sprite, nullptr, 30, 20, 0, 1.0, 0);
        // The words change in place, while the form that AddSprite built still holds the old ones.
        Recolour(c.frame, c.h);
        const TestSurface changed = Drawn(c.draw, *sprite, nullptr, 30, 20, 0, 1.0, 0);
        ASSERT_NE(changed.Words(), before.Words()) << c.name;
        // With the collection installed the old picture comes back, which shows the draw used the
        // form and not the frame's words.
        EXPECT_EQ(Drawn(c.draw, *sprite, &forms, 30, 20, 0, 1.0, 0).Words(), before.Words()) << c.name;
        // Adding the frame again rebuilds its form from the current words: width 23 for height 17,
        // and 11 for height 8.
        forms.Add(c.frame, kWidth >> (c.h == kHeight ? 0 : 1), c.h);
        EXPECT_EQ(Drawn(c.draw, *sprite, &forms, 30, 20, 0, 1.0, 0).Words(), changed.Words()) << c.name;
    }
}

TEST(DrawReadyFramesTest, ReplacedFramesDrawTheirNewPicture)
{
    FormatScope formatScope(1);
    std::mt19937 random(9);
    std::unique_ptr<Sprite> sprite(PlainSprite(random));
    DrawReadyFrames forms;
    forms.AddSprite(*sprite);
    const std::size_t count = forms.Count();

    // The old frame goes, and a recoloured copy of it, made next, likely
    // takes its address.
    const EncodedFrame* old = sprite->frames[0];
    // The old frame's words are copied before SetFrame releases it.
    std::vector<uint16_t> words(old, old + MemSize(old) / sizeof(uint16_t));
    const TestSurface oldPicture = DrawnFacingRight(*sprite, nullptr);
    // SetFrame drops the replaced frame's form, and the random frame put in its place gets none,
    // so the count falls by one.
    sprite->SetFrame(0, RandomFrame(random, kWidth, kHeight));
    EXPECT_EQ(forms.Count(), count - 1);
    // Allocated right after the old frame was released, the copy may reuse its address. A form
    // found by address alone would then draw the old picture.
    EncodedFrame* copy = NewEncodedFrame(words.data(), words.size());
    Recolour(copy, kHeight);
    sprite->SetFrame(0, copy);
    // The count is still one fewer: the random frame being replaced had no form to drop, and the
    // copy is not added.
    EXPECT_EQ(forms.Count(), count - 1);
    const TestSurface newPicture = DrawnFacingRight(*sprite, nullptr);
    ASSERT_NE(newPicture.Words(), oldPicture.Words());
    // With no form for the copy, the draw through the collection falls back on the encoded words
    // and shows the new picture.
    EXPECT_EQ(DrawnFacingRight(*sprite, &forms).Words(), newPicture.Words());

    // A group loaded over another: every old frame forgotten, the new pictures drawn.
    testing_support::TempDir dir;
    const std::string first = (dir / "first.spr").string(), second = (dir / "second.spr").string();
    // Each temporary group is saved and destroyed within its statement, leaving two files of
    // different random frames.
    ASSERT_TRUE(ProjectileGroup(random)->Save(first.c_str()));
    ASSERT_TRUE(ProjectileGroup(random)->Save(second.c_str()));
    ProjectileSpriteGroup group(2);
    ASSERT_TRUE(group.LoadFull(first.c_str()));
    // Clearing first means the count below holds only this group's forms.
    forms.Clear();
    forms.AddGroup(group);
    ASSERT_GT(forms.Count(), 0u);
    const TestSurface firstPicture = DrawnFacingRight(*group.GetSprite(0), &forms);
    EXPECT_EQ(firstPicture.Words(), DrawnFacingRight(*group.GetSprite(0), nullptr).Words());

    ASSERT_TRUE(group.LoadFull(second.c_str()));
    // Loading over the group drops every form of its old frames, which empties the collection
    // since nothing else was added.
    EXPECT_EQ(forms.Count(), 0u);
    const TestSurface secondPicture = DrawnFacingRight(*group.GetSprite(0), nullptr);
    ASSERT_NE(secondPicture.Words(), firstPicture.Words());
    // With no forms for the new frames, the draw through the collection shows the encoded second
    // picture.
    EXPECT_EQ(DrawnFacingRight(*group.GetSprite(0), &forms).Words(), secondPicture.Words());
    forms.AddGroup(group);
    // Adding the reloaded group builds forms from the new frames, and the picture stays the same.
    EXPECT_EQ(DrawnFacingRight(*group.GetSprite(0), &forms).Words(), secondPicture.Words());
}

TEST(DrawReadyFramesTest, DestroyedGroupsLeaveNoFormsInAnyCollection)
{
    FormatScope formatScope(1);
    std::mt19937 random(13);
    auto unit = UnitGroup(random);
    auto projectile = ProjectileGroup(random);
    auto installed = std::make_unique<DrawReadyFrames>();
    DrawReadyFrames aside;
    // Both collections hold the same forms but only one is installed, so removal has to reach
    // collections that are not installed as well.
    for (DrawReadyFrames* forms : {installed.get(), &aside}) {
        forms->AddGroup(*unit);
        forms->AddGroup(*projectile);
    }
    drawReadyFrames = installed.get();
    const std::size_t unitForms = FramesOf({unit->GetSprite(0), unit->GetSprite(1)}).size();
    // The projectile's forms are present too, so the count exceeds the unit's alone.
    ASSERT_GT(aside.Count(), unitForms);

    // Destroying a group removes its frames' forms from both collections, leaving only the
    // projectile's.
    unit.reset();
    EXPECT_EQ(installed->Count(), aside.Count());
    EXPECT_EQ(aside.Count(), FramesOf({projectile->GetSprite(0)}).size());
    projectile.reset();
    EXPECT_EQ(installed->Count(), 0u);
    EXPECT_EQ(aside.Count(), 0u);
    EXPECT_EQ(installed->MemoryBytes(), 0u);

    // Destroying the installed collection resets the global pointer to null, so drawReadyFrames
    // never points at the freed collection.
    installed.reset();
    EXPECT_EQ(drawReadyFrames, nullptr);
}

std::string FileBytes(const std::string& path)
{
    // Reads the whole file as raw bytes for an exact comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Forms built on first draw go with their frames: a frame replaced (likely by
// one at the same address), a group loaded over another or destroyed, and a
// frame whose colours are fixed in place, never draw an old picture.
TEST(DrawReadyFramesTest, FormsBuiltOnFirstDrawNeverOutliveTheirFrames)
{
    FormatScope formatScope(1);
    FirstDrawBudgetScope budget(kDefaultFirstDrawFormBudget);
    std::mt19937 random(17);
    std::unique_ptr<Sprite> sprite(PlainSprite(random));
    // Counts are compared to the number held at the start, not to zero.
    const std::size_t heldBefore = FirstDrawFormCount();
    const TestSurface oldPicture = DrawnFacingRight(*sprite, nullptr, kDefaultFirstDrawFormBudget);
    // One draw at facing 2 builds exactly one form; the drop below shows that it belongs to frame
    // 0.
    ASSERT_EQ(FirstDrawFormCount(), heldBefore + 1);

    // The reference draws from the encoded frames let go of every form held,
    // so each picture is drawn through the forms first.
    const EncodedFrame* old = sprite->frames[0];
    std::vector<uint16_t> words(old, old + MemSize(old) / sizeof(uint16_t));
    sprite->SetFrame(0, RandomFrame(random, kWidth, kHeight));
    // Replacing frame 0 lets go of its form.
    EXPECT_EQ(FirstDrawFormCount(), heldBefore);
    EncodedFrame* copy = NewEncodedFrame(words.data(), words.size());
    Recolour(copy, kHeight);
    sprite->SetFrame(0, copy);
    // viaForm is drawn before newPicture, because the encoded-only reference draw lets go of every
    // form held.
    const TestSurface viaForm = DrawnFacingRight(*sprite, nullptr, kDefaultFirstDrawFormBudget);
    const TestSurface newPicture = DrawnFacingRight(*sprite, nullptr);
    ASSERT_NE(newPicture.Words(), oldPicture.Words());
    EXPECT_EQ(viaForm.Words(), newPicture.Words());

    // Colours brought to 5:5:5 in place after a draw are drawn as changed.
    DrawnFacingRight(*sprite, nullptr, kDefaultFirstDrawFormBudget);
    {
        FormatScope format555(0);
        // Rewrites the copy's colour words in place for 5:5:5. The form built just before, under
        // 5:6:5, must not keep drawing the old colours.
        FixFrameColors(copy);
        const TestSurface fixedViaForm = DrawnFacingRight(*sprite, nullptr, kDefaultFirstDrawFormBudget);
        const TestSurface fixed = DrawnFacingRight(*sprite, nullptr);
        ASSERT_NE(fixed.Words(), newPicture.Words());
        EXPECT_EQ(fixedViaForm.Words(), fixed.Words());
    }
    // Destroying the sprite lets go of the forms of its frames.
    sprite.reset();
    EXPECT_EQ(FirstDrawFormCount(), heldBefore);

    // Loading over a drawn group, and writing it: the file holds the encoded
    // frames alone, the same bytes as before any draw.
    testing_support::TempDir dir;
    const std::string first = (dir / "first.spr").string(), second = (dir / "second.spr").string();
    ASSERT_TRUE(ProjectileGroup(random)->Save(first.c_str()));
    ASSERT_TRUE(ProjectileGroup(random)->Save(second.c_str()));
    ProjectileSpriteGroup group(2);
    ASSERT_TRUE(group.LoadFull(first.c_str()));
    const TestSurface firstViaForms = DrawnFacingRight(*group.GetSprite(0), nullptr, kDefaultFirstDrawFormBudget);
    // At least one form is now held for the loaded group's frames.
    EXPECT_GT(FirstDrawFormCount(), heldBefore);
    const std::string rewritten = (dir / "rewritten.spr").string();
    ASSERT_TRUE(group.Save(rewritten.c_str()));
    // The rewritten file matches the loaded one byte for byte, so the forms held for the frames
    // are not saved with them.
    EXPECT_EQ(FileBytes(rewritten), FileBytes(first));

    ASSERT_TRUE(group.LoadFull(second.c_str()));
    // Loading over the group lets go of every form of its old frames.
    EXPECT_EQ(FirstDrawFormCount(), heldBefore);
    const TestSurface secondViaForms = DrawnFacingRight(*group.GetSprite(0), nullptr, kDefaultFirstDrawFormBudget);
    const TestSurface secondPicture = DrawnFacingRight(*group.GetSprite(0), nullptr);
    ASSERT_NE(secondPicture.Words(), firstViaForms.Words());
    EXPECT_EQ(secondViaForms.Words(), secondPicture.Words());
}

// The bytes held are reported, stay within the budget, and a budget too small
// for a frame's form leaves that frame drawn from its encoded form; the
// frames' own size does not change.
TEST(DrawReadyFramesTest, FormsBuiltOnFirstDrawStayWithinTheBudget)
{
    FormatScope formatScope(1);
    FirstDrawBudgetScope none(0);
    // With a budget of 0 nothing is held, even before any frame is made.
    EXPECT_EQ(FirstDrawFormCount(), 0u);
    EXPECT_EQ(FirstDrawFormBytes(), 0u);
    std::mt19937 random(23);
    std::vector<FramePtr> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(FramePtr(RandomFrame(random, 40, 30)));
    std::vector<std::size_t> sizes;
    for (const FramePtr& frame : frames)
        sizes.push_back(MemSize(frame.get()));
    // The budget unit is the most bytes one 40x30 form can take; all six frames share that size.
    const std::size_t oneForm = DrawReadyFrame(frames[0].get(), 40, 30).MemoryBytesAtMost();

    // Draws each frame under the given budget and checks it against an encoded-only draw, both
    // unmirrored and mirrored.
    const auto drawAll = [&](std::size_t budget) {
        FirstDrawBudgetScope scope(budget);
        for (const FramePtr& frame : frames) {
            TestSurface drawn(64, 48), plain(64, 48);
            for (const bool mirrored : {false, true}) {
                Blit(drawn, frame.get(), 5, 6, 40, 30, 32, DRAW_ALPHA_EDGES, mirrored);
                // Declared after the budgeted blit and alive to the end of the iteration, so only
                // the plain blit runs with a budget of 0.
                FirstDrawBudgetScope encodedOnly(0);
                Blit(plain, frame.get(), 5, 6, 40, 30, 32, DRAW_ALPHA_EDGES, mirrored);
            }
            // Let go by the plain draw; drawn again within the budget.
            Blit(drawn, frame.get(), 5, 6, 40, 30, 32, 0, false);
            Blit(plain, frame.get(), 5, 6, 40, 30, 32, 0, false);
            EXPECT_EQ(drawn.Differences(plain), 0);
        }
    };
    // Each plain draw above lets go of every form: build them all again here.
    const auto held = [&](std::size_t budget) {
        drawAll(budget);
        FirstDrawBudgetScope scope(budget);
        for (const FramePtr& frame : frames) {
            TestSurface surface(64, 48);
            // Both mirrorings with alpha edges, building as many forms as the budget holds.
            Blit(surface, frame.get(), 5, 6, 40, 30, 32, DRAW_ALPHA_EDGES, false);
            Blit(surface, frame.get(), 5, 6, 40, 30, 32, DRAW_ALPHA_EDGES, true);
        }
        EXPECT_LE(FirstDrawFormBytes(), budget);
        // Bytes and count agree, so a held form never counts as zero bytes.
        EXPECT_EQ(FirstDrawFormBytes() > 0, FirstDrawFormCount() > 0);
        return FirstDrawFormCount();
    };
    EXPECT_EQ(held(0), 0u);
    // Half of one form's size fits no form, so every frame is drawn from its encoded form.
    EXPECT_EQ(held(oneForm / 2), 0u);
    // Room for three forms of the first frame's size holds at least one form and at most three.
    const std::size_t some = held(oneForm * 3);
    EXPECT_GE(some, 1u);
    EXPECT_LE(some, 3u);
    // The default budget holds a form for each of the six frames.
    EXPECT_EQ(held(kDefaultFirstDrawFormBudget), frames.size());
    // Forms are kept apart from the frames: each frame's MemSize is what it was before any draw.
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(MemSize(frames[i].get()), sizes[i]);
}

} // namespace
