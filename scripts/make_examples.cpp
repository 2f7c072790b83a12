// Draws the frame and shadow images of the bundled example sprites.
// Build with the `make_examples` target and run it from the examples folder.
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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

// An ellipse with a one-pixel soft rim, so every frame has alpha edges.
void FillEllipse(Image& image, double cx, double cy, double rx, double ry, Rgba colour, bool softRim)
{
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            double dx = (x + 0.5 - cx) / rx;
            double dy = (y + 0.5 - cy) / ry;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0) {
                image.Set(x, y, colour);
            } else if (softRim && d <= 1.0 + 1.5 / std::min(rx, ry)) {
                Rgba rim = colour;
                rim.a = 128;
                image.Set(x, y, rim);
            }
        }
    }
}

// Facing 0 points up, then clockwise in steps of 45 degrees.
void FacingMarker(Image& image, double cx, double cy, double radius, int facing, Rgba colour)
{
    double angle = facing * M_PI / 4.0;
    double mx = cx + std::sin(angle) * radius;
    double my = cy - std::cos(angle) * radius;
    FillEllipse(image, mx, my, 3, 3, colour, false);
}

Rgba Tint(int seed)
{
    return Rgba{static_cast<uint8_t>(60 + (seed * 47) % 180), static_cast<uint8_t>(80 + (seed * 29) % 150),
                static_cast<uint8_t>(40 + (seed * 71) % 200), 255};
}

// Body of a sprite frame: a tinted ellipse that pulses with the frame number.
Image BodyFrame(int width, int height, int facing, int frame, int seed)
{
    Image image(width, height, kClear);
    double pulse = 1.0 + 0.08 * (frame % 3);
    FillEllipse(image, width / 2.0, height / 2.0, width * 0.3 * pulse, height * 0.3, Tint(seed + facing * 5 + frame), true);
    FacingMarker(image, width / 2.0, height / 2.0, std::min(width, height) * 0.28, facing,
                 Rgba{250, 240, 60, 255});
    return image;
}

// A merged shadow: black on white, below and to the right of the body.
Image MergedShadow(int width, int height)
{
    Image shadow(width, height, kWhite);
    FillEllipse(shadow, width * 0.6, height * 0.72, width * 0.34, height * 0.14, kBlack, false);
    return shadow;
}

// A separate shadow frame: magenta on white.
Image SeparateShadow(int width, int height)
{
    Image shadow(width, height, kWhite);
    FillEllipse(shadow, width * 0.5, height * 0.7, width * 0.3, height * 0.15, kMagenta, false);
    return shadow;
}

bool Write(const Image& image, const std::string& path)
{
    if (!image.Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string Name(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[260];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

} // namespace

int main()
{
    bool ok = true;
    // Good 1: four idle frames with shadows.
    for (int i = 0; i < 4; ++i) {
        ok &= Write(BodyFrame(32, 32, 0, i, 1), Name("./1/gg01a.%d.tif", i));
        ok &= Write(MergedShadow(32, 32), Name("./1/gg01s.%d.tif", i));
    }
    // Effect 2: three effect frames with shadows, three flash frames.
    for (int i = 0; i < 3; ++i) {
        ok &= Write(BodyFrame(48, 48, i, i, 2), Name("./2/gx02ea.%d.tif", i));
        ok &= Write(MergedShadow(48, 48), Name("./2/gx02es.%d.tif", i));
        Image flash(48, 48, kClear);
        FillEllipse(flash, 24, 24, 8 + 6 * i, 8 + 6 * i, Rgba{255, 220, 120, 200}, true);
        ok &= Write(flash, Name("./2/gx02fa.%d.tif", i));
    }
    // Unit 3: every action, two frames each, with shadows.
    const char* faced[] = {"m", "a", "w"};
    for (int action = 0; action < 3; ++action) {
        for (int facing = 1; facing <= 5; ++facing) {
            for (int i = 0; i < 2; ++i) {
                std::string prefix = std::string("./3/gu03") + faced[action];
                ok &= Write(BodyFrame(48, 48, facing - 1, i, 10 * action + 3),
                            Name((prefix + "a%d.%d.tif").c_str(), facing, i));
                ok &= Write(MergedShadow(48, 48), Name((prefix + "s%d.%d.tif").c_str(), facing, i));
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        ok &= Write(BodyFrame(48, 48, 4, i, 40), Name("./3/gu03ia4.%d.tif", i));
        ok &= Write(MergedShadow(48, 48), Name("./3/gu03is4.%d.tif", i));
        ok &= Write(BodyFrame(48, 48, 4, i + 1, 50), Name("./3/gu03va4.%d.tif", i));
        ok &= Write(MergedShadow(48, 48), Name("./3/gu03vs4.%d.tif", i));
    }
    // City 4: one idle frame with a shadow.
    ok &= Write(BodyFrame(64, 48, 4, 0, 60), "./4/gc004a.0.tif");
    ok &= Write(MergedShadow(64, 48), "./4/gc004s.0.tif");
    // Projectile 5: two frames per facing with separate shadow frames.
    for (int facing = 1; facing <= 5; ++facing) {
        for (int i = 0; i < 2; ++i) {
            ok &= Write(BodyFrame(16, 16, facing - 1, i, 70), Name("./5/gp05ma%d.%d.tif", facing, i));
            ok &= Write(SeparateShadow(16, 16), Name("./5/gp05ms%d.%d.tif", facing, i));
        }
    }
    return ok ? 0 : 1;
}
