#pragma once
// The scene's figure: 80 frames of 128 x 128 of a walking, turning figure
// (5 facings of 16 steps), drawn by the scene benchmarks and encoded by the
// encoder's, with a shadow drawing for each as an import merges it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace scene_figure {

constexpr int kFigureSide = 128;
constexpr int kFigureFacings = 5;
constexpr int kFigureSteps = 16;
constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y;
};

// Signed distance from p to a capsule (segment a-b thickened by r); negative inside.
inline double Capsule(Vec p, Vec a, Vec b, double r)
{
    const double bx = b.x - a.x, by = b.y - a.y;
    const double px = p.x - a.x, py = p.y - a.y;
    const double t = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0, 1.0);
    return std::hypot(px - t * bx, py - t * by) - r;
}

// Approximate signed distance to an axis-aligned ellipse, good enough near its edge.
inline double Ellipse(Vec p, Vec c, double rx, double ry)
{
    const double dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
    const double k = std::sqrt(dx * dx + dy * dy);
    return (k - 1.0) * std::min(rx, ry);
}

struct Part {
    double distance;
    double red, green, blue; // 0 to 255, shaded below
};

// The figure at one facing (0 to 4: its width turns from front to side) and
// one step of its walk: body, head, two legs, two arms and a spear, each with
// its own colour, softly lit from the upper left.
inline std::vector<uint32_t> FigureImage(int facing, int step)
{
    std::vector<uint32_t> image(kFigureSide * kFigureSide, 0);
    const double turn = std::cos(facing * kPi / 8); // 1 facing the viewer, about 0.38 from the side
    const double phase = 2 * kPi * step / kFigureSteps;
    const double swing = std::sin(phase) * 0.45;
    const double bob = std::abs(std::sin(phase)) * 3;
    const double cx = 64 + (facing - 2) * 3;
    const double hip = 72 - bob, shoulder = 40 - bob;
    const double legSpread = 11 * turn + 3;
    const double armSpread = 28 * turn + 6;
    const Vec leftHip{cx - legSpread, hip}, rightHip{cx + legSpread, hip};
    const Vec leftFoot{leftHip.x + 34 * std::sin(swing) * (1.2 - turn), hip + 34 * std::cos(swing)};
    const Vec rightFoot{rightHip.x - 34 * std::sin(swing) * (1.2 - turn), hip + 34 * std::cos(swing)};
    const Vec leftShoulder{cx - armSpread, shoulder}, rightShoulder{cx + armSpread, shoulder};
    const Vec leftHand{leftShoulder.x - 30 * std::sin(swing) * (1.2 - turn) - 4, shoulder + 30 * std::cos(swing)};
    const Vec rightHand{rightShoulder.x + 30 * std::sin(swing) * (1.2 - turn) + 4, shoulder + 30 * std::cos(swing)};
    const Vec spearTop{rightHand.x + 6 + 4 * facing, rightHand.y - 48};
    const Vec spearFoot{rightHand.x - 2, rightHand.y + 14};
    const Vec shadowCentre{cx + 6, 118};
    for (int row = 0; row < kFigureSide; ++row)
        for (int column = 0; column < kFigureSide; ++column) {
            const Vec p{column + 0.5, row + 0.5};
            const Part parts[] = {
                {Ellipse(p, {cx, (hip + shoulder) / 2}, 30 + 12 * turn, 37), 170, 40, 40},
                {Ellipse(p, {cx + (1 - turn) * 4, shoulder - 18}, 17, 18), 230, 190, 150},
                {Capsule(p, leftHip, leftFoot, 15), 60, 60, 140},
                {Capsule(p, rightHip, rightFoot, 15), 60, 60, 140},
                {Capsule(p, leftShoulder, leftHand, 11), 200, 160, 120},
                {Capsule(p, rightShoulder, rightHand, 11), 200, 160, 120},
                {Capsule(p, spearFoot, spearTop, 4), 150, 120, 70},
            };
            const Part* nearest = &parts[0];
            for (const Part& part : parts)
                if (part.distance < nearest->distance)
                    nearest = &part;
            // About one pixel of soft edge all round the outline.
            const double cover = std::clamp(0.5 - nearest->distance / 2.0, 0.0, 1.0);
            uint32_t& pixel = image[row * kFigureSide + column];
            const auto alpha = static_cast<uint32_t>(std::lround(cover * 255));
            if (alpha == 0) {
                const double dx = (p.x - shadowCentre.x) / 28, dy = (p.y - shadowCentre.y) / 6;
                if (dx * dx + dy * dy < 1)
                    pixel = 0x00FF00FFu; // magenta: shadow
                continue;
            }
            const double light = std::clamp(1.15 - (column + row) / 400.0 - 0.002 * (row % 16), 0.4, 1.0);
            const auto channel = [&](double value) {
                return static_cast<uint32_t>(std::clamp(value * light, 8.0, 240.0));
            };
            pixel = channel(nearest->red) | channel(nearest->green) << 8 | channel(nearest->blue) << 16 | alpha << 24;
        }
    return image;
}

// The shadow drawing of FigureImage(facing, step), as artists draw one: black
// where the shadow falls (an ellipse at the figure's feet, a little wider than
// the magenta patch in the image) on white.
inline std::vector<uint32_t> FigureShadow(int facing, int step)
{
    std::vector<uint32_t> shadow(kFigureSide * kFigureSide, 0xFFFFFFFFu);
    const double cx = 64 + (facing - 2) * 3 + 6 + (step % 4);
    for (int row = 0; row < kFigureSide; ++row)
        for (int column = 0; column < kFigureSide; ++column) {
            const double dx = (column + 0.5 - cx) / 34, dy = (row + 0.5 - 117) / 8;
            if (dx * dx + dy * dy < 1)
                shadow[row * kFigureSide + column] = 0xFF000000u;
        }
    return shadow;
}

} // namespace scene_figure
