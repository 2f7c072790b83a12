#include "sprtool/batch/SpriteCheck.h"

#include <fcntl.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <tuple>

#include "common/ConversionError.h"
#include "group/Anim.h"
#include "group/GroupKinds.h"
#include "group/SpriteGroup.h"
#include "image/FrameEncoder.h"
#include "image/FrameFileLoader.h"
#include "image/PixelFormat.h"
#include "script/KeywordTable.h"
#include "script/ScriptErrorRecord.h"
#include "script/Token.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/HalfFrameFiles.h"
#include "sprite/SpriteImportObserver.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/batch/ConversionOutcome.h"
#include "sprtool/batch/ScriptResume.h"

namespace fs = std::filesystem;
using Severity = CheckDiagnostic::Severity;

std::string ShownPath(const fs::path& dir, const std::string& relative)
{
    const std::string name = relative.compare(0, 2, "./") == 0 ? relative.substr(2) : relative;
    return dir == fs::path(".") ? name : (dir / name).string();
}

namespace {

constexpr uint32_t kColorBits = 0x00FFFFFF;

// A spot in a script: the file being read (the script or an import) and where.
struct ScriptSpot {
    std::string file;
    int line = 0;
    int column = 0;
};

// What one sprite's import would read, copied while the import observer runs.
struct ObservedSprite {
    int scriptWidth = 0; // -1 for a frame attributed by its name alone: no block gives its size
    int scriptHeight = 0;
    std::vector<POINT> hotPoints;
    std::vector<std::vector<std::string>> images;  // [facing][frame]
    std::vector<std::vector<std::string>> shadows; // empty when the sprite takes no shadows
    bool whiteTransparent = false;
    bool missingImageStops = false;
};

class Observer : public SpriteImportObserver {
public:
    int ObserveImport(const ObservedSpriteImport& import) override
    {
        ObservedSprite seen;
        seen.scriptWidth = import.sprite->width;
        seen.scriptHeight = import.sprite->height;
        seen.whiteTransparent = import.whiteTransparent;
        seen.missingImageStops = import.missingImageStops;
        const int count = import.sprite->numFrames;
        for (int facing = 0; facing < import.facings; ++facing) {
            seen.hotPoints.push_back(import.hotPoints[facing]);
            std::vector<std::string> images;
            std::vector<std::string> shadows;
            for (int i = 0; i < count; ++i) {
                images.emplace_back(import.imageNames[facing][i]);
                if (import.shadowNames != nullptr)
                    shadows.emplace_back(import.shadowNames[facing][i]);
            }
            seen.images.push_back(std::move(images));
            if (import.shadowNames != nullptr)
                seen.shadows.push_back(std::move(shadows));
        }
        sprites.push_back(std::move(seen));
        return 1;
    }

    std::vector<ObservedSprite> sprites;
};

// The file name in a "<file> line <n>:" prefix.
std::string FileOfPrefix(const std::string& prefix)
{
    const std::size_t at = prefix.rfind(" line ");
    return at == std::string::npos ? prefix : prefix.substr(0, at);
}

// Where each `keyword` stands, in reading order (imports followed), so that
// the n-th sprite block or ANIM block the import read can be pointed at.
std::vector<ScriptSpot> KeywordSpots(const std::string& scriptName, int32_t keyword)
{
    std::vector<ScriptSpot> spots;
    try {
        Token token(scriptName.c_str());
        for (int32_t type = token.Type(); type != kw::TOKEN_EOF; type = token.Next()) {
            if (type == keyword)
                spots.push_back({FileOfPrefix(token.ErrorPrefix()), token.TokenLine(), token.TokenColumn()});
        }
    } catch (const ConversionError&) {
        // The import meets the same and reports it.
    }
    return spots;
}

struct SpriteAnims {
    const Sprite* sprite;
    const Anim* anim;
};

// Runs the group import of framesmith for the script (in `folder`, else the
// current one) with the observer in place. Returns the import's result; the sprites and their animations are
// handed to `found` while the group lives.
int ImportGroup(const SpriteScript& script, const std::string& folder, std::string* stopped,
                const std::function<void(const std::vector<SpriteAnims>&)>& found)
{
    const uint16_t id = static_cast<uint16_t>(script.id);
    const char* in = folder.empty() ? nullptr : folder.c_str();
    try {
        const GroupKind& kind = *FindGroupKind(script.kind);
        std::unique_ptr<SpriteGroup> group = kind.make();
        const int result = kind.import(*group, id, in);
        std::vector<SpriteAnims> pairs;
        for (const ActionEntry& action : kind.actions(*group))
            pairs.push_back({action.sprite, action.anim});
        found(pairs);
        return result;
    } catch (const ConversionError& error) {
        *stopped = error.what();
        return 0;
    }
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Worded as framesmith words a pixel.
std::string PixelText(uint32_t pixel)
{
    return "colour (" + std::to_string(pixel & 0xFF) + ", " + std::to_string(pixel >> 8 & 0xFF) + ", " +
           std::to_string(pixel >> 16 & 0xFF) + ") with alpha " + std::to_string(pixel >> 24);
}

uint16_t Color565(uint32_t pixel)
{
    uint16_t color = 0;
    uint8_t alpha = 0;
    ConvertPixel(pixel, color, alpha);
    return color;
}

// Whether a PNG keeps alpha or a transparent colour; one without loads as opaque pixels.
bool PngHasAlpha(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return true; // the loader read it; nothing more to tell
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&image);
    return alpha;
}

// A reason as check shows it on the file it names: the loader names the PNG
// read in a TIFF's place ("./7/a.png: damaged PNG data: ..."), check shows it
// as the file itself.
std::string WithoutOwnName(const std::string& text, const std::string& path)
{
    const std::size_t at = text.find(path + ": ");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + text.substr(at + path.size() + 2);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

int IgnoreTiffMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Whether the file keeps an alpha channel; one without it loads as opaque pixels.
bool HasAlphaChannel(const std::string& path)
{
    if (EndsWith(path, ".png"))
        return PngHasAlpha(path);
    // Quiet, and with handlers of this file alone: the process's stay as they are.
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                   TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options.get());
    if (tiff == nullptr)
        return true; // the loader read it; nothing more to tell
    uint16_t samples = 1, photometric = PHOTOMETRIC_RGB, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(tiff);
    const uint16_t colourSamples = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    return extraCount > 0 || samples > colourSamples;
}

// The pixels of a PNG as its file holds them, colour kept under alpha 0;
// empty when libpng cannot read it (the loader has said why).
std::vector<uint32_t> RawPngPixels(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

// How many pixels of a frame that shows none hold a colour under alpha 0,
// when they are many (an eighth of the frame) and not all of one colour, the
// mark of an alpha channel lost on export; else 0. A blank canvas of one
// colour is an empty frame as a paint program saves it.
std::size_t ColoursUnderLostAlpha(const uint32_t* pixels, std::size_t count, bool whiteTransparent)
{
    std::size_t coloured = 0;
    std::optional<uint32_t> firstColour;
    bool severalColours = false;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t colour = pixels[i] & kColorBits;
        const bool white = whiteTransparent && Color565(pixels[i]) == 0xFFFF;
        if (white)
            continue;
        if (pixels[i] >> 24 != 0)
            return 0;
        if (colour == 0)
            continue;
        ++coloured;
        if (!firstColour)
            firstColour = colour;
        severalColours |= colour != *firstColour;
    }
    return severalColours && coloured * 8 >= count ? coloured : 0;
}

// PNG's own meaning of alpha: a pixel of alpha 0 is clear whatever colour it
// holds, as paint programs leave one there.
void ClearTransparentPngPixels(const std::string& path, uint32_t* pixels, std::size_t count)
{
    if (pixels == nullptr || !EndsWith(path, ".png"))
        return;
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i] >> 24 == 0)
            pixels[i] = 0;
    }
}

// A frame file name of the kind's import for the sprite `base` ("gu07"):
// the part before the image or shadow letter, the letter, and the part after
// it up to the frame number ("gu07m", "a", "1.0"), with an optional ".half".
std::regex FrameNamePattern(char kind, const std::string& base)
{
    std::string before;
    std::string after = "\\.[0-9]+";
    switch (kind) {
    case 'u':
        before = "[maivw]";
        after = "[1-5]" + after;
        break;
    case 'p':
        before = "m";
        after = "[1-5]" + after;
        break;
    case 'x':
        before = "(?:e(?=[as])|f(?=a))"; // the flash takes no shadows
        break;
    default:
        break;
    }
    return std::regex("(" + base + before + ")([as])(" + after + ")(?:\\.half)?\\.(?:tif|png)");
}

class SpriteChecker {
public:
    SpriteChecker(const fs::path& dir, const SpriteScript& script, std::vector<CheckDiagnostic>& out,
                  std::set<std::string>* used)
        : dir_(dir), script_(script), out_(out), used_(used)
    {
    }

    void Add(const std::string& file, const ScriptSpot* spot, Severity severity, const char* code,
             const std::string& message)
    {
        CheckDiagnostic diagnostic;
        diagnostic.file = ShownPath(dir_, spot != nullptr ? spot->file : file);
        if (spot != nullptr) {
            diagnostic.line = spot->line;
            diagnostic.column = spot->column;
        }
        diagnostic.severity = severity;
        diagnostic.code = code;
        diagnostic.message = message;
        out_.push_back(std::move(diagnostic));
    }

    // A finding about a frame file, at the script block that names the frame
    // when there is one (the file then leads the message), else on the file.
    // A `predicate` reads on from the file's name ("is 8 x 6 pixels"), other
    // text follows it after a colon.
    void AddFrame(const std::string& frameFile, Severity severity, const char* code, const std::string& text,
                  bool predicate = true)
    {
        if (block_ == nullptr) {
            Add(frameFile, nullptr, severity, code, text);
            return;
        }
        Add(script_.scriptName, block_, severity, code, ShownPath(dir_, frameFile) + (predicate ? " " : ": ") + text);
    }

    // After the script could not be read to its end: the frames of its
    // folder that the kind's naming rules give to the sprite and that no block
    // read are checked by themselves (their size and hot points unknown), and
    // every such file counts as the sprite's.
    void CheckFramesByName()
    {
        const std::regex pattern = FrameNamePattern(script_.kind, script_.baseName);
        std::error_code error;
        std::set<std::pair<std::string, std::string>> images; // before the letter, after it
        std::vector<std::string> named;
        for (const fs::directory_entry& entry : fs::directory_iterator(script_.framesFolder, error)) {
            const std::string name = entry.path().filename().string();
            std::smatch match;
            if (!std::regex_match(name, match, pattern))
                continue;
            named.push_back(script_.framesFolder + "/" + name);
            const std::string stem = "./" + script_.framesFolder + "/" + match[1].str();
            if (match[2] == "a")
                images.emplace(stem, match[3].str());
        }
        for (const auto& [stem, frame] : images) {
            const std::string imageName = stem + "a" + frame + ".tif";
            const std::string read = imageName.substr(2);
            if (used_->count(read) != 0 || used_->count(PngFrameFileName(read.c_str())) != 0)
                continue;
            ObservedSprite sprite;
            sprite.scriptWidth = sprite.scriptHeight = -1;
            sprite.whiteTransparent = script_.kind == 'p';
            sprite.images = {{imageName}};
            if (!EndsWith(stem, "f"))
                sprite.shadows = {{stem + "s" + frame + ".tif"}};
            CheckSprite(sprite, nullptr);
        }
        for (const std::string& path : named)
            Read(path);
    }

    void CheckSprite(const ObservedSprite& sprite, const ScriptSpot* block)
    {
        block_ = block;
        std::optional<std::pair<int, int>> size;
        for (std::size_t facing = 0; facing < sprite.images.size(); ++facing) {
            for (std::size_t i = 0; i < sprite.images[facing].size(); ++i) {
                const std::string& shadow = sprite.shadows.empty() ? std::string() : sprite.shadows[facing][i];
                CheckFrame(sprite, sprite.images[facing][i], shadow, block, size);
            }
        }
        const int width = size ? size->first : sprite.scriptWidth;
        const int height = size ? size->second : sprite.scriptHeight;
        for (std::size_t facing = 0; facing < sprite.hotPoints.size(); ++facing) {
            const POINT point = sprite.hotPoints[facing];
            if (point.x >= 0 && point.y >= 0 && point.x < width && point.y < height)
                continue;
            std::string which = sprite.hotPoints.size() > 1 ? "hot point of facing " + std::to_string(facing + 1)
                                                            : std::string("hot point");
            Add(script_.scriptName, block, Severity::Warning, "hot-point-outside",
                which + " (" + std::to_string(point.x) + ", " + std::to_string(point.y) +
                    ") lies outside the frame of " + SizeText(width, height));
        }
    }

private:
    // A file framesmith reads, as it names it relative to the script's folder.
    void Read(const std::string& path)
    {
        if (used_ != nullptr && !path.empty())
            used_->insert(path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
    }

    // What framesmith does not reach past a frame it refuses or cannot read:
    // still the sprite's files, read once that frame is fixed, so not unused.
    void Claim(const std::string& name)
    {
        if (name.empty())
            return;
        Read(FrameFileRead(LoadFrameFile(name.c_str())));
        HalfFrameFile half = ReadHalfFrameFile(name.c_str(), 0, 0);
        std::free(half.pixels);
        Read(half.path);
    }

    // The hand-drawn half beside `name` (read from `fullPath`), when there is
    // one framesmith takes.
    OwnedPixels CheckHalfFile(const std::string& name, const std::string& fullPath, int width, int height,
                              std::string& halfPath)
    {
        HalfFrameFile half =
            ReadHalfFrameFile(name.c_str(), static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        Read(half.path);
        halfPath = half.path;
        if (half.result == HalfFrameLoadResult::Refused)
            AddFrame(half.path, Severity::Error, "half-frame-refused",
                     WithoutOwnName(half.problem, half.path) + " (framesmith refuses the sprite)");
        if (half.result == HalfFrameLoadResult::Loaded && IsOlder(half.path, fullPath))
            AddFrame(half.path, Severity::Warning, "half-frame-stale",
                     "is older than " + ShownPath(dir_, fullPath) + ": the half-size frame may show old art (delete " +
                         ShownPath(dir_, half.path) + " to have it computed, or redraw it)");
        return OwnedPixels(half.pixels);
    }

    // Whether `path` was last written before `than`, as a half drawn before its
    // frame was edited is.
    static bool IsOlder(const std::string& path, const std::string& than)
    {
        std::error_code error, otherError;
        const fs::file_time_type time = fs::last_write_time(path, error);
        const fs::file_time_type otherTime = fs::last_write_time(than, otherError);
        return !error && !otherError && time < otherTime;
    }

    void CheckFrame(const ObservedSprite& sprite, const std::string& imageName, const std::string& shadowName,
                    const ScriptSpot* block, std::optional<std::pair<int, int>>& size)
    {
        const std::string shown = ShownPath(dir_, imageName);
        FrameFileLoad imageLoad = LoadFrameFile(imageName.c_str());
        Read(FrameFileRead(imageLoad));
        if (!imageLoad || !imageLoad.Value()) {
            Claim(imageName);
            Claim(shadowName);
        }
        if (!imageLoad) {
            const std::string& path = imageLoad.Failure().path;
            AddFrame(path, Severity::Error, "frame-unreadable",
                     "cannot be read: " + WithoutOwnName(imageLoad.Reason(), path));
            return;
        }
        if (!imageLoad.Value()) {
            Add(script_.scriptName, block, Severity::Error, "frame-missing",
                "frame file " + shown + " is missing" +
                    (sprite.missingImageStops ? " (framesmith stops there)" : " (its frame stays empty)"));
            return;
        }
        FrameFile& image = *imageLoad.Value();
        const OwnedPixels pixels = std::move(image.pixels);
        const int width = image.width;
        const int height = image.height;
        if (!size) {
            size = std::make_pair(width, height);
            if (sprite.scriptWidth >= 0 && (width != sprite.scriptWidth || height != sprite.scriptHeight))
                AddFrame(image.path, Severity::Error, "frame-size",
                         "is " + SizeText(width, height) + " pixels, the script says " +
                             SizeText(sprite.scriptWidth, sprite.scriptHeight));
        } else if (width != size->first || height != size->second) {
            AddFrame(image.path, Severity::Error, "frame-size",
                     "is " + SizeText(width, height) + " pixels, the sprite's first frame " +
                         SizeText(size->first, size->second) + " (framesmith refuses the sprite)");
            Claim(imageName);
            Claim(shadowName);
            return;
        }
        if (!sprite.whiteTransparent && !HasAlphaChannel(image.path))
            AddFrame(image.path, Severity::Warning, "frame-no-alpha", "has no alpha channel: it becomes an opaque box");
        const std::size_t count = static_cast<std::size_t>(width) * height;
        CheckLostAlpha(sprite, image.path, pixels.get(), count);
        ClearTransparentPngPixels(image.path, pixels.get(), count);
        FrameFiles files;
        files.image = image.path;
        OwnedPixels halfImage = CheckHalfFile(imageName, image.path, width, height, files.halfImage);
        ClearTransparentPngPixels(files.halfImage, halfImage.get(), static_cast<std::size_t>(width / 2) * (height / 2));

        OwnedPixels shadowPixels;
        OwnedPixels halfShadow;
        if (!shadowName.empty()) {
            FrameFileLoad shadowLoad = LoadFrameFile(shadowName.c_str());
            Read(FrameFileRead(shadowLoad));
            files.shadow = FrameFileRead(shadowLoad);
            if (!shadowLoad) {
                const std::string& path = shadowLoad.Failure().path;
                AddFrame(path, Severity::Warning, "shadow-unreadable",
                         "cannot be read: " + WithoutOwnName(shadowLoad.Reason(), path) +
                             " (the frame goes on without its shadow)");
                Claim(shadowName);
            } else if (shadowLoad.Value() &&
                       (shadowLoad.Value()->width != width || shadowLoad.Value()->height != height)) {
                const FrameFile& shadow = *shadowLoad.Value();
                AddFrame(
                    shadow.path, Severity::Error, "shadow-size",
                    "is " + SizeText(shadow.width, shadow.height) + " pixels, its frame " + SizeText(width, height));
                Claim(shadowName);
            } else if (shadowLoad.Value()) {
                shadowPixels = std::move(shadowLoad.Value()->pixels);
                // A half shadow is only read beside a shadow file that is there.
                halfShadow = CheckHalfFile(shadowName, shadowLoad.Value()->path, width, height, files.halfShadow);
            }
        }
        CheckPixels(sprite, files, pixels.get(), shadowPixels.get(), halfImage.get(), halfShadow.get(), width, height);
    }

    void CheckLostAlpha(const ObservedSprite& sprite, const std::string& path, const uint32_t* pixels,
                        std::size_t count)
    {
        std::size_t coloured = ColoursUnderLostAlpha(pixels, count, sprite.whiteTransparent);
        // PNG pixels of alpha 0 may reach here cleared; the file still has their colours.
        const bool noneOpaque = std::all_of(pixels, pixels + count, [](uint32_t pixel) {
            return pixel >> 24 == 0;
        });
        if (coloured == 0 && noneOpaque && EndsWith(path, ".png")) {
            const std::vector<uint32_t> raw = RawPngPixels(path);
            if (raw.size() == count)
                coloured = ColoursUnderLostAlpha(raw.data(), count, sprite.whiteTransparent);
        }
        if (coloured != 0)
            AddFrame(path, Severity::Warning, "frame-alpha-lost",
                     "shows no pixel, yet " + std::to_string(coloured) + " of its " + std::to_string(count) +
                         " pixels hold a colour under alpha 0: its alpha channel was likely lost on export "
                         "(save it again with its alpha)");
    }

    // The files one frame was read from, as the diagnostics name them.
    struct FrameFiles {
        std::string image, shadow, halfImage, halfShadow;
    };

    // The pixel as the encoder reads it, merged with its shadow pixel.
    static uint32_t Merged(uint32_t pixel, const uint32_t* shadow, std::size_t at, uint32_t background)
    {
        if (shadow == nullptr || pixel >> 24 == 255)
            return pixel;
        const uint32_t s = shadow[at] & kColorBits;
        if (background == kColorBits)
            return s != kColorBits ? 0x00FF00FFu : pixel;
        return s != 0 ? s : pixel;
    }

    void CheckPixels(const ObservedSprite& sprite, const FrameFiles& files, const uint32_t* pixels,
                     const uint32_t* shadow, const uint32_t* halfImage, const uint32_t* halfShadow, int width,
                     int height)
    {
        const std::string& imageName = files.image;
        const std::string& shadowName = files.shadow;
        if (width == 0 || height == 0)
            return;
        const uint16_t key = shadowKey();
        const uint16_t white = 0xFFFF;
        uint32_t background = kColorBits;
        // The projectile's shadow images are frames of their own, not merged.
        const uint32_t* mergedShadow = sprite.whiteTransparent ? nullptr : shadow;
        if (mergedShadow != nullptr) {
            background = mergedShadow[0] & kColorBits;
            if (background != kColorBits && background != 0) {
                AddFrame(shadowName, Severity::Error, "shadow-invalid",
                         "its first pixel " + PixelText(mergedShadow[0]) +
                             " is neither white nor black, so it gives no shadow background",
                         false);
                mergedShadow = nullptr;
            }
        }

        // A TIFF keeps colour under alpha 0 only where its alpha was lost:
        // framesmith refuses it. A PNG's such pixels are clear.
        const bool tiff = !EndsWith(imageName, ".png");
        std::optional<std::pair<int, int>> keyPixel;
        std::optional<std::pair<int, int>> alphaless;
        uint32_t alphalessPixel = 0;
        bool edges[4] = {}; // top, bottom, left, right
        std::size_t keyCount = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                const uint32_t pixel = pixels[at];
                const uint16_t color = Color565(pixel);
                const uint8_t alpha = static_cast<uint8_t>(pixel >> 24);
                const bool clear = (color == 0 && alpha == 0) || (sprite.whiteTransparent && color == white);
                if (!clear && color == key) {
                    ++keyCount;
                    if (!keyPixel)
                        keyPixel = std::make_pair(x, y);
                }
                if (!clear && alpha != 0) {
                    edges[0] |= y == 0;
                    edges[1] |= y == height - 1;
                    edges[2] |= x == 0;
                    edges[3] |= x == width - 1;
                }
                const uint32_t merged = Merged(pixel, mergedShadow, at, background);
                const uint16_t mergedColor = Color565(merged);
                if (tiff && !alphaless && merged >> 24 == 0 && mergedColor != 0 && mergedColor != key &&
                    !(sprite.whiteTransparent && mergedColor == white)) {
                    alphaless = std::make_pair(x, y);
                    alphalessPixel = merged;
                }
            }
        }
        if (keyPixel) {
            const uint32_t pixel = pixels[static_cast<std::size_t>(keyPixel->second) * width + keyPixel->first];
            AddFrame(imageName, Severity::Warning, "shadow-colour",
                     std::to_string(keyCount) + (keyCount == 1 ? " pixel has" : " pixels have") +
                         " the exact colour the encoder draws as shadow, first at x " +
                         std::to_string(keyPixel->first) + ", y " + std::to_string(keyPixel->second) + ": " +
                         PixelText(pixel),
                     false);
        }
        static const char* const kEdgeNames[4] = {"top", "bottom", "left", "right"};
        std::string touched;
        for (int e = 0; e < 4; ++e) {
            if (edges[e])
                touched += std::string(touched.empty() ? "" : ", ") + kEdgeNames[e];
        }
        if (!touched.empty())
            AddFrame(imageName, Severity::Warning, "frame-edge",
                     "art touches the frame's edge (" + touched + "): it may be cut off", false);
        if (alphaless) {
            AddFrame(imageName, Severity::Error, "colour-without-alpha",
                     "Pixel with no associated alpha at x " + std::to_string(alphaless->first) + ", y " +
                         std::to_string(alphaless->second) + ": " + PixelText(alphalessPixel),
                     false);
            return;
        }
        // The encoders themselves have the last word, on the half-size frame too
        // (the hand-drawn halves where they are given).
        FrameEncodeBuffer buffer;
        const bool encoded = Encode(imageName, [&] {
            if (sprite.whiteTransparent)
                return EncodeFrameWhiteTransparent(pixels, width, height, buffer);
            return EncodeMergedFrame(pixels, mergedShadow, width, height, buffer);
        });
        if (!encoded)
            return;
        // A hand-drawn half is told as its own file, as framesmith tells it.
        Encode(halfImage != nullptr ? files.halfImage : imageName, [&] {
            if (sprite.whiteTransparent)
                return EncodeWhiteTransparentHalfFrame(pixels, halfImage, width, height, true, buffer);
            return EncodeMergedHalfFrame(pixels, mergedShadow, halfImage,
                                         mergedShadow != nullptr ? halfShadow : nullptr, width, height, buffer);
        });
    }

    // Runs one encoder; its refusal is reported on `file` in framesmith's own
    // words (for a pixel without alpha, one of the half-size frame).
    bool Encode(const std::string& file, const std::function<EncodedFrame*()>& encode)
    {
        try {
            ReleaseEncodedFrame(encode());
            return true;
        } catch (const ConversionError& error) {
            const std::vector<std::string> messages = FramesmithMessages(error.what());
            const bool alpha = error.GetCause() == ConversionError::Cause::PixelWithoutAlpha;
            AddFrame(file, Severity::Error, alpha ? "colour-without-alpha" : "frame-unencodable",
                     messages.empty() ? std::string(error.what()) : messages.front(), false);
            return false;
        }
    }

    const fs::path& dir_;
    const SpriteScript& script_;
    std::vector<CheckDiagnostic>& out_;
    std::set<std::string>* used_;
    const ScriptSpot* block_ = nullptr; // the block of the sprite being checked
};

// Changes into a folder and back.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& dir) : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        entered_ = saved_ >= 0 && chdir(dir.c_str()) == 0;
    }
    ~WorkingFolder()
    {
        if (saved_ >= 0) {
            if (fchdir(saved_) != 0) {
                // Nothing sensible is left to do; later paths are absolute or fail alike.
            }
            close(saved_);
        }
    }
    bool Entered() const { return entered_; }

private:
    int saved_;
    bool entered_ = false;
};

// One run of the group import with the observer in place: what it read, and
// where in the script each block and ANIM frame list stands.
struct ImportRun {
    std::vector<ObservedSprite> sprites;
    std::vector<ScriptSpot> blocks;
    std::vector<ScriptSpot> animFrames;
    std::vector<std::pair<int, std::vector<uint16_t>>> anims; // sprite frames, ANIM frame numbers
    int result = 0;
    std::string stopped;
    std::string printed;
    std::optional<ScriptErrorRecord> error;
};

// A path the import named inside `folder` as it is named in the current one:
// "F/7/a.tif" -> "./7/a.tif" for a frame, "F/gu07.txt" -> "gu07.txt" for a script.
std::string OutOfFolder(const std::string& path, const std::string& folder, const char* prefix)
{
    if (folder.empty() || path.compare(0, folder.size() + 1, folder + "/") != 0)
        return path;
    return prefix + path.substr(folder.size() + 1);
}

// Runs the import of the script in the current folder, or (with `folder`) of
// the stand-in copy there, naming everything as in the current folder.
ImportRun RunImport(const SpriteScript& script, const std::string& folder)
{
    ImportRun run;
    Observer observer;
    const std::string path = folder.empty() ? script.scriptName : folder + "/" + script.scriptName;
    {
        LibraryMessageCapture capture;
        run.blocks = KeywordSpots(path, kw::SPRITE_NUM_FRAMES);
        run.animFrames = KeywordSpots(path, kw::ANIM_FRAME_DATA);
        ClearFirstScriptError();
        ScopedSpriteImportObserver installed(&observer);
        run.result = ImportGroup(script, folder, &run.stopped, [&](const std::vector<SpriteAnims>& pairs) {
            for (const SpriteAnims& pair : pairs) {
                if (pair.sprite == nullptr || pair.anim == nullptr)
                    continue;
                std::vector<uint16_t> frames;
                for (uint16_t step = 0; step < pair.anim->numFrames && pair.anim->frames != nullptr; ++step)
                    frames.push_back(pair.anim->frames[step]);
                run.anims.emplace_back(pair.sprite->numFrames, std::move(frames));
            }
        });
        run.printed = capture.Finish();
    }
    if (const ScriptErrorRecord* error = FirstScriptError())
        run.error = *error;
    run.sprites = std::move(observer.sprites);
    if (folder.empty())
        return run;
    for (ObservedSprite& sprite : run.sprites) {
        for (auto* lists : {&sprite.images, &sprite.shadows}) {
            for (std::vector<std::string>& names : *lists) {
                for (std::string& name : names)
                    name = OutOfFolder(name, folder, "./");
            }
        }
    }
    for (auto* spots : {&run.blocks, &run.animFrames}) {
        for (ScriptSpot& spot : *spots)
            spot.file = OutOfFolder(spot.file, folder, "");
    }
    if (run.error)
        run.error->file = OutOfFolder(run.error->file, folder, "");
    return run;
}

bool Before(const ScriptErrorRecord& first, const ScriptErrorRecord& second)
{
    return first.line < second.line || (first.line == second.line && first.column < second.column);
}

void ReportSyntaxError(SpriteChecker& checker, const ScriptErrorRecord& error)
{
    std::string message = error.message;
    if (!error.expected.empty())
        message += " (expected " + error.expected + ", found " + error.found + ")";
    else if (!error.found.empty())
        message += " (found " + error.found + ")";
    const ScriptSpot spot{error.file, error.line, error.column};
    checker.Add(error.file, &spot, Severity::Error, "script-syntax", message);
}

// Where check stops reading the script, said once, unless nothing follows.
void ReportUnread(SpriteChecker& checker, const ScriptErrorRecord& error)
{
    if (error.found == "end of file")
        return;
    const ScriptSpot spot{error.file, error.line, error.column};
    checker.Add(error.file, &spot, Severity::Warning, "script-unread",
                "the script is not read past this error: frames of later blocks are checked by their file names "
                "alone");
}

// The blocks and ANIM frame lists checked so far, by their spot: a run
// resumed after an error reads the blocks before it again.
struct SpotsChecked {
    std::set<std::tuple<std::string, int, int>> blocks;
    std::set<std::tuple<std::string, int, int>> anims;
    int firstResult = 1;
};

bool FirstTime(std::set<std::tuple<std::string, int, int>>& seen, const ScriptSpot* spot, bool first)
{
    if (spot == nullptr)
        return first; // only the first run's can be told apart without one
    return seen.emplace(spot->file, spot->line, spot->column).second;
}

void CheckRun(SpriteChecker& checker, const SpriteScript& script, const ImportRun& run, bool framesFolder, bool first,
              SpotsChecked& checked)
{
    if (first)
        checked.firstResult = run.result;
    {
        LibraryMessageCapture encoderMessages; // the encoders print their refusals; they are reported here
        for (std::size_t i = 0; i < run.sprites.size() && framesFolder; ++i) {
            const ScriptSpot* block = i < run.blocks.size() ? &run.blocks[i] : nullptr;
            if (FirstTime(checked.blocks, block, first))
                checker.CheckSprite(run.sprites[i], block);
        }
    }
    for (std::size_t i = 0; i < run.anims.size(); ++i) {
        const ScriptSpot* spot = i < run.animFrames.size() ? &run.animFrames[i] : nullptr;
        if (!FirstTime(checked.anims, spot, first))
            continue;
        const auto& [spriteFrames, frames] = run.anims[i];
        for (std::size_t step = 0; step < frames.size(); ++step) {
            if (frames[step] < spriteFrames)
                continue;
            checker.Add(script.scriptName, spot, Severity::Error, "anim-frame-range",
                        "ANIM step " + std::to_string(step + 1) + " shows frame " + std::to_string(frames[step]) +
                            ", but the sprite has " + std::to_string(spriteFrames) +
                            " frames: the game shows frame 0 there");
        }
    }
}

bool ReadScriptText(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return file.good() || file.eof();
}

// A folder in which a repaired copy of the script is read in its place:
// every other entry of the current folder is linked into it, so that the
// script's imports and frame names resolve as they do here. Removed with it.
class StandInFolder {
public:
    explicit StandInFolder(const std::string& scriptName) : scriptName_(scriptName)
    {
        std::string pattern = (fs::temp_directory_path() / "sprtool-check-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
            const std::string name = entry.path().filename().string();
            if (name == scriptName_)
                continue;
            fs::create_symlink(fs::absolute(entry.path()), fs::path(path_) / name, error);
            if (error) {
                path_.clear();
                return;
            }
        }
        made_ = !error;
    }
    ~StandInFolder()
    {
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error); // the links, never what they point at
    }
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }
    std::string ScriptPath() const { return path_ + "/" + scriptName_; }
    bool Write(const std::string& text) const
    {
        std::ofstream file(ScriptPath(), std::ios::binary | std::ios::trunc);
        file << text;
        return file.good();
    }

private:
    std::string scriptName_;
    std::string path_;
    bool made_ = false;
};

} // namespace

std::vector<CheckDiagnostic> CheckSprite(const fs::path& dir, const SpriteScript& script,
                                         std::set<std::string>* usedFrameFiles)
{
    std::vector<CheckDiagnostic> out;
    std::set<std::string> ownUsed;
    SpriteChecker checker(dir, script, out, usedFrameFiles != nullptr ? usedFrameFiles : &ownUsed);
    WorkingFolder folder(dir);
    if (!folder.Entered()) {
        checker.Add(".", nullptr, Severity::Error, "folder-unreadable", "cannot be entered");
        return out;
    }

    ImportRun run = RunImport(script, std::string());
    if (run.error) {
        ReportSyntaxError(checker, *run.error);
    } else if (run.result != 1) {
        std::vector<std::string> messages = FramesmithMessages(run.stopped.empty() ? run.printed : run.stopped);
        if (run.result == -1)
            messages.push_back("File is not a Good file or is corrupted.");
        std::string joined;
        for (const std::string& message : messages) {
            const std::size_t start = message.find_first_not_of(' ');
            const std::size_t end = message.find_last_not_of(' ');
            if (start != std::string::npos)
                joined += (joined.empty() ? "" : " ") + message.substr(start, end - start + 1);
        }
        checker.Add(script.scriptName, nullptr, Severity::Error, "script-rejected",
                    joined.empty() ? "framesmith refuses the script" : joined);
    }

    // One line for a folder that is not there, rather than one per frame.
    const bool framesFolder = fs::is_directory(script.framesFolder);
    if (!framesFolder && !run.sprites.empty())
        checker.Add(script.scriptName, nullptr, Severity::Error, "frames-folder-missing",
                    "its frames folder " + ShownPath(dir, script.framesFolder) + "/ is missing");
    SpotsChecked checked;
    CheckRun(checker, script, run, framesFolder, true, checked);

    // After a syntax error in the script itself, on from the next section,
    // for as long as each error is passed.
    std::string text;
    std::optional<StandInFolder> standIn;
    std::string reading = script.scriptName;
    constexpr int kMostResumes = 64;
    for (int resumes = 0; run.error && resumes < kMostResumes; ++resumes) {
        const ScriptErrorRecord error = *run.error;
        std::optional<std::string> repaired;
        if (error.file == script.scriptName && (!text.empty() || ReadScriptText(script.scriptName, &text)))
            repaired = WithoutBrokenAction(text, reading, script.kind, error.line, error.column);
        if (repaired && !standIn)
            standIn.emplace(script.scriptName);
        if (!repaired || !standIn->Made() || !standIn->Write(*repaired)) {
            ReportUnread(checker, error);
            break;
        }
        text = *repaired;
        reading = standIn->ScriptPath();
        run = RunImport(script, standIn->Path());
        // The same error again would be read again, without end.
        if (run.error && run.error->file == error.file && !Before(error, *run.error)) {
            ReportUnread(checker, *run.error);
            break;
        }
        if (run.error)
            ReportSyntaxError(checker, *run.error);
        CheckRun(checker, script, run, framesFolder, false, checked);
    }
    {
        LibraryMessageCapture encoderMessages;
        if (checked.firstResult != 1 && framesFolder)
            checker.CheckFramesByName();
    }
    return out;
}
