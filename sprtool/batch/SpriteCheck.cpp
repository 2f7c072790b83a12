#include "sprtool/batch/SpriteCheck.h"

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
#include "common/PathInFolder.h"
#include "image/FrameEncoder.h"
#include "image/FrameFileLoader.h"
#include "image/FrameSheets.h"
#include "image/PixelFormat.h"
#include "sprite/HalfFrameFiles.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/batch/ConversionOutcome.h"
#include "sprtool/batch/FramePixelFacts.h"
#include "sprtool/batch/ObservedImport.h"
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
    // `folder` is where the sprite's files are read, as the import is given it.
    SpriteChecker(const fs::path& dir, const std::string& folder, const SpriteScript& script,
                  std::vector<CheckDiagnostic>& out, std::set<std::string>* used)
        : dir_(dir), folder_(folder), prefix_(PathInFolder(folder.c_str(), "")), script_(script), out_(out), used_(used)
    {
    }

    // The path a name of the sprite's folder ("./7/a.tif") is read by from
    // the current one.
    std::string Opened(const std::string& name) const { return PathInFolder(folder_.c_str(), name.c_str()); }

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
        for (const fs::directory_entry& entry : fs::directory_iterator(Opened(script_.framesFolder), error)) {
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
            if (stem.back() != 'f')
                sprite.shadows = {{stem + "s" + frame + ".tif"}};
            CheckSprite(sprite, nullptr);
        }
        for (const std::string& path : named)
            Read(path);
    }

    void CheckSprite(const ObservedSprite& sprite, const ScriptSpot* block)
    {
        block_ = block;
        // Frames without files of their own are read from their sheets, as framesmith reads them.
        std::optional<ScopedFrameSheets> sheets;
        if (const std::optional<SheetLayout> layout = SheetLayoutOf(sprite))
            sheets.emplace(*layout);
        std::optional<std::pair<int, int>> size;
        for (std::size_t facing = 0; facing < sprite.images.size(); ++facing) {
            for (std::size_t i = 0; i < sprite.images[facing].size(); ++i) {
                const std::string& shadow = sprite.shadows.empty() ? std::string() : sprite.shadows[facing][i];
                CheckFrame(sprite, sprite.images[facing][i], shadow, block, size);
            }
        }
        if (sheets)
            ReportSheets(*sheets);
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
    // The layout framesmith gives the sprite's sheets; none for frames no block sizes.
    static std::optional<SheetLayout> SheetLayoutOf(const ObservedSprite& sprite)
    {
        if (sprite.scriptWidth <= 0 || sprite.scriptHeight <= 0 || sprite.images.empty() || sprite.images[0].empty())
            return std::nullopt;
        const std::optional<SheetCellName> first = ParseSheetCellName(sprite.images[0][0].c_str());
        if (!first)
            return std::nullopt;
        return SheetLayout{static_cast<uint16_t>(sprite.scriptWidth), static_cast<uint16_t>(sprite.scriptHeight),
                           static_cast<uint16_t>(first->frameNumber), static_cast<uint16_t>(sprite.images[0].size()),
                           static_cast<int>(sprite.images.size())};
    }

    // Each sheet once, however many of its cells were read: it and its map
    // are the sprite's files, a refusal stops framesmith, and frames of a map
    // that share pixels are likely placed wrong.
    void ReportSheets(const ScopedFrameSheets& sheets)
    {
        for (const ScopedFrameSheets::SheetRead& sheet : sheets.SheetsRead()) {
            Read(Named(sheet.path));
            if (!sheet.mapPath.empty())
                Read(Named(sheet.mapPath));
            if (sheet.refused) {
                const std::string file = Named(sheet.problemFile);
                const std::string text = sheet.problem + " (framesmith refuses the sprite)";
                if (sheet.problemLine > 0) {
                    const ScriptSpot spot{file, sheet.problemLine, sheet.problemColumn};
                    Add(file, &spot, Severity::Error, "sheet-refused", text);
                } else {
                    AddFrame(file, Severity::Error, "sheet-refused", text, file == Named(sheet.path));
                }
            }
            for (const auto& [a, b] : sheet.overlaps)
                AddFrame(Named(sheet.mapPath), Severity::Warning, "sheet-map-overlap",
                         "places " + ShownPath(dir_, Named(a)) + " and " + ShownPath(dir_, Named(b)) +
                             " on pixels they share",
                         false);
        }
    }

    // A frame file beside a sheet that would give its frame: meant, as an
    // artist redraws one frame so, but easily left behind.
    void NoteOverriddenCell(const std::string& frameName, const std::string& read)
    {
        const std::optional<SheetCellName> cell = ParseSheetCellName(frameName.c_str());
        if (!cell || IsSheetCell(read))
            return;
        for (const char* extension : {".tif", ".png"}) {
            const std::string sheet = cell->sheetStem + extension;
            std::error_code error;
            if (fs::exists(Opened(sheet), error)) {
                AddFrame(read, Severity::Note, "sheet-cell-overridden",
                         "is read in place of its cell of " + ShownPath(dir_, sheet));
                return;
            }
        }
    }

    // A cell is named as its sheet and place: "5/gu05ma.sheet.png (row 3, column 2)".
    static bool IsSheetCell(const std::string& read)
    {
        return !read.empty() && read.back() == ')' && read.find(".sheet.") != std::string::npos;
    }

    // A file framesmith reads, as it names it relative to the script's folder.
    void Read(const std::string& path)
    {
        if (used_ != nullptr && !path.empty())
            used_->insert(path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
    }

    // A path read from the current folder, named as in the sprite's folder.
    std::string Named(const std::string& path) const
    {
        return path.compare(0, prefix_.size(), prefix_) == 0 ? path.substr(prefix_.size()) : path;
    }

    // The frame loader on a name of the sprite's folder.
    struct FrameRead {
        FrameFileLoad load;
        std::string path;   // the file read, named as in the sprite's folder; empty when there is none
        std::string reason; // why it gives no frame, without the file's own name
    };
    FrameRead LoadFrame(const std::string& name) const
    {
        FrameFileLoad load = LoadFrameFile(Opened(name).c_str());
        const std::string read = FrameFileRead(load);
        std::string reason = load ? std::string() : WithoutOwnName(load.Reason(), read);
        return FrameRead{std::move(load), Named(read), std::move(reason)};
    }

    // What framesmith does not reach past a frame it refuses or cannot read:
    // still the sprite's files, read once that frame is fixed, so not unused.
    void Claim(const std::string& name)
    {
        if (name.empty())
            return;
        Read(LoadFrame(name).path);
        const auto half = ReadHalfFrameFile(Opened(name).c_str(), 0, 0);
        Read(Named(!half ? half.Failure().path : half.Value() ? half.Value()->path : std::string()));
    }

    // The hand-drawn half beside `name` (read from `fullPath`), when there is
    // one framesmith takes.
    OwnedPixels CheckHalfFile(const std::string& name, const std::string& fullPath, int width, int height,
                              std::string& halfPath)
    {
        auto half =
            ReadHalfFrameFile(Opened(name).c_str(), static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        if (!half) {
            const std::string& read = half.Failure().path;
            halfPath = Named(read);
            Read(halfPath);
            // A refused half-size sheet is told once, by ReportSheets.
            if (!half.Failure().refusedSheet)
                AddFrame(halfPath, Severity::Error, "half-frame-refused",
                         WithoutOwnName(half.Reason(), read) + " (framesmith refuses the sprite)");
            return OwnedPixels();
        }
        if (!half.Value()) {
            halfPath.clear();
            return OwnedPixels();
        }
        const std::string read = half.Value()->path;
        halfPath = Named(read);
        Read(halfPath);
        if (IsOlder(read, Opened(fullPath)))
            AddFrame(halfPath, Severity::Warning, "half-frame-stale",
                     "is older than " + ShownPath(dir_, fullPath) + ": the half-size frame may show old art (delete " +
                         ShownPath(dir_, halfPath) + " to have it computed, or redraw it)");
        return std::move(half.Value()->pixels);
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
        FrameRead image = LoadFrame(imageName);
        Read(image.path);
        if (!image.load || !image.load.Value()) {
            Claim(imageName);
            Claim(shadowName);
        }
        // A refused sheet is told once, by ReportSheets.
        if (!image.load && image.load.Failure().refusedSheet)
            return;
        if (!image.load) {
            AddFrame(image.path, Severity::Error, "frame-unreadable", "cannot be read: " + image.reason);
            return;
        }
        if (!image.load.Value()) {
            Add(script_.scriptName, block, Severity::Error, "frame-missing",
                "frame file " + shown + " is missing" +
                    (sprite.missingImageStops ? " (framesmith stops there)" : " (its frame stays empty)"));
            return;
        }
        const OwnedPixels pixels = std::move(image.load.Value()->pixels);
        const int width = image.load.Value()->width;
        const int height = image.load.Value()->height;
        NoteOverriddenCell(imageName, image.path);
        // A faced action's frame is drawn in every facing; a sheet has no
        // missing cell, so a cell left blank is a clear frame.
        if (sprite.images.size() > 1 && IsSheetCell(image.path) &&
            std::all_of(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height, [](uint32_t pixel) {
                return pixel >> 24 == 0;
            }))
            AddFrame(image.path, Severity::Warning, "sheet-cell-empty",
                     "is empty: the frame shows nothing in this facing (draw it, or check the sheet's layout)");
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
        if (!sprite.whiteTransparent && !HasAlphaChannel(Opened(image.path)))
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
            FrameRead shadow = LoadFrame(shadowName);
            Read(shadow.path);
            files.shadow = shadow.path;
            if (!shadow.load && shadow.load.Failure().refusedSheet) {
                // Told once, by ReportSheets.
            } else if (!shadow.load) {
                AddFrame(shadow.path, Severity::Warning, "shadow-unreadable",
                         "cannot be read: " + shadow.reason + " (the frame goes on without its shadow)");
                Claim(shadowName);
            } else if (const std::optional<FrameFile>& file = shadow.load.Value();
                       file && (file->width != width || file->height != height)) {
                AddFrame(shadow.path, Severity::Error, "shadow-size",
                         "is " + SizeText(file->width, file->height) + " pixels, its frame " + SizeText(width, height));
                Claim(shadowName);
            } else if (file) {
                shadowPixels = std::move(shadow.load.Value()->pixels);
                // A half shadow is only read beside a shadow file that is there.
                halfShadow = CheckHalfFile(shadowName, shadow.path, width, height, files.halfShadow);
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
        if (coloured == 0 && noneOpaque && IsPngFile(path)) {
            const std::vector<uint32_t> raw = RawPngPixels(Opened(path));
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
        const bool tiff = !IsPngFile(imageName);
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
    const std::string folder_;
    const std::string prefix_; // of what is read from the current folder: "dir/", empty for "."
    const SpriteScript& script_;
    std::vector<CheckDiagnostic>& out_;
    std::set<std::string>* used_;
    const ScriptSpot* block_ = nullptr; // the block of the sprite being checked
};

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

} // namespace

std::vector<CheckDiagnostic> CheckSprite(const fs::path& dir, const SpriteScript& script,
                                         std::set<std::string>* usedFrameFiles)
{
    std::vector<CheckDiagnostic> out;
    std::set<std::string> ownUsed;
    const std::string folder = dir.empty() ? std::string(".") : dir.string();
    SpriteChecker checker(dir, folder, script, out, usedFrameFiles != nullptr ? usedFrameFiles : &ownUsed);
    // Every file of the sprite is read through the folder.
    if (access(folder.c_str(), X_OK) != 0) {
        checker.Add(".", nullptr, Severity::Error, "folder-unreadable", "cannot be entered");
        return out;
    }

    ImportRun run = RunImport(script, folder);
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
    const bool framesFolder = fs::is_directory(checker.Opened(script.framesFolder));
    if (!framesFolder && !run.sprites.empty())
        checker.Add(script.scriptName, nullptr, Severity::Error, "frames-folder-missing",
                    "its frames folder " + ShownPath(dir, script.framesFolder) + "/ is missing");
    SpotsChecked checked;
    CheckRun(checker, script, run, framesFolder, true, checked);

    // After a syntax error in the script itself, on from the next section,
    // for as long as each error is passed.
    std::string text;
    std::optional<StandInFolder> standIn;
    std::string reading = checker.Opened(script.scriptName);
    std::string readingFolder = folder;
    constexpr int kMostResumes = 64;
    for (int resumes = 0; run.error && resumes < kMostResumes; ++resumes) {
        const ScriptErrorRecord error = *run.error;
        std::optional<std::string> repaired;
        if (error.file == script.scriptName && (!text.empty() || ReadScriptText(reading, &text)))
            repaired = WithoutBrokenAction(text, reading, readingFolder, script.kind, error.line, error.column);
        if (repaired && !standIn)
            standIn.emplace(folder, script.scriptName);
        if (!repaired || !standIn->Made() || !standIn->Write(*repaired)) {
            ReportUnread(checker, error);
            break;
        }
        text = *repaired;
        reading = standIn->ScriptPath();
        readingFolder = standIn->Path();
        run = RunImport(script, readingFolder);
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
