// sprtool render with Blender: a small procedural figure (make_model.py)
// rendered at a small size, checked as a finished unit.
#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    unsigned char Alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
    unsigned char Red(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Image ReadImage(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image read;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return read;
    }
    image.format = PNG_FORMAT_RGBA;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    read.rgba.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr);
    return read;
}

// Every file under dir, by path relative to it, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(dir))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = ReadBinaryFile(entry.path());
    return files;
}

// Points TMPDIR, which sprtool render and its children inherit, at a folder
// for the life of the object.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const fs::path& folder)
    {
        if (const char* old = std::getenv("TMPDIR"))
            saved_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTmpdir()
    {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::optional<std::string> saved_;
};

// The folder's entries, so that a render's work folder left behind shows.
std::vector<std::string> Listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void MakeModel(const fs::path& out, const std::vector<std::string>& options)
{
    std::vector<std::string> args{"blender",         "-b", "--factory-startup", "--python-exit-code", "1", "--python",
                                  MAKE_MODEL_SCRIPT, "--", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult made = RunProgram("/usr/bin/env", args, out.parent_path());
    ASSERT_EQ(made.exitCode, 0) << "blender is needed (scripts/install-deps.sh installs it)\n" << made.out << made.err;
    ASSERT_TRUE(fs::exists(out));
}

RunResult Render(const fs::path& workDir, const std::vector<std::string>& args)
{
    std::vector<std::string> all{"render"};
    all.insert(all.end(), args.begin(), args.end());
    const auto started = std::chrono::steady_clock::now();
    RunResult result = RunProgram(SPRTOOL_EXE, all, workDir);
    std::string shown;
    for (const std::string& arg : args)
        shown += " " + arg;
    std::printf("[render time] sprtool render%s: %.1fs\n", shown.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return result;
}

// The figure's silhouette: where a frame is at least half opaque.
std::vector<bool> Silhouette(const Image& image)
{
    std::vector<bool> mask;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            mask.push_back(image.Alpha(x, y) >= 128);
    return mask;
}

int HotPointX(const std::string& script)
{
    const std::size_t at = script.find("SPRITE_HOT_POINTS");
    return std::stoi(script.substr(script.find('\n', at) + 1));
}

int HotPointY(const std::string& script)
{
    const std::size_t at = script.find("SPRITE_HOT_POINTS");
    std::istringstream numbers(script.substr(script.find('\n', at) + 1));
    int x = 0, y = 0;
    numbers >> x >> y;
    return y;
}

// Two frames whose masks differ in fewer than this share of the figure's
// pixels count as the same picture: Cycles' samples fall differently.
constexpr double kTolerance = 0.08;

double Difference(const std::vector<bool>& a, const std::vector<bool>& b)
{
    std::size_t differing = 0, figure = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differing += a[i] != b[i];
        figure += a[i] || b[i];
    }
    return figure == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(figure);
}

// The share of the pixels covered by either frame whose colours differ.
double ColourDifference(const Image& a, const Image& b)
{
    std::size_t differing = 0, covered = 0;
    for (std::size_t pixel = 0; pixel + 3 < a.rgba.size(); pixel += 4) {
        if (a.rgba[pixel + 3] == 0 && b.rgba[pixel + 3] == 0)
            continue;
        ++covered;
        for (std::size_t channel = 0; channel < 4; ++channel)
            if (std::abs(a.rgba[pixel + channel] - b.rgba[pixel + channel]) > 32) {
                ++differing;
                break;
            }
    }
    return covered == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(covered);
}

const std::vector<std::string> kSmall{"--size", "64x32", "--samples", "4", "--frames", "3"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(Render3d, BlendModelBecomesAUnitWithFacingsShadowsAndTheSameBytesTwice)
{
    TempDir temp;
    MakeModel(temp / "figure.blend", {});
    MakeModel(temp / "turned.blend", {"--turned"});

    const RunResult first = Render(temp.Path(), With({"figure.blend", "--as", "gu42"}, With(kSmall, {"first"})));
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("Attack (Attack) facing 5: 3 frames"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("first/gu42-sheet.png"), std::string::npos) << first.out;
    for (const char* made : {"first/gu42.spr", "first/gu42.txt", "first/gu42-sheet.png", "first/gu42-view.html"})
        EXPECT_TRUE(temp.Exists(made)) << made;
    const RunResult check = RunProgram(SPRTOOL_EXE, {"check"}, temp / "first");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "") << "check is silent for a clean folder";

    // Every frame shows the figure and has a shadow, black on white.
    for (const char* action : {"m", "a"})
        for (int facing = 1; facing <= 5; ++facing)
            for (int frame = 0; frame < 3; ++frame) {
                const std::string name =
                    "first/42/gu42" + std::string(action) + "%" + std::to_string(facing) + "." + std::to_string(frame);
                std::string figureName = name, shadowName = name;
                figureName.replace(figureName.find('%'), 1, "a");
                shadowName.replace(shadowName.find('%'), 1, "s");
                const Image figure = ReadImage(temp / (figureName + ".png"));
                const Image shadow = ReadImage(temp / (shadowName + ".png"));
                int opaque = 0, shaded = 0;
                for (int y = 0; y < figure.height; ++y)
                    for (int x = 0; x < figure.width; ++x) {
                        opaque += figure.Alpha(x, y) == 255;
                        shaded += shadow.Red(x, y) < 128;
                    }
                EXPECT_GT(opaque, 20) << figureName;
                EXPECT_GT(shaded, 10) << shadowName;
                EXPECT_EQ(shadow.Red(0, 0), 255) << shadowName << ": white around the shadow";
            }

    // The hot point is where the figure stands: its feet reach the hot
    // point's row, right above it.
    const std::string script = temp.ReadFile("first/gu42.txt");
    const int hotX = HotPointX(script);
    const int hotY = HotPointY(script);
    const Image standing = ReadImage(temp / "first/42/gu42ma5.0.png");
    int lowestFoot = -1;
    for (int y = 0; y < standing.height; ++y)
        if (standing.Alpha(hotX, y) >= 128)
            lowestFoot = y;
    EXPECT_NEAR(lowestFoot, hotY, 1) << "hot point " << hotX << "," << hotY;

    // The five facings are five different pictures (up and down share a
    // silhouette, so their colours are compared).
    std::vector<Image> facings;
    for (int facing = 1; facing <= 5; ++facing)
        facings.push_back(ReadImage(temp / ("first/42/gu42ma" + std::to_string(facing) + ".0.png")));
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_GT(ColourDifference(facings[a], facings[b]), kTolerance) << "facings " << a << " and " << b;

    const RunResult second = Render(temp.Path(), With({"figure.blend", "--as", "gu42"}, With(kSmall, {"second"})));
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_TRUE(Contents(temp / "first") == Contents(temp / "second")) << "two renders differ";

    // Facing 2 (right) mirrored is the figure turned to face left: here the
    // model built facing the other way, in its facing 2. Its framing has the
    // same scale and height; only the hot point's x moves.
    const RunResult turned = Render(temp.Path(), With({"turned.blend", "--as", "gu42"}, With(kSmall, {"turned"})));
    ASSERT_EQ(turned.exitCode, 0) << turned.out << turned.err;
    const int hotRight = HotPointX(temp.ReadFile("first/gu42.txt"));
    const int hotLeft = HotPointX(temp.ReadFile("turned/gu42.txt"));
    for (const char* frame : {"gu42ma3.0.png", "gu42aa3.1.png"}) {
        const Image right = ReadImage(temp / "first/42" / frame);
        const Image left = ReadImage(temp / "turned/42" / frame);
        ASSERT_EQ(right.width, left.width);
        std::vector<bool> mirrored(right.rgba.size() / 4, false);
        for (int y = 0; y < right.height; ++y)
            for (int x = 0; x < right.width; ++x) {
                const int from = hotRight + hotLeft - x;
                if (from >= 0 && from < right.width)
                    mirrored[static_cast<std::size_t>(y) * right.width + x] = right.Alpha(from, y) >= 128;
            }
        EXPECT_LT(Difference(mirrored, Silhouette(left)), kTolerance) << frame;
        EXPECT_GT(Difference(Silhouette(right), Silhouette(left)), kTolerance) << frame << " is not symmetric";
    }
}

TEST(Render3d, GltfAnimationsOfOtherNamesMakeAUnitAGoodAndAnEffectWithAction)
{
    TempDir temp;
    MakeModel(temp / "figure.glb", {"--names", "Walk,Strike"});
    // The render's work folder goes to TMPDIR, where one left behind shows.
    fs::create_directory(temp / "tmp");
    const ScopedTmpdir tmpdir(temp / "tmp");
    const std::vector<std::string> small{"--size", "32x32", "--samples", "2", "--frames", "2"};

    // Without a mapping there is no Move: the unit cannot be made.
    fs::create_directory(temp / "out");
    temp.WriteFile("out/gu07.txt", "kept\n");
    const RunResult unmapped = Render(temp.Path(), With({"figure.glb", "--as", "gu07"}, With(small, {"out"})));
    EXPECT_EQ(unmapped.exitCode, 1);
    EXPECT_NE(unmapped.err.find("no animation named Move for Move (the model's animations: Strike, Walk)"),
              std::string::npos)
        << unmapped.err;
    EXPECT_EQ(Listing(temp.Path()), (std::vector<std::string>{"figure.glb", "out", "tmp"})) << "nothing beside DIR";
    EXPECT_TRUE(Listing(temp / "tmp").empty()) << "no work folder left";
    EXPECT_EQ(Listing(temp / "out"), std::vector<std::string>{"gu07.txt"});

    // A file that only looks like glTF by its name.
    temp.WriteFile("broken.glb", "glTF");
    const RunResult broken = Render(temp.Path(), With({"broken.glb", "--as", "gu07"}, With(small, {"out"})));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err, "sprtool: broken.glb: Blender's glTF importer cannot read it\n");
    EXPECT_EQ(Listing(temp / "out"), std::vector<std::string>{"gu07.txt"});

    // Rendered into sheets: a sheet of frames and one of shadows per action,
    // a row per facing, and no single files.
    const RunResult mapped = Render(
        temp.Path(), With({"figure.glb", "--as", "gu07", "--action", "move=Walk,Attack=strike", "--layout", "sheets"},
                          With(small, {"out"})));
    ASSERT_EQ(mapped.exitCode, 0) << mapped.out << mapped.err;
    const std::string script = temp.ReadFile("out/gu07.txt");
    EXPECT_NE(script.find("UNIT_SPRITE_MOVE\t1\t# from animation \"Walk\""), std::string::npos) << script;
    EXPECT_NE(script.find("UNIT_SPRITE_ATTACK\t1\t# from animation \"Strike\""), std::string::npos) << script;
    EXPECT_EQ(Listing(temp / "out/7"), (std::vector<std::string>{"gu07aa.sheet.png", "gu07as.sheet.png",
                                                                 "gu07ma.sheet.png", "gu07ms.sheet.png"}));
    const Image sheet = ReadImage(temp / "out/7/gu07as.sheet.png");
    EXPECT_EQ(sheet.width, 2 * 32);
    EXPECT_EQ(sheet.height, 5 * 32);
    const std::string fromSheets = ReadBinaryFile(temp / "out/gu07.spr");
    const RunResult check = RunProgram(SPRTOOL_EXE, {"check"}, temp / "out");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

    // Rendered again over it as files: an edited script stays with
    // --keep-script, the sprite file is the sheets' to the byte, and an
    // earlier render's sheets and frames that are not made again go.
    temp.WriteFile("out/gu07.txt", "# edited\n" + script);
    testing_support::WriteBinaryFile(temp / "out/7/gu07ma1.2.png", ReadBinaryFile(temp / "out/7/gu07ma.sheet.png"));
    const RunResult again =
        Render(temp.Path(), With({"figure.glb", "--as", "gu07", "--action", "Move=Walk,Attack=Strike", "--keep-script"},
                                 With(small, {"out"})));
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(temp.ReadFile("out/gu07.txt"), "# edited\n" + script);
    EXPECT_FALSE(temp.Exists("out/7/gu07ma1.2.png"));
    EXPECT_TRUE(temp.Exists("out/7/gu07ma1.1.png"));
    EXPECT_TRUE(temp.Exists("out/7/gu07as5.1.png"));
    EXPECT_FALSE(temp.Exists("out/7/gu07ma.sheet.png"));
    EXPECT_FALSE(temp.Exists("out/7/gu07as.sheet.png"));
    EXPECT_TRUE(ReadBinaryFile(temp / "out/gu07.spr") == fromSheets) << "sheets and files build different sprites";

    // A good and an effect (in sheets of one row) of the same number share
    // the folder; neither takes the unit's frames for an earlier render's.
    for (const auto& [name, mapping, header, layout] :
         {std::tuple{"gg07", "Idle=walk", "GOOD_SPRITE", "files"},
          std::tuple{"gx07", "effect=Strike", "EFFECT_SPRITE", "sheets"}}) {
        const RunResult plain =
            Render(temp.Path(),
                   With({"figure.glb", "--as", name, "--action", mapping, "--layout", layout}, With(small, {"out"})));
        ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
        EXPECT_NE(temp.ReadFile("out/" + std::string(name) + ".txt").find(std::string("0\n") + header + "\n{"),
                  std::string::npos)
            << name;
    }
    for (const char* file :
         {"out/7/gg07a.1.png", "out/7/gg07s.1.png", "out/7/gu07ma1.1.png", "out/gg07.spr", "out/gx07.spr"})
        EXPECT_TRUE(temp.Exists(file)) << file;
    EXPECT_FALSE(temp.Exists("out/7/gx07ea.1.png"));
    const Image effect = ReadImage(temp / "out/7/gx07es.sheet.png");
    EXPECT_EQ(effect.width, 2 * 32);
    EXPECT_EQ(effect.height, 32);
    const RunResult all = RunProgram(SPRTOOL_EXE, {"check"}, temp / "out");
    EXPECT_EQ(all.exitCode, 0) << all.out << all.err;
}

TEST(Render3d, ErrorsLeaveTheFolderAsItWas)
{
    TempDir temp;
    temp.WriteFile("figure.obj", "o figure\n");
    temp.WriteFile("figure.glb", "glTF");
    fs::create_directory(temp / "out");
    temp.WriteFile("out/gu05.txt", "kept\n");
    const auto before = Contents(temp.Path());

    const RunResult notModel = Render(temp.Path(), {"figure.obj", "--as", "gu05", "out"});
    EXPECT_EQ(notModel.exitCode, 1);
    EXPECT_EQ(notModel.err,
              "sprtool: figure.obj: not a model sprtool can render: give a glTF file (.glb or .gltf) "
              "or a .blend file\n");

    // Blender missing from PATH: one line telling how to install it.
    const RunResult noBlender =
        RunProgram(SPRTOOL_EXE, {"render", "figure.glb", "--as", "gu05", "out"}, temp.Path(), [] {
            setenv("PATH", "/nonexistent", 1);
        });
    EXPECT_EQ(noBlender.exitCode, 1);
    EXPECT_EQ(noBlender.err,
              "sprtool render: Blender is not on PATH: install it (apt-get install blender) or name "
              "it with --blender PATH\n");

    // Sheets framesmith could not read, told before anything is rendered.
    const RunResult tooLarge = Render(temp.Path(), {"figure.glb", "--as", "gu05", "--layout", "sheets", "--size",
                                                    "1024x1024", "--frames", "70", "out"});
    EXPECT_EQ(tooLarge.exitCode, 2);
    EXPECT_EQ(tooLarge.err.substr(0, tooLarge.err.find('\n')),
              "sprtool: a sheet of 70 frames of 1024x1024 is larger than framesmith reads from one file: use fewer "
              "frames, a smaller --size or --layout files");
    EXPECT_TRUE(Contents(temp.Path()) == before);
}

} // namespace
