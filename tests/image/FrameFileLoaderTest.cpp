/*
 * Tests LoadFrameFile, whose FrameFileLoad result either succeeds, with or without a frame, or
 * fails with a reason, while FrameFileRead names the file actually opened. Every load goes through
 * LoadQuietly, so each test also checks that the loader prints nothing and says everything through
 * Reason(). The tests cover absent paths, a TIFF read directly or from its PNG neighbour, files of
 * another kind told apart by their opening bytes, and TIFFs or special files that cannot be used.
 */
#include "image/FrameFileLoader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/CapturedMessages.h"
#include "support/PngFixture.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::CapturedMessages;
using testing_support::TempDir;

// Loads path through a message sink, which must stay empty whatever the
// outcome: every word goes into the reason.
FrameFileLoad LoadQuietly(const std::string& path)
{
    CapturedMessages messages;
    FrameFileLoad load = LoadFrameFile(path.c_str());
    // EXPECT rather than ASSERT, so the load is still returned and the caller's own checks run
    // after a stray message.
    EXPECT_EQ(messages.TakeOut(), "");
    EXPECT_EQ(messages.TakeErr(), "");
    return load;
}

// All six pixels of the 3 x 2 frame hold one value, and options defaults to empty so callers set
// only the field they change.
void WriteFrame(const TempDir& dir, const std::string& name, const testing_support::TiffOptions& options = {})
{
    testing_support::WriteTiffRGBA(dir / name, 3, 2, testing_support::PixelBytes(std::vector<uint32_t>(6, 0xFF0000FF)),
                                   options);
}

// An empty path, a missing file and a file in a missing directory all count as success with no
// frame and no file read: absence is not an error.
TEST(FrameFileLoader, AbsentFilesAreMissingWithoutAWord)
{
    TempDir dir;
    for (const std::string& path : {std::string(), (dir / "none.tif").string(), (dir / "no/dir/x.tif").string()}) {
        SCOPED_TRACE(path);
        const FrameFileLoad load = LoadQuietly(path);
        ASSERT_TRUE(load) << load.Reason();
        EXPECT_FALSE(load.Value().has_value());
        EXPECT_EQ(FrameFileRead(load), "");
    }
}

// A NAME.tif that is not there is read from NAME.png, and the load names the
// file it read, whether that gave a frame or not.
TEST(FrameFileLoader, AFrameLoadsWithItsSizeAndTheFileRead)
{
    TempDir dir;
    WriteFrame(dir, "f.tif");
    testing_support::WritePng(dir / "p.png", 3, 2, std::vector<uint32_t>(6, 0xFF0000FF));
    dir.WriteFile("bad.png", "0 GOOD_SPRITE {\n");
    // f.tif exists and is read itself; p.tif does not, so the load falls back to p.png and reports
    // that path.
    for (const std::string name : {"f.tif", "p.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        const FrameFileLoad load = LoadQuietly(path);
        ASSERT_TRUE(load && load.Value()) << load.Reason();
        const FrameFile& file = *load.Value();
        EXPECT_EQ(file.width, 3);
        EXPECT_EQ(file.height, 2);
        // Index 5 is the last of the 3 x 2 = 6 pixels, so the whole buffer was filled.
        EXPECT_EQ(file.pixels.get()[5], 0xFF0000FFu);
        EXPECT_EQ(FrameFileRead(load), name == "f.tif" ? path : (dir / "p.png").string());
    }
    // bad.tif is absent, so bad.png is tried; it holds text, and the failure names the PNG, not
    // the TIFF asked for.
    const FrameFileLoad bad = LoadQuietly((dir / "bad.tif").string());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.Reason(), "not a PNG file: it is a text file");
    EXPECT_EQ(FrameFileRead(bad), (dir / "bad.png").string());
}

// Other kinds of file under a frame's name are told apart by their first bytes.
TEST(FrameFileLoader, OtherFilesSayWhatTheyAre)
{
    // Bytes with zeros in them are built with an explicit length, since a C string would end at
    // the first zero byte.
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a TIFF file: it is a PNG image"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "not a TIFF file: it is a JPEG image"},
        {"GIF89a\x01\0\x01\0", "not a TIFF file: it is a GIF image"},
        {std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0", 16), "not a TIFF file: it is a BMP image"},
        {std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "not a TIFF file: it is a WebP image"},
        {"0 GOOD_SPRITE {\n", "not a TIFF file: it is a text file"},
        {"", "not a TIFF file: the file is empty"},
        {std::string("\x01\x02\x03\x04\0\0", 6), "not a TIFF file: its first bytes are no known image signature"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // One file name is rewritten for every case, and each failure still reports that TIFF as
        // the file read.
        dir.WriteFile("f.tif", c.bytes);
        const FrameFileLoad load = LoadQuietly((dir / "f.tif").string());
        ASSERT_FALSE(load);
        EXPECT_EQ(load.Reason(), c.reason);
        EXPECT_EQ(FrameFileRead(load), (dir / "f.tif").string());
    }
}

TEST(FrameFileLoader, UnusableTiffsGiveTheirReason)
{
    TempDir dir;
    WriteFrame(dir, "damaged.tif");
    testing_support::DamageTiffStrip(dir / "damaged.tif", 0);
    testing_support::TiffOptions floating;
    // The reason expected for a sample format of 3 is "floating-point samples".
    floating.sampleFormat = 3;
    WriteFrame(dir, "float.tif", floating);
    // The ten bytes are given with their length because they contain zero bytes; the reason for
    // them must carry text from libtiff after the prefix.
    dir.WriteFile("header.tif", std::string("II*\0\x08\0\0\0\xFF\xFF", 10));
    std::filesystem::create_directory(dir / "folder.tif");
    // Refused at once rather than waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "pipe.tif").c_str(), 0600), 0);

    const struct {
        std::string name;
        std::string reasonStart;
    } cases[] = {
        {"damaged.tif", "damaged TIFF data: Read error"},
        {"float.tif", "floating-point samples"},
        {"header.tif", "damaged TIFF data: "},
        {"folder.tif", "it is a directory"},
        {"pipe.tif", "it is a named pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameFileLoad load = LoadQuietly((dir / c.name).string());
        ASSERT_FALSE(load);
        const std::string& reason = load.Reason();
        // rfind with a start of 0 can only match at position 0, so this is a starts-with test.
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
        // A prefix ending in a space is one the loader completes with libtiff's own words; for
        // example, "damaged TIFF data: " is 19 characters, so the reason must be longer.
        if (c.reasonStart.back() == ' ') {
            EXPECT_GT(reason.size(), c.reasonStart.size()) << "libtiff's reason is missing";
        }
    }
}

} // namespace
