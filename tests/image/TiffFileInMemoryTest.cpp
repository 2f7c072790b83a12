/*
 * Checks that TiffFileInMemory reads each of a set of files exactly as libtiff reads the same path
 * from disk. A list of files is built in a temporary directory: a good LZW file, one with a
 * damaged strip, two cut copies, an empty file, plain text, a directory and a name that does not
 * exist. Each file is opened both ways and passed to ReadAllStrips. The two Readings, including
 * the libtiff messages that KeepMessage caught, must compare equal.
 */
#include "image/TiffFileInMemory.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProgram.h"
#include "support/TiffFixture.h"

namespace {

using testing_support::TempDir;
using testing_support::TiffOptions;

// Shared between KeepMessage, which appends to it, and ReadAllStrips, which moves it into a
// Reading and clears it, so each Reading holds only the messages of its own open and reads.
std::string messages;

void KeepMessage(const char* module, const char* format, va_list arguments)
{
    char text[1024];
    // A message longer than 1023 characters is cut short here, in the same way for both readings.
    std::vsnprintf(text, sizeof text, format, arguments);
    messages += std::string(module != nullptr ? module : "") + ": " + text + "\n";
}

// What reading a file gives: whether it opened, every strip's result and
// bytes, and libtiff's messages in order.
struct Reading {
    bool opened = false;
    std::vector<long long> results;
    std::vector<unsigned char> bytes;
    std::string messages;

    bool operator==(const Reading&) const = default;
};

// A null handle gives opened false and no results. Otherwise each strip is read into a buffer of
// TIFFStripSize bytes, with a negative size turned into an empty buffer. Every result is recorded,
// bytes are kept only for positive results, and the file is closed.
Reading ReadAllStrips(TIFF* tiff)
{
    Reading reading;
    reading.opened = tiff != nullptr;
    if (tiff != nullptr) {
        const tmsize_t size = TIFFStripSize(tiff);
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            std::vector<unsigned char> buffer(static_cast<std::size_t>(size > 0 ? size : 0));
            const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, buffer.data(), size);
            reading.results.push_back(got);
            if (got > 0)
                reading.bytes.insert(reading.bytes.end(), buffer.begin(), buffer.begin() + got);
        }
        TIFFClose(tiff);
    }
    reading.messages = messages;
    messages.clear();
    return reading;
}

// Whatever a file holds, libtiff reads it from memory exactly as from the file
// with plain reads: same pixels, same failures, same messages.
TEST(TiffFileInMemory, ReadsEveryFileAsLibtiffReadsItFromDisk)
{
    TempDir dir;
    const auto previousHandler = TIFFSetErrorHandler(KeepMessage);
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 13 * 9 * 4; ++i)
        rgba.push_back(static_cast<uint8_t>(i * 7));
    TiffOptions lzw;
    lzw.compression = testing_support::TiffCompression::Lzw;
    lzw.rowsPerStrip = 4;
    const std::string good = (dir / "good.tif").string();
    testing_support::WriteTiffRGBA(good, 13, 9, rgba, lzw);
    const std::string damaged = (dir / "damaged.tif").string();
    testing_support::WriteTiffRGBA(damaged, 13, 9, rgba, lzw);
    testing_support::DamageTiffStrip(damaged, 1);
    const auto goodSize = std::filesystem::file_size(good);
    std::FILE* whole = std::fopen(good.c_str(), "rb");
    std::string bytes(goodSize, '\0');
    ASSERT_EQ(std::fread(bytes.data(), 1, goodSize, whole), goodSize);
    std::fclose(whole);
    // Dropping the last 20 bytes ends the file inside strip data. Six bytes leaves a header that
    // cannot be complete.
    dir.WriteFile("cut-in-strip.tif", bytes.substr(0, goodSize - 20));
    dir.WriteFile("cut-in-header.tif", bytes.substr(0, 6));
    dir.WriteFile("empty.tif", "");
    dir.WriteFile("text.tif", "not a tiff at all");
    std::filesystem::create_directory(dir / "folder.tif");

    for (const char* name : {"good.tif", "damaged.tif", "cut-in-strip.tif", "cut-in-header.tif", "empty.tif",
                             "text.tif", "folder.tif", "absent.tif"}) {
        const std::string path = (dir / name).string();
        // The 'm' in the mode turns off libtiff's memory mapping, so the disk side uses plain
        // reads.
        const Reading fromDisk = ReadAllStrips(TIFFOpen(path.c_str(), "rm"));
        TiffFileInMemory file;
        const Reading fromMemory = ReadAllStrips(file.Open(path.c_str()));
        EXPECT_EQ(fromMemory, fromDisk) << name << "\ndisk: " << fromDisk.messages << "memory: " << fromMemory.messages;
        if (std::string(name) == "good.tif") {
            EXPECT_TRUE(fromMemory.opened);
            // 13 by 9 pixels at 4 bytes each gives 468 bytes, the whole rgba input.
            EXPECT_EQ(fromMemory.bytes.size(), 13u * 9 * 4);
        }
    }
    TIFFSetErrorHandler(previousHandler);
}

} // namespace
