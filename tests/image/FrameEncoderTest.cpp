/*
 * Tests the frame encoder. EncodeRow and EncodeRowWhiteTransparent turn one row of Rgba pixels
 * into run words through a cursor they advance. EncodeFrame and its variants build a whole frame:
 * a height word, one offset per row (0xFFFF for an empty row), then the run data. MergeShadow
 * folds a shadow image into the pixels first. In the worked words a run header's high byte is 0x0C
 * for opaque, 0x0A transparent, 0x0E shadow and 0x0F a single alpha pixel, whose low byte is its
 * alpha; the top nibble F marks a row's last run, and in other runs the low byte is the count.
 * Refusals are caught as thrown ConversionErrors and checked with their printed text.
 */
#include "image/FrameEncoder.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PixelFormatGuard.h"
#include "support/StoppedConversions.h"

namespace {

constexpr uint32_t kClear = Rgba(0, 0, 0, 0);
constexpr uint32_t kRed = Rgba(255, 0, 0, 255);
constexpr uint32_t kBlack = Rgba(0, 0, 0, 255);
constexpr uint32_t kWhite = Rgba(255, 255, 255, 255);
constexpr uint32_t kMagenta = Rgba(255, 0, 255, 255);

using Words = std::vector<uint16_t>;

struct RowResult {
    int empty;
    Words words;
};

RowResult Encode(const std::vector<uint32_t>& row, bool whiteTransparent)
{
    // Two words per pixel, enough for an alpha pixel's header and colour at every column; the
    // encoder advances cursor past each word it writes.
    Words buffer(2 * row.size() + 1, 0xDEAD);
    uint16_t* cursor = buffer.data();
    const int empty = whiteTransparent
                          ? EncodeRowWhiteTransparent(row.data(), static_cast<uint16_t>(row.size()), cursor)
                          : EncodeRow(row.data(), static_cast<uint16_t>(row.size()), cursor);
    // Keeps only the words before the cursor; the 0xDEAD fill past it is dropped.
    buffer.resize(static_cast<std::size_t>(cursor - buffer.data()));
    return {empty, buffer};
}

Words FrameWords(const EncodedFrame* frame)
{
    return Words(frame, frame + MemSize(frame) / sizeof(uint16_t));
}

struct RowCase {
    const char* name;
    std::vector<uint32_t> row;
    Words plain; // EncodeRow; empty means an empty row
    Words whiteTransparent;
};

TEST(EncodeRow, WorkedRows)
{
    PixelFormatGuard guard(1);
    // An empty list means the row is reported empty and writes nothing. e.g. red red clear clear
    // is 0x0C02 with two 0xF800 colours, then 0xFA02, a closing transparent run of 2. The white
    // rule counts white as clear, so white-then-red opens with 0x0A01. Magenta, and colours that
    // truncate to it, become shadow runs at any alpha.
    const RowCase cases[] = {
        {"red red clear clear",
         {kRed, kRed, kClear, kClear},
         {0x0C02, 0xF800, 0xF800, 0xFA02},
         {0x0C02, 0xF800, 0xF800, 0xFA02}},
        {"clear black (black stored as 1)", {kClear, kBlack}, {0x0A01, 0xFC01, 0x0001}, {0x0A01, 0xFC01, 0x0001}},
        {"white at alpha 128", {Rgba(255, 255, 255, 128)}, {0xFF80, 0xFFFF}, {}},
        {"magenta at mixed alphas", {kMagenta, Rgba(255, 0, 255, 0), Rgba(250, 2, 249, 77)}, {0xFE03}, {0xFE03}},
        {"red white", {kRed, kWhite}, {0xFC02, 0xF800, 0xFFFF}, {0xFC02, 0xF800, 0xFFFF}},
        {"white red", {kWhite, kRed}, {0xFC02, 0xFFFF, 0xF800}, {0x0A01, 0xFC01, 0xF800}},
        {"white clear clear", {kWhite, kClear, kClear}, {0x0C01, 0xFFFF, 0xFA02}, {}},
        {"all clear", {kClear, kClear, kClear}, {}, {}},
        {"alpha pixels, one black",
         {Rgba(255, 0, 0, 1), Rgba(0, 0, 0, 254)},
         {0x0F01, 0xF800, 0xFFFE, 0x0001},
         {0x0F01, 0xF800, 0xFFFE, 0x0001}},
        {"opaque run broken by shadow and alpha",
         {kRed, kMagenta, kBlack, Rgba(0, 255, 0, 128), kRed},
         {0x0C01, 0xF800, 0x0E01, 0x0C01, 0x0001, 0x0F80, 0x07E0, 0xFC01, 0xF800},
         {0x0C01, 0xF800, 0x0E01, 0x0C01, 0x0001, 0x0F80, 0x07E0, 0xFC01, 0xF800}},
        {"trailing clear after shadow", {kMagenta, kClear}, {0x0E01, 0xFA01}, {0x0E01, 0xFA01}},
        {"colour that truncates to 0 is clear only at alpha 0",
         {Rgba(7, 3, 7, 0), Rgba(7, 3, 7, 255)},
         {0x0A01, 0xFC01, 0x0001},
         {0x0A01, 0xFC01, 0x0001}},
    };
    for (const RowCase& c : cases) {
        for (bool white : {false, true}) {
            const Words& expected = white ? c.whiteTransparent : c.plain;
            const RowResult result = Encode(c.row, white);
            // The empty flag is 1 exactly when no words are expected.
            EXPECT_EQ(result.empty, expected.empty() ? 1 : 0) << c.name << (white ? " (white rule)" : "");
            EXPECT_EQ(result.words, expected) << c.name << (white ? " (white rule)" : "");
        }
    }
}

TEST(EncodeRow, RowOfWidthZeroIsEmpty)
{
    uint16_t word = 0x1234;
    uint16_t* cursor = &word;
    // Width 0 is empty even with null pixels; the cursor and the word under it must stay
    // untouched.
    EXPECT_EQ(EncodeRow(nullptr, 0, cursor), 1);
    EXPECT_EQ(EncodeRowWhiteTransparent(nullptr, 0, cursor), 1);
    EXPECT_EQ(cursor, &word);
    EXPECT_EQ(word, 0x1234);
}

TEST(EncodeRow, LongRunsSplitIntoRunsOfTheSameKind)
{
    PixelFormatGuard guard(1);
    {
        const RowResult result = Encode(std::vector<uint32_t>(300, kRed), false);
        // 0x0CFF and its 255 colours fill words 0 to 255, then 0xFC2D closes the row with the last
        // 45: 1 + 255 + 1 + 45 = 302 words.
        ASSERT_EQ(result.words.size(), 302u);
        EXPECT_EQ(result.words[0], 0x0CFF);
        EXPECT_EQ(result.words[256], 0xFC2D); // 45 pixels, the row's last
        EXPECT_EQ(result.words[301], 0xF800);
    }
    {
        // Exactly 255 needs no split; 256 splits as 255 + 1; 510 as 255 + 255.
        EXPECT_EQ(Encode(std::vector<uint32_t>(255, kMagenta), false).words, (Words{0xFEFF}));
        EXPECT_EQ(Encode(std::vector<uint32_t>(256, kMagenta), false).words, (Words{0x0EFF, 0xFE01}));
        EXPECT_EQ(Encode(std::vector<uint32_t>(510, kMagenta), false).words, (Words{0x0EFF, 0xFEFF}));
    }
    {
        std::vector<uint32_t> row(600, kClear);
        row.back() = kRed;
        // 599 clear pixels split as 255 + 255 + 89 (0x59), then the red pixel as the row's last
        // run.
        EXPECT_EQ(Encode(row, false).words, (Words{0x0AFF, 0x0AFF, 0x0A59, 0xFC01, 0xF800}));
        row.back() = kWhite;
        EXPECT_EQ(Encode(row, true).words, Words{}); // white ends it: the row is empty
        row.front() = kRed;
        // With a red front pixel the row has content, so the 599 clear pixels stay, as runs of 255
        // and 255 and a closing 0xFA59.
        EXPECT_EQ(Encode(row, true).words, (Words{0x0C01, 0xF800, 0x0AFF, 0x0AFF, 0xFA59}));
    }
}

TEST(EncodeFrame, FrameLayoutAndLength)
{
    PixelFormatGuard guard(1);
    {
        const std::vector<uint32_t> image(6, kClear);
        // EncodeFrame takes a writable image, and the MergeShadow tests show it rewritten, so a
        // temporary copy is passed.
        EncodedFrame* frame = EncodeFrame(std::vector<uint32_t>(image).data(), nullptr, 2, 3);
        EXPECT_EQ(FrameWords(frame), (Words{3, 0xFFFF, 0xFFFF, 0xFFFF}));
        // Four words, the height and three empty-row offsets, make 8 bytes.
        EXPECT_EQ(EncodedFrameByteLength(frame), 8u);
        ReleaseEncodedFrame(frame);
    }
    {
        std::vector<uint32_t> image = {kClear, kClear, kRed, kRed, kBlack, kBlack, kClear, Rgba(0, 0, 255, 9)};
        EncodedFrame* frame = EncodeFrame(image.data(), nullptr, 2, 4);
        // Offsets count from the run data: row 0 is empty; red red is at 0; black black is at 3,
        // each stored as 1; row 3 is at 6, a transparent pixel then the alpha-9 blue pixel 0xFF09
        // 0x001F.
        EXPECT_EQ(FrameWords(frame),
                  (Words{4, 0xFFFF, 0, 3, 6, 0xFC02, 0xF800, 0xF800, 0xFC02, 1, 1, 0x0A01, 0xFF09, 0x001F}));
        EXPECT_EQ(EncodedFrameRunData(frame)[EncodedFrameRowOffsets(frame)[3]], 0x0A01);
        ReleaseEncodedFrame(frame);
    }
    {
        // Width 0 (the half size of a 1-pixel frame): every row is empty.
        EncodedFrame* frame = EncodeFrame(nullptr, nullptr, 0, 2);
        EXPECT_EQ(FrameWords(frame), (Words{2, 0xFFFF, 0xFFFF}));
        ReleaseEncodedFrame(frame);
        // Height 0 leaves only the height word.
        frame = EncodeFrameWhiteTransparent(nullptr, 5, 0);
        EXPECT_EQ(FrameWords(frame), Words{0});
        ReleaseEncodedFrame(frame);
    }
}

TEST(EncodeFrame, WhiteTransparentLeavesTheImageAlone)
{
    PixelFormatGuard guard(1);
    const std::vector<uint32_t> image = {kWhite, kRed, Rgba(255, 255, 255, 0), kClear};
    std::vector<uint32_t> copy = image;
    EncodedFrame* frame = EncodeFrameWhiteTransparent(copy.data(), 2, 2);
    // Row 0, white then red, opens with a transparent run; row 1, white at alpha 0 then clear, is
    // empty.
    EXPECT_EQ(FrameWords(frame), (Words{2, 0, 0xFFFF, 0x0A01, 0xFC01, 0xF800}));
    EXPECT_EQ(copy, image);
    ReleaseEncodedFrame(frame);
}

TEST(EncodeFrame, RowOffsetsUpToTheLastUsableWord)
{
    PixelFormatGuard guard(1);
    // One alpha pixel per row is two words, so row 32767 starts at word 65534.
    std::vector<uint32_t> image(32768, Rgba(10, 20, 30, 40));
    EncodedFrame* frame = EncodeFrame(image.data(), nullptr, 1, 32768);
    // 0xFFFE is the largest offset below 0xFFFF, the value empty rows hold. The length is the
    // height word, 32768 offsets and 32768 two-word rows.
    EXPECT_EQ(EncodedFrameRowOffsets(frame)[32767], 0xFFFE);
    EXPECT_EQ(EncodedFrameByteLength(frame), 2u + 2 * 32768 + 4 * 32768);
    ReleaseEncodedFrame(frame);
    // Empty rows past that point store no offset, so they do not count.
    image.resize(40000, kClear);
    // The 7232 clear rows added after row 32767 write no run words, so the frame stays encodable.
    frame = EncodeFrame(image.data(), nullptr, 1, 40000);
    EXPECT_EQ(EncodedFrameRowOffsets(frame)[39999], EMPTY_ROW);
    ReleaseEncodedFrame(frame);
}

TEST(FrameEncodeBuffer, ReleaseAboveFreesOnlyALargerHolding)
{
    PixelFormatGuard guard(1);
    FrameEncodeBuffer buffer;
    buffer.Words(1000);
    buffer.ReleaseAbove(1 << 20);
    // Words(1000) holds 2000 bytes, two per word, which is under the limit, so it is kept.
    EXPECT_EQ(buffer.HeldBytes(), 2000u);
    buffer.Words(1 << 20);
    buffer.ReleaseAbove(1 << 20);
    // Words(1 << 20) holds 2 MiB, above the 1 MiB limit, so ReleaseAbove frees it.
    EXPECT_EQ(buffer.HeldBytes(), 0u);
    // The buffer still works after it.
    std::vector<uint32_t> image(64 * 64, kRed);
    EncodedFrame* fast = EncodeFrameWhiteTransparent(image.data(), 64, 64, buffer);
    EncodedFrame* plain = EncodeFramePlain(image.data(), nullptr, 64, 64);
    // After the release, encoding through the buffer still matches EncodeFramePlain.
    EXPECT_EQ(FrameWords(fast), FrameWords(plain));
    ReleaseEncodedFrame(fast);
    ReleaseEncodedFrame(plain);
}

// Each refusal is printed and thrown; the work buffer goes with the throw.
void ExpectRefused(const std::function<void()>& encode, ConversionError::Cause cause, const std::string& message)
{
    // CatchStop runs encode and reports whether it threw, the ConversionError cause and the text
    // printed.
    const testing_support::Stop stop = testing_support::CatchStop(encode);
    EXPECT_TRUE(stop.thrown) << message;
    EXPECT_EQ(stop.cause, cause) << message;
    EXPECT_EQ(stop.printed, message);
}

TEST(EncodeFrame, RefusedFrames)
{
    PixelFormatGuard guard(1);
    // The message names the spot, the pixel and, when an EncodingSource is in force, its file.
    const std::string noAlpha = "\nError in bitmap data.  Pixel with no associated alpha.";
    const std::string pixel =
        ": colour (200, 10, 10) with alpha 0.  The pixel is fully transparent but has a colour: "
        "make fully transparent pixels black, or save the frame as PNG.\n";
    std::vector<uint32_t> image = {kRed, kRed, kRed, Rgba(200, 10, 10, 0)};
    // Both frame encoders must refuse the same image with the same text; the pixel (200,10,10) at
    // alpha 0 sits at x 1, y 1.
    const auto refused = [&](const std::string& message) {
        ExpectRefused(
            [&] {
                EncodeFrame(image.data(), nullptr, 2, 2);
            },
            ConversionError::Cause::PixelWithoutAlpha, message);
        ExpectRefused(
            [&] {
                EncodeFrameWhiteTransparent(image.data(), 2, 2);
            },
            ConversionError::Cause::PixelWithoutAlpha, message);
    };
    refused(noAlpha + "  x 1, y 1" + pixel);
    {
        // While an EncodingSource is in scope its file is named; the nested half-size source takes
        // over and adds the half-size note, and once it ends the outer file returns.
        const EncodingSource source("./5/gg05a.3.tif");
        refused(noAlpha + "  File ./5/gg05a.3.tif, x 1, y 1" + pixel);
        {
            const EncodingSource half("./5/gg05s.3.tif", true);
            refused(noAlpha + "  File ./5/gg05s.3.tif (half-size frame), x 1, y 1" + pixel);
        }
        refused(noAlpha + "  File ./5/gg05a.3.tif, x 1, y 1" + pixel);
    }
    uint16_t words[8];
    uint16_t* cursor = words;
    ExpectRefused(
        [&] {
            // Only the second row is encoded, so the message gives x 1 and no y.
            EncodeRow(image.data() + 2, 2, cursor);
        },
        ConversionError::Cause::PixelWithoutAlpha, noAlpha + "  x 1" + pixel);

    // Row 32768 would start at word 65536.
    std::vector<uint32_t> tall(32769, Rgba(10, 20, 30, 40));
    // Each row takes two words, so row 32768 would start at word 65536, beyond a 16-bit offset.
    ExpectRefused(
        [&] {
            EncodeFrame(tall.data(), nullptr, 1, 32769);
        },
        ConversionError::Cause::FrameTooLarge, "\nError in bitmap data.  Frame too large to encode.\n");
}

TEST(MergeShadow, WhiteAndBlackBackgrounds)
{
    PixelFormatGuard guard(1);
    const uint32_t grey = Rgba(128, 128, 128, 255);
    const uint32_t halfRed = Rgba(255, 0, 0, 128);
    // Columns: clear image pixel, half-transparent, opaque; the shadow marks all three.
    {
        // The white first shadow pixel makes the background white.
        std::vector<uint32_t> image = {kClear, halfRed, kRed, kClear, kClear, kClear};
        const std::vector<uint32_t> shadow = {Rgba(255, 255, 255, 0), Rgba(0, 0, 0, 0),       Rgba(0, 0, 0, 7),
                                              Rgba(0, 0, 0, 255),     Rgba(255, 255, 255, 0), Rgba(255, 255, 254, 0)};
        EncodedFrame* frame = EncodeFrame(image.data(), shadow.data(), 3, 2);
        // Every shadow pixel but exact white marks its spot, even (255,255,254) and alpha-0 black.
        // Clear and half-transparent pixels there become 0x00FF00FF, while opaque red stays.
        EXPECT_EQ(image, (std::vector<uint32_t>{kClear, 0x00FF00FF, kRed, 0x00FF00FF, kClear, 0x00FF00FF}));
        // Replaced pixels encode as shadow runs: row 0 is clear, shadow, red; row 1 is shadow,
        // clear, shadow.
        EXPECT_EQ(FrameWords(frame), (Words{2, 0, 4, 0x0A01, 0x0E01, 0xFC01, 0xF800, 0x0E01, 0x0A01, 0xFE01}));
        ReleaseEncodedFrame(frame);
    }
    {
        std::vector<uint32_t> image = {kClear, halfRed, kRed, kClear};
        // The opaque black first pixel makes the background black, so magenta marks a spot.
        const std::vector<uint32_t> shadow = {Rgba(0, 0, 0, 255), kMagenta, Rgba(255, 0, 255, 0), Rgba(3, 2, 1, 0)};
        EncodedFrame* frame = EncodeFrame(image.data(), shadow.data(), 4, 1);
        // Replaced pixels take the shadow's colour at alpha 0; near-black ones become clear.
        EXPECT_EQ(image, (std::vector<uint32_t>{kClear, Rgba(255, 0, 255, 0), kRed, Rgba(3, 2, 1, 0)}));
        // (3,2,1) at alpha 0 truncates to colour 0 and so closes the row as the clear run 0xFA01.
        EXPECT_EQ(FrameWords(frame), (Words{1, 0, 0x0A01, 0x0E01, 0x0C01, 0xF800, 0xFA01}));
        ReleaseEncodedFrame(frame);
    }
    {
        // A white-background shadow with a black pixel at column 5 of row 7.
        std::vector<uint32_t> shadow(8 * 10, kWhite);
        shadow[7 * 8 + 5] = kBlack;
        // Grey is opaque and stays even under the black pixel; clear and half-red pixels become
        // 0x00FF00FF only there.
        for (uint32_t pixel : {kClear, halfRed, grey}) {
            std::vector<uint32_t> image(8 * 10, pixel);
            MergeShadow(image.data(), shadow.data(), 8, 10);
            for (std::size_t i = 0; i < image.size(); ++i)
                EXPECT_EQ(image[i], i == 7 * 8 + 5 && pixel != grey ? 0x00FF00FFu : pixel) << i;
        }
    }
}

// A clear pixel that takes a colour from a black-background shadow is refused
// with the shadow's fix, by every encoder that merges, at full and half size.
TEST(MergeShadow, ColourFromABlackBackgroundIsRefusedAsTheShadows)
{
    PixelFormatGuard guard(1);
    const std::vector<uint32_t> image(4 * 4, Rgba(255, 0, 0, 128));
    std::vector<uint32_t> shadow(4 * 4, kBlack);
    // On the black background this grey spot is neither black nor magenta, so the half-red pixel
    // there would take (90,90,90) at alpha 0.
    shadow[2 * 4 + 2] = Rgba(90, 90, 90, 255);
    const std::string message =
        "\nError in bitmap data.  Pixel with no associated alpha.  File a.tif, x 2, y 2: "
        "colour (90, 90, 90) with alpha 0.  The shadow file's colour there is neither black "
        "nor magenta: on a black background, draw shadows in magenta only.\n";
    const EncodingSource source("a.tif");
    FrameEncodeBuffer buffer;
    ExpectRefused(
        [&] {
            // EncodeFrame rewrites its image, so this lambda works on a fresh copy;
            // EncodeMergedFrame and EncodeHalfFrame below take the const image as it is.
            std::vector<uint32_t> copy = image;
            EncodeFrame(copy.data(), shadow.data(), 4, 4);
        },
        ConversionError::Cause::PixelWithoutAlpha, message);
    ExpectRefused(
        [&] {
            EncodeMergedFrame(image.data(), shadow.data(), 4, 4, buffer);
        },
        ConversionError::Cause::PixelWithoutAlpha, message);
    // At half size 4 x 4 becomes 2 x 2, so the spot at (2,2) is reported as x 1, y 1.
    const std::string half =
        "\nError in bitmap data.  Pixel with no associated alpha.  File a.tif (half-size frame), "
        "x 1, y 1: colour (90, 90, 90) with alpha 0.  The shadow file's colour there is neither "
        "black nor magenta: on a black background, draw shadows in magenta only.\n";
    const EncodingSource halfSource("a.tif", true);
    ExpectRefused(
        [&] {
            EncodeHalfFrame(image.data(), shadow.data(), 4, 4, buffer);
        },
        ConversionError::Cause::PixelWithoutAlpha, half);
}

TEST(MergeShadow, EmptyImageMergesNothing)
{
    // An empty image has no background pixel to read: neither a fault nor a fatal error.
    EXPECT_NO_FATAL_FAILURE(MergeShadow(nullptr, nullptr, 0, 4));
    EXPECT_NO_FATAL_FAILURE(MergeShadow(nullptr, nullptr, 4, 0));
    // The shadow pointer is non-null, but width 0 leaves nothing to read, and the frame is one
    // empty row.
    EncodedFrame* frame = EncodeFrame(nullptr, reinterpret_cast<const uint32_t*>(""), 0, 1);
    EXPECT_EQ(FrameWords(frame), (Words{1, 0xFFFF}));
    ReleaseEncodedFrame(frame);
}

TEST(MergeShadow, BackgroundNeitherWhiteNorBlack)
{
    PixelFormatGuard guard(1);
    std::vector<uint32_t> image = {kClear, kClear};
    const std::vector<uint32_t> shadow = {Rgba(128, 128, 128, 255), kWhite};
    ExpectRefused(
        [&] {
            EncodeFrame(image.data(), shadow.data(), 2, 1);
        },
        ConversionError::Cause::InvalidShadow, "\nShadow file is in invalid format.\n");
    // The grey first shadow pixel is refused before the image is touched.
    EXPECT_EQ(image, (std::vector<uint32_t>{kClear, kClear}));
}

TEST(EncodeFrame, OnePassRefusesWhatThePlainPathRefuses)
{
    PixelFormatGuard guard(1);
    const std::vector<uint32_t> greyBackground(4 * 4, Rgba(128, 128, 128, 255));
    const std::vector<uint32_t> clear(4 * 4, kClear);
    const std::string badShadow = "\nShadow file is in invalid format.\n";
    FrameEncodeBuffer buffer;
    ExpectRefused(
        [&] {
            EncodeMergedFrame(clear.data(), greyBackground.data(), 4, 4, buffer);
        },
        ConversionError::Cause::InvalidShadow, badShadow);
    ExpectRefused(
        [&] {
            EncodeHalfFrame(clear.data(), greyBackground.data(), 4, 4, buffer);
        },
        ConversionError::Cause::InvalidShadow, badShadow);
    // A half size with no pixels has no background to check, as MergeShadow of an empty image.
    EncodedFrame* frame = EncodeHalfFrame(clear.data(), greyBackground.data(), 1, 4, buffer);
    // Half of width 1 is 0 and half of height 4 is 2, so two empty rows.
    EXPECT_EQ(FrameWords(frame), (Words{2, 0xFFFF, 0xFFFF}));
    ReleaseEncodedFrame(frame);

    // An averaged block of a coloured alpha-0 pixel and clear ones is clear, so
    // only the full size meets the bad pixel.
    std::vector<uint32_t> noAlpha(2 * 2, kClear);
    noAlpha[0] = Rgba(200, 10, 10, 0);
    // The 2 x 2 image halves to one clear pixel and is accepted, while the full size meets
    // (200,10,10) at x 0, y 0.
    frame = EncodeHalfFrame(noAlpha.data(), nullptr, 2, 2, buffer);
    EXPECT_EQ(FrameWords(frame), (Words{1, 0xFFFF}));
    ReleaseEncodedFrame(frame);
    ExpectRefused(
        [&] {
            EncodeMergedFrame(noAlpha.data(), nullptr, 2, 2, buffer);
        },
        ConversionError::Cause::PixelWithoutAlpha,
        "\nError in bitmap data.  Pixel with no associated alpha.  x 0, y 0: colour (200, 10, 10) with "
        "alpha 0.  The pixel is fully transparent but has a colour: make fully transparent pixels black, or save the "
        "frame as PNG.\n");
}

} // namespace
