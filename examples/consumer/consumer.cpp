// Draws frame 0 of every action of a .spr file, all eight directions of faced
// sprites, into a 16-bit surface and writes the surface as a binary PPM.
//
//     consumer <file.spr> <picture.ppm>
#include <framesmith/image/PixelFormat.h>
#include <framesmith/render/Surface.h>
#include <framesmith/sprfile/AnySpriteFile.h>
#include <framesmith/sprite/Sprite.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

bool WritePpm(const char* path, const std::vector<uint16_t>& pixels, int width, int height)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (uint16_t c : pixels) { // 5:6:5, each part widened to 8 bits
        const unsigned char rgb[3] = {static_cast<unsigned char>((c >> 11) << 3 | c >> 13),
                                      static_cast<unsigned char>((c >> 5 & 63) << 2 | (c >> 9 & 3)),
                                      static_cast<unsigned char>((c & 31) << 3 | (c >> 2 & 7))};
        std::fwrite(rgb, 1, sizeof rgb, out);
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: consumer <file.spr> <picture.ppm>\n");
        return 2;
    }
    // The library's process-wide settings: 5:6:5 colours and their blend tables.
    pixelFormat565 = 1;
    InitPixelTables();

    Result<std::unique_ptr<AnySpriteFile>> loaded = AnySpriteFile::Load(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.Reason().c_str());
        return 1;
    }
    const std::unique_ptr<AnySpriteFile> file = std::move(loaded).Value();
    // One sprite per action, null for an action the file does not have.
    std::vector<Sprite*> sprites;
    for (const GroupAction& action : file->Actions())
        sprites.push_back(action.sprite);

    // One row per action, one cell per direction, big enough for any hot point.
    int cell = 1;
    for (const Sprite* sprite : sprites)
        if (sprite != nullptr)
            cell = std::max(cell, 2 * std::max<int>(sprite->GetWidth(), sprite->GetHeight()));
    const int width = 8 * cell;
    const int height = static_cast<int>(sprites.size()) * cell;
    std::vector<uint16_t> pixels(static_cast<std::size_t>(width) * height, 0);
    SurfaceRecord surface{0, pixels.data(), width, height, 2 * width};
    currentSurface = &surface;

    for (std::size_t row = 0; row < sprites.size(); ++row) {
        Sprite* sprite = sprites[row];
        if (sprite == nullptr)
            continue;
        sprite->SetCurrentFrame(0);
        const int directions = sprite->GetSpriteType() == 0 ? 1 : 8;
        for (int direction = 0; direction < directions; ++direction)
            sprite->Draw(direction * cell + cell / 2, static_cast<int>(row) * cell + cell / 2, direction, 1.0, 0, 0, 0);
    }
    currentSurface = nullptr;
    return WritePpm(argv[2], pixels, width, height) ? 0 : 1;
}
