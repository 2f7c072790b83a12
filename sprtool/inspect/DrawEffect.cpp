/*
 * Finds what one draw of the sprite library does to each pixel by drawing into a private 5:6:5
 * canvas several times over chosen grounds, then turns those effects into RGBA for viewers.
 * ProbeDrawEffect first draws plainly over white and over black to sort each pixel into replaced,
 * shadowed or untouched. It then draws once more with the real flags, over a ground far from each
 * replaced colour, and searches the 32 mix levels for the result. ProbeActionFrame sets the
 * sprite's frame and probes the sprite draw and, for type 2 sprites, the shadow draw as separate
 * layers. MixColour repeats the mix arithmetic so that the probed levels and ApplyEffect agree.
 */
#include "sprtool/inspect/DrawEffect.h"

#include <cmath>

#include "render/DrawContext.h"
#include "render/Surface.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0x0000;

// The 5:6:5 layout puts red in the top 5 bits, green in the middle 6 and blue in the low 5; Pack
// expects each component already within that range.
unsigned Red(uint16_t c)
{
    return c >> 11;
}
unsigned Green(uint16_t c)
{
    return c >> 5 & 0x3F;
}
unsigned Blue(uint16_t c)
{
    return c & 0x1F;
}
uint16_t Pack(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// This computes ground + (colour - ground) * level / 32 in fixed point: level 32 would give the
// colour and 0 the ground. For example, colour 31 over ground 0 at level 16 gives (0 + 31 * 16) >>
// 5 = 15.
int MixComponent(int colour, int ground, int level)
{
    return (ground * 32 + (colour - ground) * level) >> 5;
}

class ProbeCanvas {
public:
    // surface_ keeps a raw pointer into pixels_, taken once here, so pixels_ must keep its size
    // for as long as the canvas draws.
    ProbeCanvas(int32_t width, int32_t height) : pixels_(static_cast<std::size_t>(width) * height)
    {
        surface_.pixels = pixels_.data();
        surface_.width = width;
        surface_.height = height;
        // The pitch counts bytes, and each pixel takes two.
        surface_.pitch = width * 2;
    }
    std::vector<uint16_t>& Pixels() { return pixels_; }
    // Draws over the current pixels and returns what the draw left.
    const std::vector<uint16_t>& Draw(const std::function<void(const DrawContext&, uint16_t, uint16_t)>& draw,
                                      uint16_t flags, uint16_t level)
    {
        // The returned reference is to the canvas's own buffer, which the next fill or draw
        // overwrites.
        draw(DrawContext(surface_), flags, level);
        return pixels_;
    }

private:
    std::vector<uint16_t> pixels_;
    SurfaceRecord surface_;
};

// A ground far from the colour in every component, so that each level of a
// mix moves the result by at least one step (green by one at least per level).
uint16_t FarGround(uint16_t colour)
{
    // Each component is moved to the far end of its range, for example red 20 becomes 0 and green
    // 10 becomes 63, so every mix level lands on a distinct result.
    return Pack(Red(colour) >= 16 ? 0 : 31, Green(colour) >= 32 ? 0 : 63, Blue(colour) >= 16 ? 0 : 31);
}

uint8_t Widen5(unsigned v)
{
    // The top bits are repeated into the low ones, so 31 widens to 255, 0 to 0 and 16 to 128 | 4 =
    // 132.
    return static_cast<uint8_t>(v << 3 | v >> 2);
}
uint8_t Widen6(unsigned v)
{
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

} // namespace

uint16_t MixColour(uint16_t colour, uint16_t ground, unsigned level)
{
    const int t = static_cast<int>(level);
    const uint16_t mixed = Pack(static_cast<unsigned>(MixComponent(Red(colour), Red(ground), t)),
                                static_cast<unsigned>(MixComponent(Green(colour), Green(ground), t)),
                                static_cast<unsigned>(MixComponent(Blue(colour), Blue(ground), t)));
    return mixed == 0 ? 1 : mixed;
}

uint16_t ApplyEffect(const PixelEffect& effect, uint16_t ground)
{
    switch (effect.kind) {
    case PixelEffect::Replace:
        return effect.colour;
    case PixelEffect::Mix:
        return MixColour(effect.colour, ground, effect.level);
    // Untouched falls through to here and leaves the ground as it was.
    default:
        return ground;
    }
}

std::vector<PixelEffect> ProbeDrawEffect(
    int32_t width, int32_t height, uint16_t flags, uint16_t level,
    const std::function<void(const DrawContext& context, uint16_t flags, uint16_t level)>& draw)
{
    ProbeCanvas canvas(width, height);
    const std::size_t count = canvas.Pixels().size();
    // Drawn plainly (no alpha edges, no translucency) over white and over
    // black: a drawn pixel comes out the same on both, a shadow halves both
    // grounds, an untouched one keeps them.
    std::fill(canvas.Pixels().begin(), canvas.Pixels().end(), kWhite);
    // overWhite and overBlack are copies, made before the next fill overwrites the shared buffer.
    const std::vector<uint16_t> overWhite = canvas.Draw(draw, 0, level);
    std::fill(canvas.Pixels().begin(), canvas.Pixels().end(), kBlack);
    const std::vector<uint16_t> overBlack = canvas.Draw(draw, 0, level);

    std::vector<PixelEffect> effects(count);
    std::vector<bool> drawn(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (overWhite[i] == overBlack[i]) {
            effects[i] = {PixelEffect::Replace, 0, overWhite[i]};
            drawn[i] = true;
        } else if (overWhite[i] == MixColour(0, kWhite, 16) && overBlack[i] == MixColour(0, kBlack, 16)) {
            effects[i] = {PixelEffect::Mix, 16, 0};
        } else if (overWhite[i] != kWhite || overBlack[i] != kBlack) {
            // No blitter the tools use does this; keep what the white ground showed.
            effects[i] = {PixelEffect::Replace, 0, overWhite[i]};
        }
    }

    // Drawn with the real flags over a ground far from each drawn colour: the
    // result names the level the colour was mixed at, or shows it replaced.
    std::vector<uint16_t> grounds(count, kWhite);
    for (std::size_t i = 0; i < count; ++i) {
        if (drawn[i])
            grounds[i] = FarGround(effects[i].colour);
    }
    canvas.Pixels() = grounds;
    const std::vector<uint16_t> real = canvas.Draw(draw, flags, level);
    for (std::size_t i = 0; i < count; ++i) {
        // If the real draw left exactly the plain colour, the pixel stays Replace.
        if (!drawn[i] || real[i] == effects[i].colour)
            continue;
        // As an example, colour 0xF800 over its far ground (red 0, green 63, blue 31) drawn at
        // level 16 gives red 15, green 31 and blue 15, which matches t = 16. If no level matches,
        // the pixel stays Replace.
        for (unsigned t = 0; t < 32; ++t) {
            if (MixColour(effects[i].colour, grounds[i], t) == real[i]) {
                effects[i].kind = PixelEffect::Mix;
                effects[i].level = static_cast<uint8_t>(t);
                break;
            }
        }
    }
    return effects;
}

void AppendEffectRgba(const PixelEffect& effect, std::vector<uint8_t>& rgba)
{
    rgba.push_back(Widen5(Red(effect.colour)));
    rgba.push_back(Widen6(Green(effect.colour)));
    rgba.push_back(Widen5(Blue(effect.colour)));
    // A mixed pixel's alpha is 8 * level + 1, from 1 at level 0 to 249 at level 31, so it never
    // collides with 0 or 255.
    rgba.push_back(effect.kind == PixelEffect::Untouched ? 0
                   : effect.kind == PixelEffect::Replace ? 255
                                                         : static_cast<uint8_t>(8 * effect.level + 1));
}

// The colour builds up premultiplied and is divided by alpha at the end. For example, a shadow
// (black at 16) with nothing over it gives alpha 0.5 and RGBA (0, 0, 0, 128), while a Replace
// drawn over anything gives alpha 1 and its own colour.
void AppendTransparentRgba(const PixelEffect& under, const PixelEffect* over, std::vector<uint8_t>& rgba)
{
    // Each effect is ground * (1 - a) + colour * a; two in a row compose the same way.
    double alpha = 0, red = 0, green = 0, blue = 0;
    for (const PixelEffect* effect : {&under, over}) {
        if (effect == nullptr || effect->kind == PixelEffect::Untouched)
            continue;
        const double a = effect->kind == PixelEffect::Replace ? 1.0 : effect->level / 32.0;
        red = red * (1 - a) + Widen5(Red(effect->colour)) * a;
        green = green * (1 - a) + Widen6(Green(effect->colour)) * a;
        blue = blue * (1 - a) + Widen5(Blue(effect->colour)) * a;
        alpha = alpha * (1 - a) + a;
    }
    auto byte = [](double v) {
        // Values are clamped to 0–255 before rounding; 0.5 * 255 rounds to 128.
        return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    };
    // With no alpha at all, the colour is written as 0 instead of dividing by zero.
    rgba.push_back(alpha > 0 ? byte(red / alpha) : 0);
    rgba.push_back(alpha > 0 ? byte(green / alpha) : 0);
    rgba.push_back(alpha > 0 ? byte(blue / alpha) : 0);
    rgba.push_back(byte(alpha * 255));
}

std::vector<std::vector<PixelEffect>> ProbeActionFrame(Sprite& sprite, uint16_t frame, int32_t hotX, int32_t hotY,
                                                       int32_t direction, bool half, int32_t width, int32_t height,
                                                       uint16_t level, uint16_t flags)
{
    const double scale = half ? 0.5 : 1.0;
    // A frame number past the sprite's frame count falls back to frame 0.
    sprite.SetCurrentFrame(frame < sprite.GetNumFrames() ? frame : 0);
    std::vector<std::vector<PixelEffect>> layers;
    layers.push_back(
        ProbeDrawEffect(width, height, flags, level, [&](const DrawContext& context, uint16_t f, uint16_t l) {
            // The lambda passes on the flags and level it is given, so the plain probe passes
            // really draw with flags 0.
            DrawSprite(context, sprite, hotX, hotY, direction, scale, l, 0, f);
        }));
    // Type 2 is treated as a FacedSpriteWshadow, and its shadow is probed as a second layer over a
    // fresh canvas.
    if (sprite.GetSpriteType() == 2) {
        auto& shadowed = static_cast<FacedSpriteWshadow&>(sprite);
        layers.push_back(
            ProbeDrawEffect(width, height, flags, level, [&](const DrawContext& context, uint16_t f, uint16_t l) {
                DrawSpriteShadow(context, shadowed, hotX, hotY, direction, scale, l, 0, f);
            }));
    }
    return layers;
}
