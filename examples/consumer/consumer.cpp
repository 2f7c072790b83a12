// Draws frame 0 of every action of a .spr file, all eight directions of faced
// sprites, into a 16-bit surface and writes the surface as a binary PPM.
//
//     consumer <file.spr> <picture.ppm>
#include <framesmith/group/EffectSpriteGroup.h>
#include <framesmith/group/GoodSpriteGroup.h>
#include <framesmith/group/ProjectileSpriteGroup.h>
#include <framesmith/group/UnitSpriteGroup.h>
#include <framesmith/image/PixelFormat.h>
#include <framesmith/render/Surface.h>
#include <framesmith/sprfile/SpriteFile.h>
#include <framesmith/sprite/FacedSpriteWshadow.h>
#include <framesmith/sprite/Sprite.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Loads the group the file holds and lists its sprites, one per action (null
// for an action the file does not have). The group owns them.
template <typename Group>
std::unique_ptr<SpriteGroup> LoadGroupOf(const char* path, int32_t groupType, int actions,
                                         std::vector<Sprite*>& sprites)
{
    auto group = std::make_unique<Group>(groupType);
    if (!group->LoadFull(path))
        return nullptr;
    for (int action = 0; action < actions; ++action)
        sprites.push_back(group->GetSprite(action));
    return group;
}

std::unique_ptr<SpriteGroup> LoadAnyGroup(const char* path, std::vector<Sprite*>& sprites)
{
    SpriteFile file(path);
    uint32_t fileKind = 0;
    const int opened = file.OpenForRead(&fileKind);
    file.CloseRead();
    if (opened != SPRITEFILE_OK)
        return nullptr;
    switch (fileKind) {
    case FILE_KIND_UNIT:
        return LoadGroupOf<UnitSpriteGroup>(path, 1, UnitSpriteGroup::kActionCount, sprites);
    case FILE_KIND_PROJECTILE:
        return LoadGroupOf<ProjectileSpriteGroup>(path, 2, ProjectileSpriteGroup::kActionCount, sprites);
    case FILE_KIND_EFFECT:
        return LoadGroupOf<EffectSpriteGroup>(path, 3, EffectSpriteGroup::kSpriteCount, sprites);
    case FILE_KIND_GOOD:
        return LoadGroupOf<GoodSpriteGroup>(path, 5, GoodSpriteGroup::kActionCount, sprites);
    default:
        std::fprintf(stderr, "%s holds no sprite group (file kind %u)\n", path, fileKind);
        return nullptr;
    }
}

bool WritePpm(const char* path, const std::vector<uint16_t>& pixels, int width, int height)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (uint16_t c : pixels) {  // 5:6:5, each part widened to 8 bits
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

    std::vector<Sprite*> sprites;
    std::unique_ptr<SpriteGroup> group = LoadAnyGroup(argv[1], sprites);
    if (group == nullptr)
        return 1;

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
            sprite->Draw(direction * cell + cell / 2, static_cast<int>(row) * cell + cell / 2, direction, 1.0, 0, 0,
                         0);
    }
    currentSurface = nullptr;
    return WritePpm(argv[2], pixels, width, height) ? 0 : 1;
}
