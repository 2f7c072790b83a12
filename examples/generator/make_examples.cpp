// Draws the frame and shadow images of the bundled example sprites: a spearman
// (unit 3), a small fortified town (city 4), a ruby (good 1), an arrow
// (projectile 5) and an explosion with its flash (effect 2).
// Build with the `make_examples` target and run it from the examples folder:
//
//     make_examples [<sprite number> ...]
//
// draws the frames of the sprites named (1 to 5), or of all five.
//
// The solid sprites are small 3D models, ray-marched through signed distance
// functions with an elevated orthographic camera, 4 x 4 samples per pixel for
// smooth edges and a dark outline. Their shadows are cast by the same models
// onto the ground, so every facing and pose gets a shadow of its own shape.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- images

struct Rgba {
    uint8_t r, g, b, a;
};

class Image {
public:
    Image(int width, int height, Rgba fill) : width_(width), height_(height), pixels_(width * height, fill) {}
    void Set(int x, int y, Rgba colour)
    {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            pixels_[y * width_ + x] = colour;
    }
    Rgba Get(int x, int y) const { return pixels_[y * width_ + x]; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    bool Save(const std::string& path) const
    {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        if (tiff == nullptr)
            return false;
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width_);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height_);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height_);
        std::vector<uint8_t> bytes;
        for (const Rgba& p : pixels_)
            bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
        bool ok = TIFFWriteEncodedStrip(tiff, 0, bytes.data(), static_cast<tmsize_t>(bytes.size())) >= 0;
        TIFFClose(tiff);
        return ok;
    }

private:
    int width_, height_;
    std::vector<Rgba> pixels_;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

// A colour with premultiplied-free components 0..1 and a coverage.
struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Colour Scale(Colour c, double s) { return {c.r * s, c.g * s, c.b * s}; }
Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// ---------------------------------------------------------------- vectors

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalize(Vec3 a) { return a * (1.0 / Length(a)); }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Turns about the vertical axis by `angle`, clockwise seen from above (x east, z north).
Vec3 TurnY(Vec3 p, double angle)
{
    double c = std::cos(angle), s = std::sin(angle);
    return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}

// ---------------------------------------------------------------- shapes

enum class Kind { Sphere, RoundCone, Box, Disc, Convex };

// One solid of a model. Materials are looked up by id with the model-space
// point, so patterns stay fixed to the model.
struct Shape {
    Kind kind;
    int material;
    Vec3 a, b;            // centre / end points / box centre / disc centre
    double r1 = 0, r2 = 0; // radii; disc: radius and half thickness
    Vec3 axes[3];         // box axes (unit), disc axis in axes[0]
    Vec3 half;            // box half extents
    std::vector<std::pair<Vec3, Vec3>> planes; // convex: (normal, point)
    Vec3 clipNormal;      // optional half-space clip: keeps points with (p - clipPoint).n <= 0
    Vec3 clipPoint;
    bool clipped = false;
};

double ShapeDistance(const Shape& s, Vec3 p)
{
    double d = 0;
    switch (s.kind) {
    case Kind::Sphere:
        d = Length(p - s.a) - s.r1;
        break;
    case Kind::RoundCone: {
        // A capsule whose radius runs from r1 at a to r2 at b.
        Vec3 ba = s.b - s.a;
        double t = std::clamp(Dot(p - s.a, ba) / Dot(ba, ba), 0.0, 1.0);
        d = Length(p - (s.a + ba * t)) - (s.r1 + (s.r2 - s.r1) * t);
        break;
    }
    case Kind::Box: {
        Vec3 q = p - s.a;
        Vec3 local{std::fabs(Dot(q, s.axes[0])) - s.half.x, std::fabs(Dot(q, s.axes[1])) - s.half.y,
                   std::fabs(Dot(q, s.axes[2])) - s.half.z};
        Vec3 outside{std::max(local.x, 0.0), std::max(local.y, 0.0), std::max(local.z, 0.0)};
        d = Length(outside) + std::min(std::max(local.x, std::max(local.y, local.z)), 0.0);
        break;
    }
    case Kind::Disc: {
        Vec3 q = p - s.a;
        double along = Dot(q, s.axes[0]);
        double across = Length(q - s.axes[0] * along);
        double dx = across - s.r1, dy = std::fabs(along) - s.r2;
        d = std::min(std::max(dx, dy), 0.0) + std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
        break;
    }
    case Kind::Convex:
        d = -1e9;
        for (const auto& [normal, point] : s.planes)
            d = std::max(d, Dot(p - point, normal));
        break;
    }
    if (s.clipped)
        d = std::max(d, Dot(p - s.clipPoint, s.clipNormal));
    return d;
}

Shape NewShape(Kind kind, int material, Vec3 a = {}, Vec3 b = {}, double r1 = 0, double r2 = 0)
{
    Shape s{};
    s.kind = kind;
    s.material = material;
    s.a = a;
    s.b = b;
    s.r1 = r1;
    s.r2 = r2;
    return s;
}
Shape Sphere(int material, Vec3 c, double r) { return NewShape(Kind::Sphere, material, c, {}, r); }
Shape Limb(int material, Vec3 a, Vec3 b, double r1, double r2) { return NewShape(Kind::RoundCone, material, a, b, r1, r2); }
Shape Box(int material, Vec3 centre, Vec3 half, double turn = 0)
{
    Shape s = NewShape(Kind::Box, material, centre);
    s.axes[0] = TurnY({1, 0, 0}, turn);
    s.axes[1] = {0, 1, 0};
    s.axes[2] = TurnY({0, 0, 1}, turn);
    s.half = half;
    return s;
}
Shape OrientedBox(int material, Vec3 centre, Vec3 along, Vec3 up, Vec3 half)
{
    Shape s = NewShape(Kind::Box, material, centre);
    s.axes[0] = Normalize(along);
    s.axes[2] = Normalize(Cross(s.axes[0], up));
    s.axes[1] = Cross(s.axes[2], s.axes[0]);
    s.half = half;
    return s;
}
Shape Disc(int material, Vec3 centre, Vec3 axis, double radius, double halfThickness)
{
    Shape s = NewShape(Kind::Disc, material, centre, {}, radius, halfThickness);
    s.axes[0] = Normalize(axis);
    return s;
}
Shape Clip(Shape s, Vec3 point, Vec3 normal)
{
    s.clipped = true;
    s.clipPoint = point;
    s.clipNormal = Normalize(normal);
    return s;
}

struct Model {
    std::vector<Shape> shapes;
    // Colour of a material at a model-space point with its model-space normal.
    std::function<Colour(int material, Vec3 p, Vec3 n)> paint;
    std::vector<int> shiny; // materials with a highlight
};

double ModelDistance(const Model& model, Vec3 p, int* material = nullptr)
{
    double best = 1e9;
    for (const Shape& s : model.shapes) {
        double d = ShapeDistance(s, p);
        if (d < best) {
            best = d;
            if (material != nullptr)
                *material = s.material;
        }
    }
    return best;
}

Vec3 ModelNormal(const Model& model, Vec3 p)
{
    const double e = 0.01;
    Vec3 k0{1, -1, -1}, k1{-1, -1, 1}, k2{-1, 1, -1}, k3{1, 1, 1};
    return Normalize(k0 * ModelDistance(model, p + k0 * e) + k1 * ModelDistance(model, p + k1 * e) +
                     k2 * ModelDistance(model, p + k2 * e) + k3 * ModelDistance(model, p + k3 * e));
}

// Marches from `origin` along unit `direction`; the distance of the hit or -1.
double March(const Model& model, Vec3 origin, Vec3 direction, double far)
{
    double t = 0;
    for (int step = 0; step < 160 && t < far; ++step) {
        double d = ModelDistance(model, origin + direction * t);
        if (d < 0.005)
            return t;
        t += std::max(d * 0.8, 0.004);
    }
    return -1;
}

// ---------------------------------------------------------------- camera

// An orthographic camera looking north and down by kElevation. World: x east,
// y up, z north. The model origin lands on the frame's hot point.
constexpr double kElevation = 35.0 * M_PI / 180.0;

struct Camera {
    double hotX, hotY, pixelsPerUnit;
    double turn; // the model is turned clockwise by this angle (its facing)

    Vec3 Direction() const { return {0, -std::sin(kElevation), std::cos(kElevation)}; }
    Vec3 Up() const { return {0, std::cos(kElevation), std::sin(kElevation)}; }
    // The ray through screen point (sx, sy), in world space.
    void Ray(double sx, double sy, Vec3& origin, Vec3& direction) const
    {
        direction = Direction();
        origin = Vec3{(sx - hotX) / pixelsPerUnit, 0, 0} + Up() * ((hotY - sy) / pixelsPerUnit) - direction * 80.0;
    }
    Vec3 ToModel(Vec3 world) const { return TurnY(world, -turn); }
    Vec3 ToWorld(Vec3 model) const { return TurnY(model, turn); }
};

// Light for shading comes from the upper left and in front; shadows fall
// to the lower right, as if a second, higher sun stood behind the scene.
const Vec3 kShadeLight = Normalize({-0.55, 0.8, -0.5});
const Vec3 kShadowLight = Normalize({-0.7, 1.25, 0.55});

constexpr int kSamples = 4; // per side of a pixel

Colour Shade(const Model& model, const Camera& camera, Vec3 worldHit, Vec3 rayDirection)
{
    Vec3 p = camera.ToModel(worldHit);
    int material = 0;
    ModelDistance(model, p, &material);
    Vec3 n = ModelNormal(model, p);
    Colour base = model.paint(material, p, n);
    Vec3 worldNormal = camera.ToWorld(n);
    double diffuse = std::max(0.0, Dot(worldNormal, kShadeLight));
    double light = 0.42 + 0.7 * diffuse;
    // Soft darkening near the ground keeps the figure standing on it.
    light *= 0.8 + 0.2 * std::clamp(worldHit.y / 6.0, 0.0, 1.0);
    Colour c = Scale(base, light);
    if (std::find(model.shiny.begin(), model.shiny.end(), material) != model.shiny.end()) {
        Vec3 half = Normalize(kShadeLight - rayDirection);
        double specular = std::pow(std::max(0.0, Dot(worldNormal, half)), 24.0);
        c = Mix(c, Rgb(255, 250, 235), std::min(specular * 0.9, 1.0));
    }
    return c;
}

// Renders the model into a frame with smooth edges and a dark outline. Colour
// channels are capped at `maxChannel`, so a sprite whose encoder treats white
// as clear keeps its brightest pixels.
Image RenderModel(const Model& model, const Camera& camera, int width, int height, int maxChannel = 255)
{
    std::vector<double> alpha(width * height, 0.0);
    std::vector<Colour> colour(width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour sum;
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Vec3 origin, direction;
                    camera.Ray(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, origin, direction);
                    Vec3 modelOrigin = camera.ToModel(origin), modelDirection = camera.ToModel(direction);
                    double t = March(model, modelOrigin, modelDirection, 200.0);
                    if (t < 0)
                        continue;
                    Colour c = Shade(model, camera, origin + direction * t, direction);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    ++hits;
                }
            }
            if (hits > 0) {
                alpha[y * width + x] = hits / double(kSamples * kSamples);
                colour[y * width + x] = Scale(sum, 1.0 / hits);
            }
        }
    }
    // The outline: the silhouette grown by one pixel in a dark tone, under the model.
    const Colour outline = Rgb(34, 24, 30);
    Image image(width, height, kClear);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double grown = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height)
                        grown = std::max(grown, alpha[(y + dy) * width + x + dx] * (dx != 0 && dy != 0 ? 0.6 : 1.0));
            double a = alpha[y * width + x];
            double total = a + grown * (1 - a);
            if (total < 0.04)
                continue;
            Colour c = Scale(Mix(outline, colour[y * width + x], a / total), 255.0);
            double cap = maxChannel;
            uint8_t opacity = total > 0.97 ? 255 : Byte(total * 255);
            image.Set(x, y, Rgba{Byte(std::min(c.r, cap)), Byte(std::min(c.g, cap)), Byte(std::min(c.b, cap)), opacity});
        }
    }
    return image;
}

// Where the model's cast shadow covers the ground (y = 0) at screen point (sx, sy).
bool GroundInShadow(const Model& model, const Camera& camera, double sx, double sy)
{
    Vec3 origin, direction;
    camera.Ray(sx, sy, origin, direction);
    double t = -origin.y / direction.y;
    Vec3 ground = origin + direction * t;
    return March(model, camera.ToModel(ground + kShadowLight * 0.05), camera.ToModel(kShadowLight), 80.0) >= 0;
}

// A shadow file: `ink` where at least half of a pixel's ground is shadowed, white elsewhere.
Image RenderCastShadow(const Model& model, const Camera& camera, int width, int height, Rgba ink)
{
    Image shadow(width, height, kWhite);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx)
                    covered += GroundInShadow(model, camera, x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy);
            if (covered >= 2 && (x > 0 || y > 0)) // the top-left pixel tells the background
                shadow.Set(x, y, ink);
        }
    }
    return shadow;
}

// ---------------------------------------------------------------- the spearman

enum Material { kSkin = 1, kTunic, kBelt, kBoot, kMetal, kHair, kWood, kShield, kEye, kLeg };

struct Pose {
    double footForward[2] = {0, 0}; // left, right: forward offset of each foot
    double footLift[2] = {0, 0};
    double lift = 0;     // the whole body (a jump)
    double lean = 0;     // the upper body shifts forward by this much
    double crouch = 0;   // hips lower by this much
    Vec3 rightHand{3.9, 12.5, 1.6};
    Vec3 leftHand{-3.9, 13.5, 1.8};
    Vec3 toolDirection{0, 1, 0.25}; // from the hand toward the business end
    double reach = 13.0;            // spear length ahead of the hand
    bool hammer = false;
};

Model Spearman(const Pose& pose)
{
    Model m;
    auto& s = m.shapes;
    const double lift = pose.lift;
    const double hipY = 11.2 - pose.crouch + lift;
    const double lean = pose.lean;
    // Legs: hip, knee bent forward, ankle; then the boot.
    for (int side = 0; side < 2; ++side) {
        double x = side == 0 ? -1.9 : 1.9;
        Vec3 hip{x, hipY, lean * 0.3};
        Vec3 ankle{x * 1.1, 1.3 + pose.footLift[side] + lift, pose.footForward[side]};
        Vec3 mid = (hip + ankle) * 0.5;
        double span = Length(hip - ankle);
        double bend = std::sqrt(std::max(0.0, 11.0 * 11.0 / 4.0 - span * span / 4.0));
        Vec3 knee = mid + Vec3{0, 0, 1} * (0.3 + bend);
        s.push_back(Limb(kLeg, hip, knee, 1.7, 1.35));
        s.push_back(Limb(kLeg, knee, ankle, 1.35, 1.05));
        s.push_back(Limb(kBoot, ankle + Vec3{0, -0.2, -0.4}, ankle + Vec3{0, -0.4, 1.7}, 1.15, 1.0));
    }
    // Body: tunic skirt, chest, belt.
    Vec3 chest{0, 17.5 - pose.crouch + lift, lean};
    s.push_back(Limb(kTunic, Vec3{0, hipY + 0.6, lean * 0.3}, chest, 3.3, 3.7));
    s.push_back(Disc(kBelt, Vec3{0, hipY + 1.6, lean * 0.4}, {0, 1, 0}, 3.6, 0.55));
    // Head with a crested helmet, hair at the back and two eyes.
    Vec3 head = chest + Vec3{0, 5.6, 0.3};
    s.push_back(Sphere(kSkin, head, 2.9));
    s.push_back(Clip(Sphere(kMetal, head + Vec3{0, 0.35, -0.1}, 3.25), head + Vec3{0, 0.5, 0}, {0, -1, 0}));
    s.push_back(Clip(Sphere(kHair, head + Vec3{0, -0.2, -0.25}, 3.05), head + Vec3{0, 0, -0.9}, {0, 0, 1}));
    s.push_back(Limb(kShield, head + Vec3{0, 3.3, 1.8}, head + Vec3{0, 3.7, -2.6}, 0.6, 0.8));
    for (double x : {-1.05, 1.05})
        s.push_back(Sphere(kEye, head + Vec3{x, 0.1, 2.55}, 0.5));
    // Arms: shoulder, elbow pushed out and down, hand.
    const Vec3 hands[2] = {pose.leftHand + Vec3{0, lift - pose.crouch, 0}, pose.rightHand + Vec3{0, lift - pose.crouch, 0}};
    for (int side = 0; side < 2; ++side) {
        double x = side == 0 ? -1 : 1;
        Vec3 shoulder = chest + Vec3{x * 4.0, 0.9, 0};
        Vec3 hand = hands[side];
        Vec3 mid = (shoulder + hand) * 0.5;
        double span = Length(shoulder - hand);
        double bend = std::sqrt(std::max(0.0, 9.6 * 9.6 / 4.0 - span * span / 4.0));
        Vec3 elbow = mid + Normalize(Vec3{x, -0.4, -0.6}) * bend;
        s.push_back(Sphere(kTunic, shoulder, 1.7));
        s.push_back(Limb(kTunic, shoulder, elbow, 1.35, 1.15));
        s.push_back(Limb(kSkin, elbow, hand, 1.1, 1.0));
        s.push_back(Sphere(kSkin, hand, 1.15));
    }
    // Round shield on the left arm, facing out and forward.
    Vec3 shieldCentre = hands[0] + Vec3{-1.3, 1.2, 0.6};
    s.push_back(Disc(kShield, shieldCentre, Vec3{-0.75, 0.05, 0.65}, 4.4, 0.45));
    s.push_back(Sphere(kMetal, shieldCentre + Normalize(Vec3{-0.75, 0.05, 0.65}) * 0.5, 1.0));
    // The tool in the right hand: a spear, or a hammer when working.
    Vec3 dir = Normalize(pose.toolDirection);
    Vec3 hand = hands[1];
    if (!pose.hammer) {
        Vec3 butt = hand - dir * (21.0 - pose.reach), tip = hand + dir * pose.reach;
        s.push_back(Limb(kWood, butt, tip, 0.5, 0.5));
        s.push_back(Limb(kMetal, tip - dir * 0.4, tip + dir * 3.6, 1.05, 0.05));
    } else {
        Vec3 end = hand + dir * 7.5;
        s.push_back(Limb(kWood, hand - dir * 1.5, end, 0.5, 0.5));
        Vec3 side = Normalize(Cross(dir, Vec3{1, 0, 0}));
        s.push_back(OrientedBox(kMetal, end, side, dir, Vec3{2.0, 1.0, 1.0}));
    }
    m.shiny = {kMetal};
    m.paint = [](int material, Vec3 p, Vec3) {
        switch (material) {
        case kSkin: return Rgb(226, 170, 128);
        case kTunic: return Rgb(54, 92, 176);
        case kLeg: return Rgb(92, 72, 58);
        case kBelt: return Rgb(110, 70, 38);
        case kBoot: return Rgb(74, 48, 32);
        case kMetal: return Rgb(176, 182, 196);
        case kHair: return Rgb(86, 52, 30);
        case kWood: return Rgb(140, 96, 52);
        case kEye: return Rgb(30, 24, 30);
        case kShield: {
            // A red field with a light band across it.
            return std::fabs(p.y - p.x * 0.3 - 13.0) < 0.9 ? Rgb(232, 206, 120) : Rgb(178, 42, 40);
        }
        }
        return Rgb(255, 0, 0);
    };
    return m;
}

// Poses of each action, two frames each.
Pose MovePose(int frame)
{
    Pose p;
    double s = frame == 0 ? 1 : -1;
    p.footForward[0] = 3.4 * s;
    p.footForward[1] = -3.4 * s;
    p.footLift[frame == 0 ? 1 : 0] = 0.9;
    p.rightHand = {3.9, 12.8, 1.6 - 1.6 * s};
    p.leftHand = {-3.9, 13.3, 2.0 + 1.4 * s};
    p.toolDirection = {0, 1, 0.3};
    p.lean = 0.5;
    return p;
}

Pose AttackPose(int frame)
{
    Pose p;
    if (frame == 0) { // drawn back
        p.footForward[0] = 2.6;
        p.footForward[1] = -2.8;
        p.lean = -0.8;
        p.rightHand = {3.4, 16.5, -3.2};
        p.leftHand = {-3.2, 14.5, 3.2};
        p.toolDirection = {0, 0.12, 1};
        p.reach = 11.0;
    } else { // the thrust
        p.footForward[0] = 4.6;
        p.footForward[1] = -3.2;
        p.lean = 1.8;
        p.crouch = 0.8;
        p.rightHand = {2.6, 16.0, 5.0};
        p.leftHand = {-3.6, 14.0, 2.6};
        p.toolDirection = {0, -0.05, 1};
        p.reach = 7.0;
    }
    return p;
}

Pose IdlePose(int frame)
{
    Pose p;
    p.footForward[0] = 0.6;
    p.footForward[1] = -0.4;
    p.crouch = frame == 0 ? 0 : 0.35; // breathing
    p.rightHand = {4.4, 15.5, 2.0};
    p.toolDirection = {0.08, 1, 0.1};
    p.reach = 18.5;
    return p;
}

Pose VictoryPose(int frame)
{
    Pose p;
    if (frame == 0) {
        p.rightHand = {3.4, 24.5, 0.8};
        p.toolDirection = {0.15, 1, 0.2};
    } else { // jumps with the spear high
        p.lift = 1.6;
        p.footLift[0] = 0.6;
        p.footForward[0] = 0.8;
        p.rightHand = {3.0, 23.0, 0.6};
        p.leftHand = {-4.2, 17.5, 2.2};
        p.toolDirection = {0.1, 1, 0.05};
    }
    return p;
}

Pose WorkPose(int frame)
{
    Pose p;
    p.hammer = true;
    p.footForward[0] = 2.0;
    p.footForward[1] = -1.6;
    if (frame == 0) { // hammer raised over the shoulder
        p.rightHand = {2.6, 22.5, 1.8};
        p.toolDirection = {0, 0.35, -1};
    } else { // the blow
        p.lean = 1.6;
        p.crouch = 1.2;
        p.rightHand = {1.6, 12.0, 6.2};
        p.toolDirection = {0, -1, 0.55};
    }
    return p;
}

// ---------------------------------------------------------------- the town

enum TownMaterial { kStone = 1, kRoof, kTowerRoof, kPlaster, kDoor, kPole, kFlag, kTimber };

Shape Prism(int material, Vec3 centre, double halfLength, double halfDepth, double eaveY, double ridgeY)
{
    // A gable roof: the ridge runs along x.
    Shape s = NewShape(Kind::Convex, material);
    double slope = (ridgeY - eaveY) / halfDepth;
    s.planes = {
        {{1, 0, 0}, centre + Vec3{halfLength, 0, 0}},
        {{-1, 0, 0}, centre - Vec3{halfLength, 0, 0}},
        {{0, -1, 0}, Vec3{0, eaveY - 0.6, 0}},
        {Normalize({0, 1, slope}), Vec3{centre.x, ridgeY, centre.z}},
        {Normalize({0, 1, -slope}), Vec3{centre.x, ridgeY, centre.z}},
    };
    return s;
}

Shape Cone(int material, Vec3 base, double radius, double height)
{
    Shape s = NewShape(Kind::Convex, material);
    for (int k = 0; k < 16; ++k) {
        double a = k * M_PI / 8;
        Vec3 out{std::cos(a), radius / height, std::sin(a)};
        s.planes.push_back({Normalize(out), base + Vec3{0, height, 0}});
    }
    s.planes.push_back({{0, -1, 0}, base});
    return s;
}

Model Town()
{
    Model m;
    auto& s = m.shapes;
    // The hall: plaster walls on a stone base, timbered, under a red gable roof.
    s.push_back(Box(kPlaster, {-7, 6, 0}, {9, 6, 5.5}));
    s.push_back(Prism(kRoof, {-7, 0, 0}, 10.0, 7.0, 11.4, 19.0));
    // A lower house behind to the left.
    s.push_back(Box(kPlaster, {-19.5, 4.5, 5}, {4.5, 4.5, 4}));
    s.push_back(Prism(kRoof, {-19.5, 0, 5}, 5.3, 5.2, 8.6, 13.5));
    // The round tower with its pointed roof and a flag.
    s.push_back(Disc(kStone, {13, 12, 1}, {0, 1, 0}, 5.2, 12));
    s.push_back(Cone(kTowerRoof, {13, 23.6, 1}, 6.6, 10));
    s.push_back(Limb(kPole, {13, 33, 1}, {13, 38.5, 1}, 0.3, 0.3));
    s.push_back(Box(kFlag, {15.6, 37.2, 1}, {2.4, 1.3, 0.2}));
    // A stone wall between hall and tower, with battlements.
    s.push_back(Box(kStone, {4.5, 3.5, 1.5}, {3.5, 3.5, 1.4}));
    for (int k = 0; k < 3; ++k)
        s.push_back(Box(kStone, {2.2 + 2.3 * k, 7.6, 1.5}, {0.6, 0.6, 1.4}));
    m.paint = [](int material, Vec3 p, Vec3 n) {
        switch (material) {
        case kPlaster: {
            // Doors and windows on the front faces, timber at the corners and floor line.
            bool front = n.z < -0.7;
            if (front && p.x > -9 && p.x < -5 && p.y < 6.2)
                return std::fmod(p.x + 20, 1.3) < 0.25 ? Rgb(60, 36, 20) : Rgb(104, 64, 34);
            if (front && p.y > 7.4 && p.y < 9.8 &&
                ((p.x > -14 && p.x < -11.5) || (p.x > -2.5 && p.x < 0) || (p.x > -23 && p.x < -21)))
                return Rgb(48, 58, 84);
            if (std::fabs(p.y - 6.8) < 0.45 || std::fabs(std::fabs(p.x + 7) - 8.6) < 0.45)
                return Rgb(96, 60, 36);
            if (p.y < 1.6)
                return Rgb(130, 124, 116);
            return Rgb(222, 206, 172);
        }
        case kStone: {
            // Courses of stone blocks, every other course shifted.
            double row = std::floor(p.y / 1.6);
            double along = (std::fabs(n.x) > 0.7 ? p.z : p.x + p.z) + (static_cast<int>(row) % 2) * 1.4;
            bool joint = std::fmod(p.y + 100, 1.6) < 0.3 || std::fmod(along + 100, 2.8) < 0.3;
            if (n.z < -0.6 && p.x > 10.5 && p.x < 11.8 && p.y > 13 && p.y < 17)
                return Rgb(40, 36, 44); // a window slit
            return joint ? Rgb(112, 108, 104) : Rgb(168, 162, 150);
        }
        case kRoof: {
            bool seam = std::fmod(p.y + 100, 1.4) < 0.35;
            return seam ? Rgb(128, 44, 30) : Rgb(188, 74, 46);
        }
        case kTowerRoof: return std::fmod(p.y + 100, 1.5) < 0.35 ? Rgb(36, 56, 96) : Rgb(62, 90, 150);
        case kPole: return Rgb(90, 70, 50);
        case kFlag: return Rgb(236, 196, 48);
        }
        return Rgb(255, 0, 0);
    };
    return m;
}

// ---------------------------------------------------------------- the ruby

Model Ruby(double turn, double height)
{
    // A six-sided crystal with pointed ends, standing on its tip.
    Model m;
    Shape gem = NewShape(Kind::Convex, 1);
    Vec3 centre{0, height, 0};
    const double radius = 3.6, half = 3.2, point = 4.6;
    for (int k = 0; k < 6; ++k) {
        double a = turn + k * M_PI / 3;
        Vec3 out{std::cos(a), 0, std::sin(a)};
        gem.planes.push_back({out, centre + out * radius});
        gem.planes.push_back({Normalize(out + Vec3{0, radius / point, 0}), centre + Vec3{0, half + point, 0}});
        gem.planes.push_back({Normalize(out + Vec3{0, -radius / point, 0}), centre - Vec3{0, half + point, 0}});
    }
    m.shapes.push_back(gem);
    m.shiny = {1};
    m.paint = [](int, Vec3 p, Vec3 n) {
        // Deep red, lighter on the upper point, with a pale streak down each face.
        Colour base = Mix(Rgb(130, 10, 34), Rgb(228, 52, 78), std::clamp(0.55 + n.y * 0.6, 0.0, 1.0));
        double across = std::atan2(p.z, p.x) * 3 / M_PI;
        return std::fabs(across - std::round(across) - 0.25) < 0.08 ? Mix(base, Rgb(255, 170, 180), 0.5) : base;
    };
    return m;
}

// ---------------------------------------------------------------- the arrow

Model Arrow(double spin)
{
    // Flies along +z, centred on the origin.
    Model m;
    auto& s = m.shapes;
    s.push_back(Limb(1, {0, 0, -7.5}, {0, 0, 5.5}, 0.45, 0.45));
    s.push_back(Limb(2, {0, 0, 5.0}, {0, 0, 9.0}, 1.2, 0.05));
    for (int k = 0; k < 2; ++k) {
        double a = spin + k * M_PI / 2;
        Vec3 up{std::cos(a), std::sin(a), 0};
        s.push_back(OrientedBox(3, {0, 0, -6.3}, {0, 0, 1}, up, Vec3{1.6, 1.6, 0.15}));
    }
    m.shiny = {2};
    m.paint = [](int material, Vec3, Vec3) {
        switch (material) {
        case 1: return Rgb(150, 102, 54);
        case 2: return Rgb(170, 176, 190);
        default: return Rgb(206, 48, 40);
        }
    };
    return m;
}

// The arrow's outline on the ground straight below it, in magenta on white.
Image ArrowGroundShadow(const Model& model, const Camera& camera, int width, int height)
{
    Image shadow(width, height, kWhite);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    Vec3 origin, direction;
                    camera.Ray(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy, origin, direction);
                    Vec3 ground = camera.ToModel(origin + direction * (-origin.y / direction.y));
                    bool hit = false;
                    for (double h = -2; h <= 2 && !hit; h += 0.2)
                        hit = ModelDistance(model, {ground.x, h, ground.z}) < 0;
                    covered += hit;
                }
            }
            if (covered >= 2 && (x > 0 || y > 0))
                shadow.Set(x, y, kMagenta);
        }
    }
    return shadow;
}

// ---------------------------------------------------------------- the explosion

double Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double x, double y, int seed)
{
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

double Fbm(double x, double y, int seed)
{
    return 0.55 * Noise(x, y, seed) + 0.3 * Noise(2 * x, 2 * y, seed + 1) + 0.15 * Noise(4 * x, 4 * y, seed + 2);
}

Colour FireRamp(double heat)
{
    const Colour stops[] = {Rgb(60, 52, 52), Rgb(150, 40, 24), Rgb(236, 110, 24), Rgb(255, 200, 60), Rgb(255, 248, 210)};
    heat = std::clamp(heat, 0.0, 1.0) * 4;
    int i = std::min(static_cast<int>(heat), 3);
    return Mix(stops[i], stops[i + 1], heat - i);
}

Rgba Pixel(Colour c, double alpha)
{
    if (alpha < 0.03)
        return kClear;
    return Rgba{Byte(c.r * 255), Byte(c.g * 255), Byte(c.b * 255), alpha > 0.97 ? uint8_t{255} : Byte(alpha * 255)};
}

// Frame 0 a white-hot flare, frame 1 the fireball, frame 2 its smoke.
Image Burst(int frame, int size)
{
    Image image(size, size, kClear);
    const double cx = size / 2.0, cy = size / 2.0 + 1;
    const double radius[] = {9, 16, 19};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double a = 0, r = 0, heat = 0;
            Colour c;
            const int n = 3; // samples per side
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    double px = x + (sx + 0.5) / n - cx, py = y + (sy + 0.5) / n - cy;
                    r = std::hypot(px, py);
                    double angle = std::atan2(py, px);
                    double ragged = radius[frame] * (0.72 + 0.45 * Fbm(std::cos(angle) * 2.2 + 5, std::sin(angle) * 2.2 + 5, 7 + frame));
                    if (frame == 2) {
                        // Smoke: a broken ring that thins towards the middle.
                        double puff = Fbm(px * 0.22 + 3, py * 0.22 + 3, 19);
                        double body = std::clamp((ragged - r) / 3.0, 0.0, 1.0) * std::clamp((r - 5) / 6.0, 0.0, 1.0);
                        double cover = body * std::clamp((puff - 0.32) * 3.0, 0.0, 1.0);
                        a += cover * 0.8;
                        c = Mix(Rgb(64, 56, 56), Rgb(132, 120, 112), puff);
                        continue;
                    }
                    if (r > ragged)
                        continue;
                    heat = (1 - r / ragged) * (frame == 0 ? 1.35 : 1.0) + 0.25 * Fbm(px * 0.3, py * 0.3, 11) - 0.05;
                    Colour sample = FireRamp(heat);
                    c = {c.r + sample.r, c.g + sample.g, c.b + sample.b};
                    a += 1;
                }
            }
            if (frame != 2 && a > 0)
                c = Scale(c, 1.0 / a);
            image.Set(x, y, Pixel(c, a / (n * n)));
        }
    }
    // Sparks flung out along eight rays.
    if (frame < 2) {
        for (int k = 0; k < 8; ++k) {
            double angle = k * M_PI / 4 + 0.3 + frame * 0.2;
            double d = radius[frame] + 2 + 3 * Hash(k, frame, 3);
            int x = static_cast<int>(cx + std::cos(angle) * d), y = static_cast<int>(cy + std::sin(angle) * d);
            image.Set(x, y, Rgba{255, 226, 120, 255});
            image.Set(x + (std::cos(angle) > 0 ? -1 : 1), y, Rgba{240, 140, 40, 160});
        }
    }
    return image;
}

// The scorched ground under the burst: black on white, merged into the frame.
Image BurstShadow(int frame, int size)
{
    Image shadow(size, size, kWhite);
    const double rx[] = {9, 15, 17}, ry[] = {3.5, 5.5, 6};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = (x + 0.5 - size / 2.0) / rx[frame], dy = (y + 0.5 - (size - 8)) / ry[frame];
            if (dx * dx + dy * dy <= 1)
                shadow.Set(x, y, kBlack);
        }
    return shadow;
}

// The flash: a soft glow that fades over the three frames.
Image Flash(int frame, int size)
{
    Image image(size, size, kClear);
    const double radius[] = {23, 17, 10}, strength[] = {0.95, 0.7, 0.45};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0 - 1) / radius[frame];
            if (r >= 1)
                continue;
            double glow = std::pow(1 - r, 1.6) * strength[frame];
            image.Set(x, y, Pixel(Mix(Rgb(255, 190, 90), Rgb(255, 250, 225), 1 - r), glow));
        }
    return image;
}

// ---------------------------------------------------------------- output

bool Write(const Image& image, const std::string& path)
{
    if (!image.Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string Name(const char* format, int a, int b = 0)
{
    char buffer[260];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Stored facing f (0 up, then clockwise) turns the model by f times 45 degrees.
double FacingTurn(int facing) { return facing * M_PI / 4; }

} // namespace

int main(int argc, char** argv)
{
    const auto wanted = [&](const char* number) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], number) == 0)
                return true;
        return false;
    };
    bool ok = true;

    // Good 1: a ruby crystal turning a twenty-fourth of a turn per frame (its
    // six faces make four frames a seamless loop), hovering over its shadow.
    if (wanted("1")) {
        for (int i = 0; i < 4; ++i) {
            Model ruby = Ruby(i * M_PI / 12, 10.5 + (i == 1 || i == 2 ? 0.6 : 0));
            Camera camera{16, 28, 1.15, 0};
            ok &= Write(RenderModel(ruby, camera, 32, 32), Name("./1/gg01a.%d.tif", i));
            ok &= Write(RenderCastShadow(ruby, camera, 32, 32, kBlack), Name("./1/gg01s.%d.tif", i));
        }
    }

    // Effect 2: flare, fireball and smoke with the scorch below, and the flash.
    if (wanted("2")) {
        for (int i = 0; i < 3; ++i) {
            ok &= Write(Burst(i, 48), Name("./2/gx02ea.%d.tif", i));
            ok &= Write(BurstShadow(i, 48), Name("./2/gx02es.%d.tif", i));
            ok &= Write(Flash(i, 48), Name("./2/gx02fa.%d.tif", i));
        }
    }

    // Unit 3: the spearman. Faced actions in the five stored facings; idle and
    // victory are one set for every facing, turned down-right like the facing
    // number 4 in their names, and mirrored by the game for the left side.
    if (wanted("3")) {
        struct FacedAction {
            const char* letter;
            Pose (*pose)(int);
        };
        const FacedAction faced[] = {{"m", MovePose}, {"a", AttackPose}, {"w", WorkPose}};
        for (const FacedAction& action : faced) {
            for (int facing = 0; facing < 5; ++facing) {
                for (int i = 0; i < 2; ++i) {
                    Model man = Spearman(action.pose(i));
                    Camera camera{24, 40, 1.2, FacingTurn(facing)};
                    std::string prefix = std::string("./3/gu03") + action.letter;
                    ok &= Write(RenderModel(man, camera, 48, 48),
                                Name((prefix + "a%d.%d.tif").c_str(), facing + 1, i));
                    ok &= Write(RenderCastShadow(man, camera, 48, 48, kBlack),
                                Name((prefix + "s%d.%d.tif").c_str(), facing + 1, i));
                }
            }
        }
        for (int i = 0; i < 2; ++i) {
            Camera camera{24, 40, 1.2, FacingTurn(3)};
            Model idle = Spearman(IdlePose(i));
            ok &= Write(RenderModel(idle, camera, 48, 48), Name("./3/gu03ia4.%d.tif", i));
            ok &= Write(RenderCastShadow(idle, camera, 48, 48, kBlack), Name("./3/gu03is4.%d.tif", i));
            Model cheer = Spearman(VictoryPose(i));
            ok &= Write(RenderModel(cheer, camera, 48, 48), Name("./3/gu03va4.%d.tif", i));
            ok &= Write(RenderCastShadow(cheer, camera, 48, 48, kBlack), Name("./3/gu03vs4.%d.tif", i));
        }
    }

    // City 4: hall, house, tower and wall, seen from the usual angle.
    if (wanted("4")) {
        Model town = Town();
        Camera camera{34, 42, 1.0, 0};
        ok &= Write(RenderModel(town, camera, 64, 48), "./4/gc004a.0.tif");
        ok &= Write(RenderCastShadow(town, camera, 64, 48, kBlack), "./4/gc004s.0.tif");
    }

    // Projectile 5: an arrow in the five stored facings, its fletching turning
    // between the two frames; the shadow is a frame of its own.
    if (wanted("5")) {
        for (int facing = 0; facing < 5; ++facing) {
            for (int i = 0; i < 2; ++i) {
                Model arrow = Arrow(M_PI / 4 + i * M_PI / 4);
                Camera camera{12, 12, 1.05, FacingTurn(facing)};
                // Channels stay below white, which this sprite's encoder treats as clear.
                ok &= Write(RenderModel(arrow, camera, 24, 24, 240), Name("./5/gp05ma%d.%d.tif", facing + 1, i));
                ok &= Write(ArrowGroundShadow(arrow, camera, 24, 24), Name("./5/gp05ms%d.%d.tif", facing + 1, i));
            }
        }
    }
    return ok ? 0 : 1;
}
