#include "sprtool_build/SpriteFolderFixture.h"
#include "support/TiffFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sprtool_build_test;
using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string SprName(const std::string& script)
{
    return script.substr(0, script.size() - 4) + ".spr";
}

// What framesmith writes when run by hand on each script of `scripts`.
void ConvertByHand(const fs::path& dir, const std::vector<std::string>& scripts)
{
    for (const std::string& script : scripts) {
        const std::string option = std::string("-") + script[1];
        const std::string id = std::to_string(std::stoi(script.substr(2, script.size() - 6)));
        RunResult result = RunProgram(FRAMESMITH_EXE, {option, id}, dir);
        ASSERT_EQ(result.exitCode, 0) << script << result.out;
    }
}

std::vector<std::string> FilesNamed(const fs::path& dir, const std::string& part)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(part) != std::string::npos)
            names.push_back(name);
    }
    return Sorted(names);
}

TEST(Build, ConvertsEveryKindReportsFailuresAndWritesWhatFramesmithWrites)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    // A broken script and a unit that lacks the frame of its third facing.
    dir.WriteFile("gg12.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE x }\n");
    dir.WriteFile("gu13.txt", FacedUnitScript());
    WriteFacedFrames(dir.Path() / "13", "gu13");
    fs::remove(dir / "13/gu13ma3.0.tif");
    // Not framesmith's names: left alone.
    dir.WriteFile("gu5.txt", "junk");
    dir.WriteFile("gc100.txt", "junk");
    dir.WriteFile("gq01.txt", "junk");

    TempDir byHand;
    fs::copy(dir.Path(), byHand.Path(), fs::copy_options::recursive);
    ConvertByHand(byHand.Path(), FixtureScripts());

    RunResult result = RunBuild(dir.Path(), {"-j", "3"});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(Sorted(ConvertedScripts(result.out)), Sorted({"gc008.txt", "gg09.txt", "gg12.txt", "gp07.txt",
                                                            "gu07.txt", "gu13.txt", "gx06.txt"}));
    const std::size_t summary = result.out.find("sprtool build: 5 converted, 0 skipped, 2 failed");
    ASSERT_NE(summary, std::string::npos) << result.out;
    const std::string tail = result.out.substr(summary);
    EXPECT_NE(tail.find("failed: good 12 (gg12.txt): framesmith -g 12\n"
                        "    ERR: gg12.txt line 1:Expected number not found\n"
                        "    Error in conversion process.\n"),
              std::string::npos)
        << tail;
    EXPECT_NE(tail.find("failed: unit 13 (gu13.txt): framesmith -u 13\n"
                        "    Could not locate ./13/gu13ma3.0.tif.  Aborting.\n"),
              std::string::npos)
        << tail;
    EXPECT_NE(tail.find("    framesmith exited with status 255\n"), std::string::npos) << tail;

    for (const std::string& script : FixtureScripts()) {
        const std::string written = ReadBinaryFile(dir / SprName(script));
        EXPECT_FALSE(written.empty()) << script;
        EXPECT_EQ(written, ReadBinaryFile(byHand / SprName(script))) << script;
    }
    EXPECT_EQ(FilesNamed(dir.Path(), ".spr"),
              Sorted({"gc008.spr", "gg09.spr", "gp07.spr", "gu07.spr", "gx06.spr"}));
}

TEST(Build, SecondRunConvertsNothingAndForceConvertsAll)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    RunResult first = RunBuild(dir.Path(), {});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(ConvertedScripts(first.out).size(), 5u);

    RunResult second = RunBuild(dir.Path(), {});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "sprtool build: 0 converted, 5 skipped, 0 failed in " +
                              second.out.substr(second.out.rfind(' ') + 1));
    EXPECT_TRUE(ConvertedScripts(second.out).empty());

    RunResult forced = RunBuild(dir.Path(), {"--force", "--quiet"});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_EQ(forced.out.rfind("sprtool build: 5 converted, 0 skipped, 0 failed in ", 0), 0u) << forced.out;
    EXPECT_EQ(forced.out.find("=="), std::string::npos) << "quiet shows no conversion output";
}

TEST(Build, ReconvertsExactlyTheSpritesThatUseAChangedFile)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> change;
        std::vector<std::string> reconverted;
    };
    const Case cases[] = {
        {"a frame of the projectile, in the folder it shares with the unit",
         [](const TempDir& d) { Touch(d / "7/gp07ma3.0.tif"); }, {"gp07.txt"}},
        {"a shadow frame", [](const TempDir& d) { Touch(d / "9/gg09s.0.tif"); }, {"gg09.txt"}},
        {"a hand-drawn half-size frame",
         [](const TempDir& d) {
             testing_support::WriteTiffRGBA(d / "9/gg09a.0.half.tif", 2, 2, std::vector<uint8_t>(16, 255));
             Touch(d / "9/gg09a.0.half.tif");
         },
         {"gg09.txt"}},
        {"a frame drawn as PNG",
         [](const TempDir& d) {
             d.WriteFile("9/gg09a.1.png", "");
             Touch(d / "9/gg09a.1.png");
             SetTimeFromNow(d / "9", -100);
         },
         {"gg09.txt"}},
        {"a script", [](const TempDir& d) { Touch(d / "gc008.txt"); }, {"gc008.txt"}},
        {"the imported script", [](const TempDir& d) { Touch(d / "anim1.txt"); },
         {"gp07.txt", "gu07.txt"}},
        {"files no conversion reads",
         [](const TempDir& d) {
             d.WriteFile("notes.txt", "");
             d.WriteFile("9/gu09ma1.0.tif", "");
             Touch(d / "notes.txt");
             Touch(d / "9/gu09ma1.0.tif");
             SetTimeFromNow(d / "9", -100);
         },
         {}},
        // A frame removed (or added) changes its folder, which may matter to either user of it.
        {"a file removed from a frames folder", [](const TempDir& d) { fs::remove(d / "6/gx06fa.0.tif"); },
         {"gx06.txt"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteSpriteFolder(dir.Path());
        ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
        AgeInputs(dir.Path());
        c.change(dir);

        RunResult dryRun = RunBuild(dir.Path(), {"--dry-run"});
        EXPECT_EQ(dryRun.exitCode, 0);
        std::vector<std::string> listed;
        for (const std::string& script : FixtureScripts()) {
            if (dryRun.out.find("(" + script + "): ") != std::string::npos)
                listed.push_back(script);
        }
        EXPECT_EQ(Sorted(listed), Sorted(c.reconverted)) << c.what << "\n" << dryRun.out;

        RunResult rebuild = RunBuild(dir.Path(), {});
        EXPECT_EQ(Sorted(ConvertedScripts(rebuild.out)), Sorted(c.reconverted)) << c.what << "\n" << rebuild.out;
        EXPECT_TRUE(ConvertedScripts(RunBuild(dir.Path(), {}).out).empty()) << c.what;
    }
}

TEST(Build, DryRunNamesTheReasonAndConvertsNothing)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
    AgeInputs(dir.Path());
    fs::remove(dir / "gc008.spr");
    Touch(dir / "gu07.txt");
    Touch(dir / "9/gg09a.0.tif");
    const std::string before = ReadBinaryFile(dir / "gu07.spr");

    RunResult result = RunBuild(dir.Path(), {"--dry-run"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "would convert city 8 (gc008.txt): gc008.spr is missing\n"
                          "would convert good 9 (gg09.txt): frame file '9/gg09a.0.tif' is newer than gg09.spr\n"
                          "would convert unit 7 (gu07.txt): gu07.txt is newer than gu07.spr\n"
                          "sprtool build: 3 to convert, 2 up to date (dry run)\n");
    EXPECT_FALSE(fs::exists(dir / "gc008.spr"));
    EXPECT_EQ(ReadBinaryFile(dir / "gu07.spr"), before);

    RunResult forced = RunBuild(dir.Path(), {"--dry-run", "--force"});
    EXPECT_NE(forced.out.find("would convert effect 6 (gx06.txt): --force\n"), std::string::npos) << forced.out;
}

TEST(Build, FailedConversionKeepsTheOldSpriteFile)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
    const std::string unit = ReadBinaryFile(dir / "gu07.spr");
    const std::string city = ReadBinaryFile(dir / "gc008.spr");
    const std::string good = ReadBinaryFile(dir / "gg09.spr");
    AgeInputs(dir.Path());

    // A script error, a missing faced frame (framesmith ends midway, after
    // encoding the other facings), and a shadow it rejects after reading the frame.
    dir.WriteFile("gc008.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE x");
    Touch(dir / "gc008.txt");
    fs::remove(dir / "7/gu07ma5.0.tif");
    testing_support::WriteTiffRGBA(dir / "9/gg09s.0.tif", 4, 4, std::vector<uint8_t>(64, 128));
    Touch(dir / "9/gg09s.0.tif");

    RunResult result = RunBuild(dir.Path(), {"-j", "2"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find(" 3 failed in "), std::string::npos) << result.out;
    EXPECT_EQ(ReadBinaryFile(dir / "gu07.spr"), unit);
    EXPECT_EQ(ReadBinaryFile(dir / "gc008.spr"), city);
    EXPECT_EQ(ReadBinaryFile(dir / "gg09.spr"), good);
    // No temporary file left beside them either.
    EXPECT_EQ(FilesNamed(dir.Path(), ".spr"),
              Sorted({"gc008.spr", "gg09.spr", "gp07.spr", "gu07.spr", "gx06.spr"}));

    // Still out of date, so the next build tries them again.
    EXPECT_EQ(Sorted(ConvertedScripts(RunBuild(dir.Path(), {}).out)), Sorted({"gc008.txt", "gg09.txt", "gu07.txt"}));
}

TEST(Build, MessagesOfASuccessfulConversionAreInTheSummary)
{
    // framesmith reports a missing frame of a plain sprite and still succeeds.
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    dir.WriteFile("gg09.txt", GoodScript(2));
    RunResult result = RunBuild(dir.Path(), {"--quiet"});
    EXPECT_EQ(result.exitCode, 0);
    const std::string summary = result.out.substr(result.out.find("sprtool build: 5 converted, 0 skipped, 0 failed"));
    EXPECT_EQ(summary.substr(summary.find('\n') + 1),
              "converted with messages: good 9 (gg09.txt)\n    Could not find ./9/gg09a.1.tif.\n");
}

} // namespace
