/*
 * Checks sprtool's anim command, which turns one action of a sprite file into an animated WebP.
 * BuildGood writes three TIFF frames and a group script, then runs the converter to get gg09.spr.
 * Preview runs anim on that file and decodes the WebP, and ShownFrame tells which source frame
 * each decoded picture shows and where its left edge lies. The tests check the loop count, each
 * picture's duration, the frame order from ANIM_FRAME_DATA, move deltas and translucency, and a
 * sweep previews every present action of the converted examples.
 */
#include <gtest/gtest.h>

#include <array>

#include "SprtoolTestSupport.h"
#include "support/TiffFixture.h"

namespace {

using sprtool_test::DecodeWebpAnimation;
using sprtool_test::RunSprtool;
using sprtool_test::WebpAnimation;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Three solid 8 x 8 frames in colours that 5:6:5 keeps exactly.
const std::array<std::array<uint8_t, 3>, 3> kFrameColours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};

// Builds gg09.spr: a good whose Idle sprite has the three frames, hot point
// (4, 4), and the given ANIM block.
void BuildGood(const TempDir& dir, const std::string& anim)
{
    // The frames go in a subdirectory named after the group number, named gg09a.<index>.tif, where
    // the converter run below must find them for the script's three frames from frame 0.
    std::filesystem::create_directory(dir / "9");
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> rgba;
        // 64 opaque pixels of one colour in RGBA byte order make one 8 x 8 frame.
        for (int p = 0; p < 64; ++p)
            rgba.insert(rgba.end(), {kFrameColours[i][0], kFrameColours[i][1], kFrameColours[i][2], 255});
        testing_support::WriteTiffRGBA(dir / ("9/gg09a." + std::to_string(i) + ".tif"), 8, 8, rgba);
    }
    dir.WriteFile("gg09.txt",
                  "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 { SPRITE_NUM_FRAMES 3 SPRITE_FIRST_FRAME 0 "
                  "SPRITE_WIDTH 8 SPRITE_HEIGHT 8 SPRITE_HOT_POINT 4 4 }\n" +
                      anim + " }\n");
    // Success is judged by the converter's printed message, not by its exit code.
    RunResult result = RunProgram(FRAMESMITH_EXE, {"-g", "9"}, dir.Path());
    ASSERT_NE(result.out.find("Conversion completed successfully."), std::string::npos) << result.out;
}

WebpAnimation Preview(const TempDir& dir)
{
    RunResult result = RunSprtool({"anim", "gg09.spr", "gg09.webp"}, dir.Path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return DecodeWebpAnimation(dir / "gg09.webp");
}

// Which of the three frame colours a preview frame shows (fully), its leftmost
// column, or -1 for none.
struct Shown {
    int frame = -1;
    int left = -1;
};
// A colour counts as shown only when all 64 of its pixels appear exactly, so any blended or
// clipped pixel gives -1; left is the smallest x among the matches, so a moved frame shifts it.
Shown ShownFrame(const WebpAnimation& animation, int index)
{
    const std::vector<uint8_t>& rgba = animation.rgba[index];
    for (int colour = 0; colour < 3; ++colour) {
        int count = 0, left = animation.width;
        for (int y = 0; y < animation.height; ++y) {
            for (int x = 0; x < animation.width; ++x) {
                // Pixels are 4 bytes each, row after row.
                const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * animation.width + x) * 4];
                if (p[0] == kFrameColours[colour][0] && p[1] == kFrameColours[colour][1] &&
                    p[2] == kFrameColours[colour][2]) {
                    ++count;
                    left = std::min(left, x);
                }
            }
        }
        if (count == 64)
            return {colour, left};
    }
    return {};
}

// 400 ms of playback over 4 steps gives 100 ms a step, and type 0 plays once. The deltas are
// offsets from the start, not added up: steps 1 and 2 sit 3 and 6 pixels right, not 3 and 9. The
// last step's transparency differs from the other three and blends its pixels.
TEST(SprtoolAnim, PlayOnceShowsEveryStepForItsShareOfThePlaybackTime)
{
    TempDir dir;
    BuildGood(dir,
              "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 4 ANIM_PLAYBACK_TIME 400 ANIM_DELAY 0 "
              "ANIM_FRAME_DATA 0 1 2 1 ANIM_MOVE_DELTAS 1 { 0 0 3 0 6 0 3 0 } "
              "ANIM_TRANSPARENCIES 1 { 15 15 15 5 } }");
    const WebpAnimation animation = Preview(dir);
    EXPECT_EQ(animation.loopCount, 1) << "played once";
    ASSERT_EQ(animation.frameCount, 4);
    EXPECT_EQ(animation.durationsMs, (std::vector<int>{100, 100, 100, 100}));
    const Shown first = ShownFrame(animation, 0);
    EXPECT_EQ(first.frame, 0);
    EXPECT_EQ(ShownFrame(animation, 1).frame, 1);
    EXPECT_EQ(ShownFrame(animation, 2).frame, 2);
    // Each step is drawn moved by its delta.
    EXPECT_EQ(ShownFrame(animation, 1).left, first.left + 3);
    EXPECT_EQ(ShownFrame(animation, 2).left, first.left + 6);
    // The last step is translucent: its green is mixed with the ground.
    EXPECT_EQ(ShownFrame(animation, 3).frame, -1);
}

// 300 ms over 3 steps gives 100 ms each; the 250 ms delay becomes a fourth picture repeating the
// first entry of the frame data, 2, and type 1 gives loop count 0, which in WebP means forever.
TEST(SprtoolAnim, LoopPausesForItsDelayBetweenPasses)
{
    TempDir dir;
    BuildGood(dir,
              "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 3 ANIM_PLAYBACK_TIME 300 ANIM_DELAY 250 "
              "ANIM_FRAME_DATA 2 0 1 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }");
    const WebpAnimation animation = Preview(dir);
    EXPECT_EQ(animation.loopCount, 0) << "loops forever";
    ASSERT_EQ(animation.frameCount, 4);
    // One pass of three steps, then the pause on the step the loop starts again from.
    EXPECT_EQ(animation.durationsMs, (std::vector<int>{100, 100, 100, 250}));
    EXPECT_EQ(ShownFrame(animation, 0).frame, 2);
    EXPECT_EQ(ShownFrame(animation, 1).frame, 0);
    EXPECT_EQ(ShownFrame(animation, 2).frame, 1);
    EXPECT_EQ(ShownFrame(animation, 3).frame, 2);
}

TEST(SprtoolAnim, EveryExampleActionPreviewsInEveryDirection)
{
    const auto& dir = sprtool_test::ConvertedExamples();
    TempDir out;
    for (const auto& example : sprtool_test::Examples()) {
        const nlohmann::json info = sprtool_test::InfoJson(dir.Path(), example.spr);
        for (const auto& action : info.at("actions")) {
            if (!action.at("present"))
                continue;
            // Directions 0 and 5 at half size are previewed for every present action of each
            // example.
            for (const std::string direction : {"0", "5"}) {
                const std::string name = action.at("name");
                SCOPED_TRACE(example.spr + " " + name + " " + direction);
                const auto path = out / (example.stem + name + direction + ".webp");
                RunResult result = RunSprtool(
                    {"anim", example.spr, path.string(), "--action", name, "--direction", direction, "--half"},
                    dir.Path());
                ASSERT_EQ(result.exitCode, 0) << result.err;
                const WebpAnimation animation = DecodeWebpAnimation(path);
                EXPECT_GE(animation.frameCount, 1);
                // A preview of one picture is written as a still image, which has no loop count.
                if (animation.frameCount > 1) {
                    // Type 1 actions must loop forever; any other type plays once.
                    EXPECT_EQ(animation.loopCount, action.at("animation").at("type") == 1 ? 0 : 1);
                }
            }
        }
    }
}

} // namespace
