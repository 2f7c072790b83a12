/*
 * Runs `sprtool build` on a fixture folder of framesmith scripts and frames, checking its exit
 * status, summary line and the .spr files it writes. The outputs are compared byte for byte with
 * framesmith run by hand on a copy of the same folder. Other tests change one input after a first
 * build and check that a dry run and the next build pick exactly the affected scripts. Those
 * checks depend on records in .built-from/<script>.inputs, which hold one line per input: kind,
 * size, time, hash and path. Further tests cover damaged records, changes that size and time
 * cannot reveal, failures that keep the old output, and check errors, warnings and notes.
 */
#include "sprtool_build/SpriteFolderFixture.h"
#include "support/PngFixture.h"
#include "support/TiffFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sprtool_build_test;
using testing_support::ReadBinaryFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Takes the vector by value and returns it sorted, so comparisons ignore the order in which the
// build reports scripts.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string SprName(const std::string& script)
{
    // Swaps the four-character ".txt" ending for ".spr", for example "gg09.txt" becomes
    // "gg09.spr".
    return script.substr(0, script.size() - 4) + ".spr";
}

// What framesmith writes when run by hand on each script of `scripts`.
void ConvertByHand(const fs::path& dir, const std::vector<std::string>& scripts)
{
    for (const std::string& script : scripts) {
        // The option is the script name's second letter, so "gu07.txt" gives "-u".
        const std::string option = std::string("-") + script[1];
        // The digits between the two-letter prefix and ".txt", without leading zeros. For example,
        // "gc008.txt" has size 9, so substr(2, 3) is "008", which stoi turns into 8.
        const std::string id = std::to_string(std::stoi(script.substr(2, script.size() - 6)));
        // framesmith runs inside the folder, so it reads the frames and writes the .spr file
        // there.
        RunResult result = RunProgram(FRAMESMITH_EXE, {option, id}, dir);
        ASSERT_EQ(result.exitCode, 0) << script << result.out;
    }
}

std::vector<std::string> FilesNamed(const fs::path& dir, const std::string& part)
{
    std::vector<std::string> names;
    // Only the folder's top level is listed. A name matches if it contains `part` anywhere, so
    // ".spr" would also match a temporary file such as "x.spr.tmp".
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
    // The copy is taken before the build runs, so the hand conversion sees exactly the inputs the
    // build sees.
    fs::copy(dir.Path(), byHand.Path(), fs::copy_options::recursive);
    ConvertByHand(byHand.Path(), FixtureScripts());

    RunResult result = RunBuild(dir.Path(), {"-j", "3"});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The broken scripts appear here as well: the build reports every script it tried, failed ones
    // included. gu5, gc100 and gq01 never appear.
    EXPECT_EQ(Sorted(ConvertedScripts(result.out)),
              Sorted({"gc008.txt", "gg09.txt", "gg12.txt", "gp07.txt", "gu07.txt", "gu13.txt", "gx06.txt"}));
    const std::size_t summary = result.out.find("sprtool build: 5 converted, 0 skipped, 2 failed");
    ASSERT_NE(summary, std::string::npos) << result.out;
    const std::string tail = result.out.substr(summary);
    // Each failure names the sprite kind, id, script and framesmith command line, followed by
    // framesmith's output indented by four spaces.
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
    // The two failed scripts leave no .spr file, and the build leaves no temporary file behind.
    EXPECT_EQ(FilesNamed(dir.Path(), ".spr"), Sorted({"gc008.spr", "gg09.spr", "gp07.spr", "gu07.spr", "gx06.spr"}));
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
    EXPECT_EQ(second.out,
              "sprtool build: 0 converted, 5 skipped, 0 failed in " + second.out.substr(second.out.rfind(' ') + 1));
    EXPECT_TRUE(ConvertedScripts(second.out).empty());

    RunResult forced = RunBuild(dir.Path(), {"--force", "--quiet"});
    EXPECT_EQ(forced.exitCode, 0);
    // rfind(..., 0) == 0 checks that the output starts with this summary.
    EXPECT_EQ(forced.out.rfind("sprtool build: 5 converted, 0 skipped, 0 failed in ", 0), 0u) << forced.out;
    EXPECT_EQ(forced.out.find("=="), std::string::npos) << "quiet shows no conversion output";
}

TEST(Build, ReconvertsExactlyTheSpritesThatUseAChangedFile)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> change;
        std::vector<std::string> reconverted;
        // Only the redrawn half-frame case sets this, so that the file already exists at the first
        // build.
        std::function<void(const TempDir&)> before = nullptr; // added to the folder before the first build
    };
    const auto writeHalf = [](const TempDir& d, uint8_t level) {
        // A 2×2 RGBA image is 16 bytes, all set to `level`.
        testing_support::WriteTiffRGBA(d / "9/gg09a.0.half.tif", 2, 2, std::vector<uint8_t>(16, level));
    };
    const Case cases[] = {
        {"a frame of the projectile, in the folder it shares with the unit",
         [](const TempDir& d) {
             // gp07 and gu07 share folder 7, but a frame named gp07 reconverts the projectile
             // alone.
             Touch(d / "7/gp07ma3.0.tif");
         },
         {"gp07.txt"}},
        {"a shadow frame",
         [](const TempDir& d) {
             Touch(d / "9/gg09s.0.tif");
         },
         {"gg09.txt"}},
        {"a hand-drawn half-size frame",
         [](const TempDir& d) {
             // The half-size frame is new here, so adding it counts as a change even though the
             // first build never saw it.
             testing_support::WriteTiffRGBA(d / "9/gg09a.0.half.tif", 2, 2, std::vector<uint8_t>(16, 255));
             Touch(d / "9/gg09a.0.half.tif");
         },
         {"gg09.txt"}},
        {"a hand-drawn half-size frame redrawn",
         [&](const TempDir& d) {
             // The half-size frame was written with level 255 before the first build. It now
             // changes to 200 with the same size.
             writeHalf(d, 200);
             Touch(d / "9/gg09a.0.half.tif");
         },
         {"gg09.txt"},
         [&](const TempDir& d) {
             writeHalf(d, 255);
         }},
        {"a frame drawn as PNG",
         [](const TempDir& d) {
             d.WriteFile("9/gg09a.1.png", "");
             Touch(d / "9/gg09a.1.png");
             // The folder's time is set back after the file is added, so only the file itself can
             // mark the sprite as changed.
             SetTimeFromNow(d / "9", -100);
         },
         {"gg09.txt"}},
        {"a sheet and its frame map",
         [](const TempDir& d) {
             d.WriteFile("9/gg09a.sheet.png", "");
             d.WriteFile("9/gg09a.sheet.json", "");
             Touch(d / "9/gg09a.sheet.png");
             Touch(d / "9/gg09a.sheet.json");
             SetTimeFromNow(d / "9", -100);
         },
         {"gg09.txt"}},
        {"a script",
         [](const TempDir& d) {
             Touch(d / "gc008.txt");
         },
         {"gc008.txt"}},
        {"the imported script",
         [](const TempDir& d) {
             // anim1.txt is imported by both gp07.txt and gu07.txt, so both are reconverted.
             Touch(d / "anim1.txt");
         },
         {"gp07.txt", "gu07.txt"}},
        {"files no conversion reads",
         [](const TempDir& d) {
             d.WriteFile("notes.txt", "");
             d.WriteFile("9/gu09ma1.0.tif", "");
             Touch(d / "notes.txt");
             Touch(d / "9/gu09ma1.0.tif");
             // An unrelated note and a frame of a unit with no script are added. Neither is read
             // by any conversion, so nothing is reconverted.
             SetTimeFromNow(d / "9", -100);
         },
         {}},
        // A frame removed (or added) changes its folder, which may matter to either user of it.
        {"a file removed from a frames folder",
         [](const TempDir& d) {
             fs::remove(d / "6/gx06fa.0.tif");
         },
         {"gx06.txt"}},
        {"a sprite file replaced by hand",
         [](const TempDir& d) {
             // The output's own size and time are recorded, so a hand-made replacement of the .spr
             // is noticed.
             d.WriteFile("gc008.spr", "by hand");
         },
         {"gc008.txt"}},
        {"a damaged record",
         [](const TempDir& d) {
             // The header is kept but the rest of the record is garbage, which counts as having no
             // record.
             d.WriteFile(".built-from/gg09.inputs", "sprtool build inputs 1\nx");
         },
         {"gg09.txt"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteSpriteFolder(dir.Path());
        if (c.before)
            c.before(dir);
        ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0) << c.what;
        c.change(dir);

        // The dry run's "(script): " entries must name exactly the scripts the real rebuild then
        // converts.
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
        // A third build converts nothing, which shows the rebuild wrote fresh records.
        EXPECT_TRUE(ConvertedScripts(RunBuild(dir.Path(), {}).out).empty()) << c.what;
    }
}

TEST(Build, ADamagedRecordMeansConvertingAgain)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
    const fs::path record = dir / ".built-from/gg09.inputs";
    const std::string good = ReadBinaryFile(record);
    // The offset just past the newline that ends the "output" line, which is where the first input
    // line starts.
    const std::size_t firstInput = good.find('\n', good.find("output\t")) + 1;
    const std::string header = good.substr(0, good.find('\n') + 1);
    const std::string outputLine = good.substr(header.size(), firstInput - header.size());
    // Each case overwrites only gg09's record with damaged text. The build must treat it as out of
    // date, without failing or touching other sprites.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"header only", header},
        {"cut in the middle of a line", good.substr(0, firstInput + 9)},
        {"a size beyond 64 bits", header + outputLine + "script\t99999999999999999999999\t1\t-\tgg09.txt\n"},
        {"a time that is no number", header + outputLine + "script\t1\tyesterday\t-\tgg09.txt\n"},
        {"an escape cut short", header + outputLine + "script\t1\t1\t-\tgg09.txt%4\n"},
        {"an unknown kind", header + outputLine + "picture\t1\t1\t-\tgg09.txt\n"},
        {"a path with no fields before it", header + outputLine + "gg09.txt\n"},
        {"binary bytes", header + std::string("\0\xff\t\t\t\t\n\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::WriteBinaryFile(record, c.text);
        const RunResult rebuild = RunBuild(dir.Path(), {});
        EXPECT_EQ(rebuild.exitCode, 0) << rebuild.out << rebuild.err;
        EXPECT_EQ(ConvertedScripts(rebuild.out), std::vector<std::string>{"gg09.txt"}) << rebuild.out;
    }
    // After the loop, a clean build converts nothing, so the last rebuild left a valid record.
    EXPECT_TRUE(ConvertedScripts(RunBuild(dir.Path(), {}).out).empty());
}

// The record's hash column for every input: "-" where size and time tell.
std::vector<std::string> RecordedHashes(const fs::path& record)
{
    std::vector<std::string> hashes;
    std::istringstream lines(ReadBinaryFile(record));
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        // The output's own line has no hash column to report.
        if (line.rfind("output\t", 0) == 0)
            continue;
        // kind, size, time, hash, path
        std::size_t at = 0;
        // Skips past three tabs (kind, size, time). Only the first character of the hash field is
        // kept, which is either "-" or the start of a hash.
        for (int field = 0; field < 3; ++field)
            at = line.find('\t', at) + 1;
        hashes.push_back(line.substr(at, 1));
    }
    return hashes;
}

TEST(Build, ChangesThatSizeAndTimeHideAreConverted)
{
    // The frame's new contents keep its size, and its time does not move
    // forward: an edit within the same tick of the file clock as the build
    // read it, or an older copy put back with its time (cp -p, unzip).
    struct Case {
        const char* what;
        // +2 puts the frame ahead of the build's clock, inside the tick in which it could still
        // change. −100 puts it well before the build.
        int secondsFromNow; // the frame's time when the first build examines it
        std::function<void(const TempDir&, const fs::path& olderCopy)> change;
    };
    const Case cases[] = {
        {"an edit within the same tick", 2,
         [](const TempDir& d, const fs::path&) {
             const fs::file_time_type time = fs::last_write_time(d / "9/gg09a.0.tif");
             WriteFrame(d / "9/gg09a.0.tif", 33);
             // New contents of the same size, with the old time restored, so neither recorded
             // field changes.
             fs::last_write_time(d / "9/gg09a.0.tif", time);
         }},
        {"an older copy put back with cp -p", -100,
         [](const TempDir& d, const fs::path& olderCopy) {
             ASSERT_EQ(
                 RunProgram("/bin/cp", {"-p", olderCopy.string(), (d / "9/gg09a.0.tif").string()}, d.Path()).exitCode,
                 0);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteSpriteFolder(dir.Path());
        TempDir older;
        WriteFrame(older / "gg09a.0.tif", 33);
        SetTimeFromNow(older / "gg09a.0.tif", -1000);
        // The older copy has the same size as the current frame, so only its contents differ.
        ASSERT_EQ(fs::file_size(older / "gg09a.0.tif"), fs::file_size(dir / "9/gg09a.0.tif"));
        SetTimeFromNow(dir / "9/gg09a.0.tif", c.secondsFromNow);
        ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0) << c.what;
        const std::string before = ReadBinaryFile(dir / "gg09.spr");

        c.change(dir, older / "gg09a.0.tif");
        RunResult rebuild = RunBuild(dir.Path(), {});
        EXPECT_EQ(ConvertedScripts(rebuild.out), std::vector<std::string>{"gg09.txt"}) << c.what << rebuild.out;
        // The rebuilt sprite differs from the first one, so the new frame contents were really
        // read.
        EXPECT_NE(ReadBinaryFile(dir / "gg09.spr"), before) << c.what;
        EXPECT_TRUE(ConvertedScripts(RunBuild(dir.Path(), {}).out).empty()) << c.what;
    }
}

TEST(Build, InputsOutsideTheClocksTickAreRecordedWithoutHashes)
{
    // So that a build with nothing changed only stats them.
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    // Setting the inputs back in time puts them before the clock's tick, so they are recorded by
    // size and time only.
    AgeInputs(dir.Path());
    ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
    const std::vector<std::string> hashes = RecordedHashes(dir / ".built-from/gu07.inputs");
    EXPECT_EQ(hashes, std::vector<std::string>(7, "-")); // script, import, five frames

    // A frame in the clock's tick (here: dated ahead of it) is hashed, and
    // the next build, with nothing changed, converts nothing.
    SetTimeFromNow(dir / "7/gu07ma2.0.tif", 2);
    RunResult touched = RunBuild(dir.Path(), {"--quiet"});
    // Only gu07 uses the frame, so 1 sprite is converted and the other 4 are skipped.
    EXPECT_NE(touched.out.find("1 converted, 4 skipped"), std::string::npos) << touched.out;
    const std::vector<std::string> after = RecordedHashes(dir / ".built-from/gu07.inputs");
    // Only the frame dated ahead gets a hash. The six others keep "-".
    EXPECT_EQ(std::count(after.begin(), after.end(), "-"), 6);
    EXPECT_TRUE(ConvertedScripts(RunBuild(dir.Path(), {}).out).empty());
}

TEST(Build, DryRunNamesTheReasonAndConvertsNothing)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
    fs::remove(dir / "gc008.spr");
    Touch(dir / "gu07.txt");
    Touch(dir / "9/gg09a.0.tif");
    const std::string before = ReadBinaryFile(dir / "gu07.spr");

    RunResult result = RunBuild(dir.Path(), {"--dry-run"});
    EXPECT_EQ(result.exitCode, 0);
    // Each reason names the first change found. A missing output, a changed frame and a changed
    // script each give their own wording. Touching the script gives "gu07.txt changed", not a
    // frame message.
    EXPECT_EQ(result.out,
              "would convert city 8 (gc008.txt): gc008.spr is missing\n"
              "would convert good 9 (gg09.txt): frame file '9/gg09a.0.tif' changed\n"
              "would convert unit 7 (gu07.txt): gu07.txt changed\n"
              "sprtool build: 3 to convert, 2 up to date (dry run)\n");
    EXPECT_FALSE(fs::exists(dir / "gc008.spr"));
    // The dry run removed nothing and wrote nothing. gc008.spr is still missing and gu07.spr is
    // unchanged.
    EXPECT_EQ(ReadBinaryFile(dir / "gu07.spr"), before);

    RunResult forced = RunBuild(dir.Path(), {"--dry-run", "--force"});
    // With --force the reason is the option itself, even for a sprite that is up to date.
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

    // A script error, a missing faced frame (framesmith ends midway, after
    // encoding the other facings), and a shadow it rejects after reading the frame.
    dir.WriteFile("gc008.txt", "0 UNIT_SPRITE { UNIT_SPRITE_MOVE x");
    Touch(dir / "gc008.txt");
    fs::remove(dir / "7/gu07ma5.0.tif");
    // A 4×4 shadow frame of grey 128, which framesmith reads and then rejects.
    testing_support::WriteTiffRGBA(dir / "9/gg09s.0.tif", 4, 4, std::vector<uint8_t>(64, 128));
    Touch(dir / "9/gg09s.0.tif");

    // With two jobs at once, all three failures are still counted and none of them damages an old
    // file.
    RunResult result = RunBuild(dir.Path(), {"-j", "2"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find(" 3 failed in "), std::string::npos) << result.out;
    EXPECT_EQ(ReadBinaryFile(dir / "gu07.spr"), unit);
    EXPECT_EQ(ReadBinaryFile(dir / "gc008.spr"), city);
    EXPECT_EQ(ReadBinaryFile(dir / "gg09.spr"), good);
    // No temporary file left beside them either.
    EXPECT_EQ(FilesNamed(dir.Path(), ".spr"), Sorted({"gc008.spr", "gg09.spr", "gp07.spr", "gu07.spr", "gx06.spr"}));

    // Still out of date, so the next build tries them again.
    EXPECT_EQ(Sorted(ConvertedScripts(RunBuild(dir.Path(), {}).out)), Sorted({"gc008.txt", "gg09.txt", "gu07.txt"}));
}

TEST(Build, ACheckErrorFailsTheBuildAndTheSpriteIsStillWritten)
{
    // framesmith reports a missing frame of a plain sprite and still succeeds;
    // `sprtool check` points at the sprite block that asks for it, and that
    // error fails the build.
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    // GoodScript(2) gives a script that asks for a frame the folder does not have, 9/gg09a.1.tif.
    dir.WriteFile("gg09.txt", GoodScript(2));
    RunResult result = RunBuild(dir.Path(), {"--quiet"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string summary = result.out.substr(result.out.find("sprtool build: 5 converted, 0 skipped, 0 failed"));
    // After the summary line come framesmith's message for the converted sprite, then check's
    // error with line and column in the script.
    EXPECT_EQ(summary.substr(summary.find('\n') + 1),
              "converted with messages: good 9 (gg09.txt)\n    Could not find ./9/gg09a.1.tif.\n"
              "check failed: good 9 (gg09.txt)\n"
              "    gg09.txt:2:3: error: frame file 9/gg09a.1.tif is missing (its frame stays empty)\n");
    EXPECT_FALSE(ReadBinaryFile(dir / "gg09.spr").empty());
}

TEST(Build, WarningsFailTheBuildOnlyWhenAsked)
{
    // Art on the frame's edge is a warning of check.
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    // A fully opaque 4×4 frame, so its art reaches every edge.
    testing_support::WriteTiffRGBA(dir / "9/gg09a.0.tif", 4, 4, std::vector<uint8_t>(64, 255));
    RunResult plain = RunBuild(dir.Path(), {"--quiet"});
    EXPECT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_NE(plain.out.find("check: good 9 (gg09.txt)\n    gg09.txt:2:3: warning: 9/gg09a.0.tif: art touches"),
              std::string::npos)
        << plain.out;

    // --force makes every sprite convert again instead of being skipped as up to date.
    RunResult strict = RunBuild(dir.Path(), {"--quiet", "--force", "--warnings-as-errors"});
    EXPECT_EQ(strict.exitCode, 1) << strict.out;
    EXPECT_NE(strict.out.find("check failed: good 9 (gg09.txt)\n    gg09.txt:2:3: warning: "), std::string::npos)
        << strict.out;
    // The other sprites check clean, and every sprite is written.
    EXPECT_EQ(strict.out.find("check failed: unit"), std::string::npos) << strict.out;
    EXPECT_NE(strict.out.find("sprtool build: 5 converted, 0 skipped, 0 failed"), std::string::npos) << strict.out;

    // A note is shown and fails nothing: a frame file read in place of its cell of a sheet.
    TempDir noted;
    WriteSpriteFolder(noted.Path());
    noted.WriteFile("gg09.txt", GoodScript(2));
    // An 8×4 sheet of zeros beside the separate frame file 9/gg09a.0.tif, so the frame file is
    // read instead of its cell.
    testing_support::WritePng(noted / "9/gg09a.sheet.png", 8, 4, std::vector<uint32_t>(32, 0));
    RunResult withNote = RunBuild(noted.Path(), {"--quiet", "--warnings-as-errors"});
    // Even with --warnings-as-errors a note fails nothing, so the exit status stays 0.
    EXPECT_EQ(withNote.exitCode, 0) << withNote.out;
    EXPECT_NE(withNote.out.find("note: 9/gg09a.0.tif is read in place of its cell of 9/gg09a.sheet.png"),
              std::string::npos)
        << withNote.out;
}

TEST(Build, ATruncatedScriptFailsAndIsNamedWithItsSpot)
{
    TempDir dir;
    WriteSpriteFolder(dir.Path());
    ASSERT_EQ(RunBuild(dir.Path(), {"--quiet"}).exitCode, 0);
    const std::string before = ReadBinaryFile(dir / "gg09.spr");
    // 36 characters with no closing braces. This changes the script's size, so the build notices
    // it without a touch.
    dir.WriteFile("gg09.txt", "0 GOOD_SPRITE { GOOD_SPRITE_IDLE 1 {");

    RunResult result = RunBuild(dir.Path(), {"--quiet"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string summary = result.out.substr(result.out.find("sprtool build: 0 converted, 4 skipped, 1 failed"));
    // Both framesmith and check report the error. Check points at column 37, one past the script's
    // last character, where the file ends.
    EXPECT_EQ(summary.substr(summary.find('\n') + 1),
              "failed: good 9 (gg09.txt): framesmith -g 9\n"
              "    ERR: gg09.txt line 1:Expected keword SPRITE_NUM_FRAMES not found\n"
              "    Error in conversion process.\n"
              "check failed: good 9 (gg09.txt)\n"
              "    gg09.txt:1:37: error: Expected keword SPRITE_NUM_FRAMES not found (expected SPRITE_NUM_FRAMES, "
              "found end of file)\n");
    // The failed conversion leaves the previous gg09.spr in place.
    EXPECT_EQ(ReadBinaryFile(dir / "gg09.spr"), before);
}

} // namespace
