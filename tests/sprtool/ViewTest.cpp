/*
 * Runs `sprtool view` in a temporary folder holding copies of converted example sprites, then
 * reads the HTML page it writes. The first test checks that file names reach the page only inside
 * the embedded JSON, with their angle brackets escaped. The second parses the data between the
 * `sprite-data` element's opening tag and the next `</script>` and checks that it is still valid
 * JSON. The third checks refusals: each one exits with status 1, prints an exact message on stderr
 * and writes no page.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SprtoolTestSupport.h"

namespace {

using sprtool_test::ConvertedExamples;
using sprtool_test::Examples;
using sprtool_test::RunSprtool;
using testing_support::RunResult;
using testing_support::TempDir;

// The page's own behaviour is tested in a browser (tests/viewer); these check
// the command: what it reads, what it refuses and that names stay text.
TEST(SprtoolView, WritesOnePageForAFolderWithNamesAsText)
{
    TempDir dir;
    for (const auto& example : Examples())
        std::filesystem::copy_file(ConvertedExamples() / example.spr, dir / example.spr);
    // A file name that is markup. It is copied from a real example, so it is a valid sprite and
    // counts among the files the page lists.
    const std::string hostile = "<img src=x onerror=alert(1)>";
    std::filesystem::copy_file(ConvertedExamples() / Examples().front().spr, dir / (hostile + ".spr"));
    // Not a .spr file, so it is left out of the count. With the examples plus the hostile copy,
    // the expected line at 28 says Examples().size() + 1 sprite files.
    dir.WriteFile("notes.txt", "not a sprite");

    RunResult result = RunSprtool({"view", ".", "-o", "page.html"}, dir.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "page.html: " + std::to_string(Examples().size() + 1) + " sprite files\n");
    const std::string page = dir.ReadFile("page.html");
    EXPECT_EQ(page.find(hostile), std::string::npos) << "a name reached the markup";
    EXPECT_NE(page.find("\\u003cimg src=x onerror=alert(1)\\u003e"), std::string::npos);
    for (const auto& example : Examples())
        EXPECT_NE(page.find("\"name\":\"" + example.stem + "\""), std::string::npos) << example.stem;
    // Finding no "://" anywhere means the page loads no script, style or image from a URL.
    EXPECT_EQ(page.find("://"), std::string::npos) << "the page refers to nothing outside itself";

    // Files named one by one give the same page for them.
    const auto& first = Examples().front();
    // Here a single file is given instead of a folder, so the page is built from a file list
    // rather than a folder scan.
    result = RunSprtool({"view", first.spr, "-o", "one.html"}, dir.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(dir.ReadFile("one.html").find("\"name\":\"" + first.stem + "\""), std::string::npos);
}

// A path may hold the text of the page's own markers; the data keeps it as
// text and the script still lands in its element.
TEST(SprtoolView, PathHoldingThePageMarkersStaysData)
{
    TempDir dir;
    const auto& example = Examples().front();
    // A folder named with the page's marker text. If the command replaced markers after inserting
    // the data, this path would be replaced too.
    const std::string folder = "*@SCRIPT@*";
    std::filesystem::create_directories(dir / folder);
    std::filesystem::copy_file(ConvertedExamples() / example.spr, dir / folder / example.spr);
    const std::string path = "./" + folder + "/" + example.spr;

    RunResult result = RunSprtool({"view", path, "-o", "page.html"}, dir.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = dir.ReadFile("page.html");
    const std::string open = "id=\"sprite-data\">";
    const std::size_t start = page.find(open);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = page.find("</script>", start);
    ASSERT_NE(end, std::string::npos);
    // With allow_exceptions false, bad JSON gives a discarded value instead of throwing, so the
    // assertion below can report it.
    const auto data =
        nlohmann::json::parse(page.substr(start + open.size(), end - start - open.size()), nullptr, false);
    ASSERT_FALSE(data.is_discarded()) << "the embedded data is no longer JSON";
    // The recorded file path is the one given on the command line, keeping the leading "./" and
    // the marker folder unchanged.
    EXPECT_EQ(data["files"][0]["info"]["file"], path);
    // The search starts at the data's closing tag, so it only passes if the script that parses the
    // data comes after it.
    EXPECT_NE(page.find("JSON.parse(", end), std::string::npos) << "the script is missing after the data";
}

TEST(SprtoolView, RefusesFoldersWithoutSpritesAndTwoFilesOfOneName)
{
    TempDir dir;
    const auto& example = Examples().front();
    std::filesystem::create_directories(dir / "empty");
    std::filesystem::create_directories(dir / "other");
    std::filesystem::copy_file(ConvertedExamples() / example.spr, dir / example.spr);
    // The same sprite under the same stem in two places, so the second case below gives two files
    // of one name.
    std::filesystem::copy_file(ConvertedExamples() / example.spr, dir / "other" / example.spr);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"view", "empty", "-o", "out.html"}, "sprtool: empty: holds no .spr files\n"},
        {{"view", example.spr, "other", "-o", "out.html"},
         "sprtool: other/" + example.spr + ": another file given is also called \"" + example.stem + "\"\n"},
    };
    for (const Case& c : cases) {
        RunResult result = RunSprtool(c.args, dir.Path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.error);
        // On each refusal the output page is not created, not even partly.
        EXPECT_FALSE(dir.Exists("out.html"));
    }
}

} // namespace
