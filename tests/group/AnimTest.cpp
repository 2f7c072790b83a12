/*
 * Tests the Anim record in four areas: Parse reading a script block through Token, Export writing
 * a block back out, FrameAt choosing a frame by step, and Advance stepping under a clock the test
 * controls. ParseBlock puts each block into a temporary file, parses it while capturing output,
 * and returns Parse's 1 or 0 with the printed text. ExportText goes the other way through a real
 * FILE. The parse tests cover truncation to 16 bits, defaults for lists with a count of 0, and how
 * arrays are filled when a block breaks off part way. AnimAdvance installs FakeClock through
 * SetAnimClock, so every time Advance records is the value of fakeNow.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "group/Anim.h"
#include "script/Point.h"
#include "script/Token.h"
#include "support/CapturedMessages.h"
#include "support/RunProgram.h"

namespace {

using testing_support::TempDir;

// Parses `block` (after the leading token every script starts with) and
// returns what Parse said plus everything it printed.
struct ParseOutcome {
    int result;
    std::string printed;
};

// The inner braces end Token's life before the captured output is taken and before dir is removed;
// messages, created first, holds everything Parse prints in the meantime.
ParseOutcome ParseBlock(Anim& anim, const std::string& block)
{
    TempDir dir;
    dir.WriteFile("anim.txt", "0\n" + block);
    std::string path = (dir / "anim.txt").string();
    testing_support::CapturedMessages messages;
    int result = 0;
    {
        Token token(path.c_str());
        result = anim.Parse(token);
    }
    return {result, messages.TakeOut()};
}

// Writes the record's Export output to a temporary file and returns it as text.
std::string ExportText(const Anim& anim)
{
    TempDir dir;
    std::string path = (dir / "out.txt").string();
    FILE* out = fopen(path.c_str(), "w");
    anim.Export(out);
    fclose(out);
    return dir.ReadFile("out.txt");
}

// Every field is set: ANIM_TYPE -1 and ANIM_PLAYBACK_TIME 70000 do not fit in 16 bits, and the
// three delta pairs and three transparencies fill both lists.
const char* kFullBlock =
    "ANIM 1 {\n"
    "  ANIM_TYPE -1 ANIM_NUM_FRAMES 3 ANIM_PLAYBACK_TIME 70000 ANIM_DELAY 250\n"
    "  ANIM_FRAME_DATA 4 5 6\n"
    "  ANIM_MOVE_DELTAS 1 { 1 -2 3 4 -5 6 }\n"
    "  ANIM_TRANSPARENCIES 1 { 7 8 9 }\n"
    "}\n";

TEST(AnimParse, ReadsEveryFieldKeepingLow16Bits)
{
    Anim anim;
    ParseOutcome outcome = ParseBlock(anim, kFullBlock);
    ASSERT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.printed, "");
    // -1 kept to 16 bits is 65535; likewise 70000 - 65536 = 4464 for playbackTime below.
    EXPECT_EQ(anim.type, 65535);
    EXPECT_EQ(anim.numFrames, 3);
    EXPECT_EQ(anim.playbackTime, 4464);
    EXPECT_EQ(anim.delay, 250);
    EXPECT_EQ(anim.frames[0], 4);
    EXPECT_EQ(anim.frames[2], 6);
    // Deltas are read as x, y pairs, so the third pair, the fifth and sixth numbers, is (-5, 6).
    EXPECT_EQ(anim.deltas[0].x, 1);
    EXPECT_EQ(anim.deltas[0].y, -2);
    EXPECT_EQ(anim.deltas[2].x, -5);
    EXPECT_EQ(anim.deltas[2].y, 6);
    EXPECT_EQ(anim.transparencies[1], 8);
}

TEST(AnimParse, ZeroCountListsKeepDefaults)
{
    Anim anim;
    // Move-delta and transparency lists with a count of 0 still hold numFrames entries: deltas
    // default to (0, 0) and transparencies to 15.
    ParseOutcome outcome = ParseBlock(anim,
                                      "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 0 ANIM_DELAY 0 "
                                      "ANIM_FRAME_DATA 1 0 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }");
    ASSERT_EQ(outcome.result, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(anim.deltas[i].x, 0);
        EXPECT_EQ(anim.deltas[i].y, 0);
        EXPECT_EQ(anim.transparencies[i], 15);
    }

    Anim empty;
    // Zero steps with an empty frame list still parse, and FrameAt on that record returns 0.
    outcome = ParseBlock(empty,
                         "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 0 ANIM_PLAYBACK_TIME 0 ANIM_DELAY 0 "
                         "ANIM_FRAME_DATA ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(empty.FrameAt(3), 0);
}

// Whatever point a block breaks off at, the record keeps numFrames entries in
// every array (the file writer stores all of them), with defaults where
// nothing was read.
TEST(AnimParse, FailuresLeaveConsistentRecords)
{
    struct Case {
        const char* name;
        const char* block;
        const char* message; // after the tokenizer's prefix
        uint16_t numFrames;
        uint16_t firstFrame;
    };
    // numFrames is whatever had been read when the block broke off: 0 before ANIM_NUM_FRAMES,
    // otherwise its value. firstFrame is the first frame number read, such as 9 before the bad
    // word, or 0 where none was read.
    const Case cases[] = {
        {"zero after ANIM", "ANIM 0 { ANIM_TYPE 0 }", "ANIM 0 is out of range: any number but 0 is allowed.", 0, 0},
        {"missing open brace", "ANIM 1 ANIM_TYPE 0", "Expected open brace missing", 0, 0},
        {"stops after the step count", "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 4 ANIM_PLAYBACK_TIME x",
         "Expected number not found", 4, 0},
        {"missing frame data keyword", "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 3 ANIM_PLAYBACK_TIME 1 ANIM_DELAY 0 3 4 5",
         "Expected keword ANIM_FRAME_DATA not found", 3, 0},
        {"word inside frame list",
         "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 3 ANIM_PLAYBACK_TIME 1 ANIM_DELAY 0 ANIM_FRAME_DATA 9 x 2",
         "Expected number not found", 3, 9},
        {"short delta list",
         "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 1 ANIM_DELAY 0 ANIM_FRAME_DATA 1 2 "
         "ANIM_MOVE_DELTAS 1 { 1 2 }",
         "Expected number not found", 2, 1},
        {"missing final brace",
         "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 2 ANIM_PLAYBACK_TIME 1 ANIM_DELAY 0 ANIM_FRAME_DATA 1 2 "
         "ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0",
         "Expected close brace missing", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Anim anim;
        ParseOutcome outcome = ParseBlock(anim, c.block);
        EXPECT_EQ(outcome.result, 0);
        // Only the part after the tokenizer's position prefix is matched, starting from its colon.
        EXPECT_NE(outcome.printed.find(std::string(":") + c.message + "\n"), std::string::npos) << outcome.printed;
        ASSERT_EQ(anim.numFrames, c.numFrames);
        // With no steps, no frame array is made, so there is nothing more to check.
        if (c.numFrames == 0) {
            EXPECT_EQ(anim.frames, nullptr);
            continue;
        }
        ASSERT_NE(anim.frames, nullptr);
        ASSERT_NE(anim.deltas, nullptr);
        ASSERT_NE(anim.transparencies, nullptr);
        EXPECT_EQ(anim.frames[0], c.firstFrame);
        for (uint16_t i = 0; i < anim.numFrames; ++i) {
            EXPECT_EQ(anim.transparencies[i], 15);
        }
    }
}

TEST(AnimParse, MessagesCarryTheTokenizerPrefix)
{
    Anim anim;
    ParseOutcome outcome = ParseBlock(anim, "ANIM 1 {\nANIM_NUM_FRAMES 2");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_NE(outcome.printed.find("line 3:Expected keword ANIM_TYPE not found"), std::string::npos) << outcome.printed;
}

TEST(AnimExport, WritesBlockThatParsesBack)
{
    Anim anim;
    ASSERT_EQ(ParseBlock(anim,
                         "ANIM 1 { ANIM_TYPE 1 ANIM_NUM_FRAMES 7 ANIM_PLAYBACK_TIME 700 ANIM_DELAY 65535 "
                         "ANIM_FRAME_DATA 0 1 2 3 4 5 6 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }")
                  .result,
              1);
    // Export writes both lists with count 1 and one entry per step, defaults included, even though
    // the parsed block gave count 0; the -3 9 set here appears as the last pair.
    anim.deltas[6] = POINT{-3, 9};
    std::string text = ExportText(anim);
    // Frame numbers and transparencies are written five to a line, each followed by a tab, so
    // seven steps take two lines.
    EXPECT_EQ(text,
              "\tANIM\t1\n"
              "\t{\n"
              "\t\tANIM_TYPE\t1\n"
              "\t\tANIM_NUM_FRAMES\t7\n"
              "\t\tANIM_PLAYBACK_TIME\t700\n"
              "\t\tANIM_DELAY\t65535\n"
              "\t\tANIM_FRAME_DATA\n\t\t\t0\t1\t2\t3\t4\t\n\t\t\t5\t6\t\n\n"
              "\t\tANIM_MOVE_DELTAS\t1\n\t\t{\n"
              "\t\t\t0 0\n\t\t\t0 0\n\t\t\t0 0\n\t\t\t0 0\n\t\t\t0 0\n\t\t\t0 0\n\t\t\t-3 9\n"
              "\n\t\t}\n"
              "\t\tANIM_TRANSPARENCIES\t1\n\t\t{\n\t\t\t15\t15\t15\t15\t15\t\n\t\t\t15\t15\t\n\t\t}\n\n"
              "\t}\n\n");

    // Parsing the exported text again must give back the same record.
    Anim again;
    ASSERT_EQ(ParseBlock(again, text).result, 1);
    EXPECT_EQ(again.type, 1);
    EXPECT_EQ(again.delay, 65535);
    EXPECT_EQ(again.playbackTime, 700);
    ASSERT_EQ(again.numFrames, 7);
    for (uint16_t i = 0; i < 7; ++i) {
        EXPECT_EQ(again.frames[i], i);
        EXPECT_EQ(again.deltas[i].x, anim.deltas[i].x);
        EXPECT_EQ(again.deltas[i].y, anim.deltas[i].y);
        EXPECT_EQ(again.transparencies[i], 15);
    }
}

TEST(AnimExport, RecordWithoutArraysWritesDefaults)
{
    Anim anim;
    // numFrames is set but no arrays exist, yet Export still writes one default per step: 0 for
    // frames and 15 for transparencies.
    anim.numFrames = 2;
    std::string text = ExportText(anim);
    EXPECT_NE(text.find("ANIM_FRAME_DATA\n\t\t\t0\t0\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("{\n\t\t\t15\t15\t\n"), std::string::npos) << text;
}

TEST(AnimFrameAt, WrapsAroundTheSteps)
{
    Anim anim;
    ASSERT_EQ(ParseBlock(anim,
                         "ANIM 1 { ANIM_TYPE 0 ANIM_NUM_FRAMES 5 ANIM_PLAYBACK_TIME 0 ANIM_DELAY 0 "
                         "ANIM_FRAME_DATA 10 11 12 13 14 ANIM_MOVE_DELTAS 0 ANIM_TRANSPARENCIES 0 }")
                  .result,
              1);
    // FrameAt wraps by the step count: 7 % 5 = 2 gives frames[2] = 12, while a record without
    // steps gives 0.
    EXPECT_EQ(anim.FrameAt(0), 10);
    EXPECT_EQ(anim.FrameAt(7), 12);
    EXPECT_EQ(Anim().FrameAt(7), 0);
}

// Time that FakeClock returns to Anim; each AnimAdvance test starts it at 1000.
uint32_t fakeNow = 0;
uint32_t FakeClock()
{
    return fakeNow;
}

// Installs FakeClock for each test with the time at 1000, then passes nullptr to SetAnimClock
// afterwards instead of leaving FakeClock installed.
class AnimAdvance : public testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 1000;
        SetAnimClock(FakeClock);
    }
    void TearDown() override { SetAnimClock(nullptr); }
};

// Play-once with three steps: each call returns the next step and stamps lastStepTime from the
// clock. Reaching 3, one past the last step, sets atEnd; a further call at 3 stays at 3 and sets
// stopped.
TEST_F(AnimAdvance, PlayOnceStopsAfterLastStep)
{
    Anim anim;
    anim.type = 0;
    anim.numFrames = 3;
    EXPECT_EQ(anim.Advance(0), 1);
    EXPECT_EQ(anim.lastStepTime, 1000u);
    EXPECT_EQ(anim.Advance(1), 2);
    EXPECT_EQ(anim.atEnd, 0);
    EXPECT_EQ(anim.Advance(2), 3);
    EXPECT_EQ(anim.atEnd, 1);
    EXPECT_EQ(anim.stopped, 0);
    EXPECT_EQ(anim.Advance(3), 3);
    EXPECT_EQ(anim.stopped, 1);
}

TEST_F(AnimAdvance, LoopPausesOrStopsAtEndOfPass)
{
    struct Case {
        const char* name;
        uint16_t numFrames;
        uint16_t delay;
        int32_t skipToEnd;
        int32_t current;
        int32_t expected;
        int32_t pausing;
        uint32_t resumeTime;
        int32_t stopped;
    };
    // Loop cases at fake time 1000: a pass ending with delay 300 wraps to 0 and pauses until 1000
    // + 300 = 1300. One step with no delay pauses until 61000, 60000 later. Several steps with no
    // delay wrap and stop, and skipToEnd jumps from 0 to the last step, 3.
    const Case cases[] = {
        {"mid pass", 4, 0, 0, 1, 2, 0, 0, 0},
        {"end with delay", 4, 300, 0, 3, 0, 1, 1300, 0},
        {"one step, no delay", 1, 0, 0, 0, 0, 1, 61000, 0},
        {"several steps, no delay", 4, 0, 0, 3, 0, 0, 0, 1},
        {"skip to end", 4, 0, 1, 0, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Anim anim;
        anim.type = 1;
        anim.numFrames = c.numFrames;
        anim.delay = c.delay;
        anim.skipToEnd = c.skipToEnd;
        anim.lastStepTime = 1;
        EXPECT_EQ(anim.Advance(c.current), c.expected);
        EXPECT_EQ(anim.pausing, c.pausing);
        EXPECT_EQ(anim.resumeTime, c.resumeTime);
        EXPECT_EQ(anim.stopped, c.stopped);
    }
}

// For type 2, Advance returns the current step, 2, unchanged.
TEST_F(AnimAdvance, OtherTypesHold)
{
    Anim anim;
    anim.type = 2;
    anim.numFrames = 4;
    anim.lastStepTime = 1;
    EXPECT_EQ(anim.Advance(2), 2);
}

} // namespace
