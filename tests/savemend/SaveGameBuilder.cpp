/*
 * Builds saved games byte by byte for the savemend tests, and checks the files savemend leaves
 * behind. Build lays out the header, both grids, 32 entries and a tail as the leading blocks,
 * recording each block's name and offset, then zlib-compresses the state. Bytes joins these parts
 * with the stored length U, the compressed length and the trailing junk. Record, RepairedRecord
 * and Place set up a state and its expected repair, and ExpectRepaired checks a file against both.
 * Filler gives the same bytes for the same seed, so a test can rebuild identical data twice.
 */
#include "SaveGameBuilder.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

namespace savegame {

// Little-endian: 0x01020304 becomes the bytes 04 03 02 01. WordAt reads it back and throws
// out_of_range past the end.
std::string Word(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::uint32_t WordAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

std::string Filler(std::size_t size, std::uint32_t seed)
{
    // Only bytes below 0x7C: the signature's last four bytes never appear.
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        // A linear congruential step. Taking the result modulo 0x7C keeps every byte between 0 and
        // 0x7B.
        x = x * 1103515245u + 12345u;
        byte = static_cast<char>((x >> 16) % 0x7C);
    }
    return bytes;
}

std::string SaveGame::Bytes() const
{
    return leading + Word(storedLength) + Word(static_cast<std::uint32_t>(stream.size())) + stream + after;
}

std::size_t SaveGame::BlockOffset(const std::string& name) const
{
    for (const auto& [blockName, offset] : blocks)
        if (blockName == name)
            return offset;
    throw std::runtime_error("no block " + name);
}

SaveGame Build(const Layout& layout)
{
    SaveGame game;
    auto add = [&game](const std::string& name, const std::string& bytes) {
        // Each block's offset is the length of everything added before it.
        game.blocks.emplace_back(name, game.leading.size());
        game.leading += bytes;
    };

    std::string header = Filler(kHeaderSize, 1);
    header.replace(0, 8, std::string("QRB0048\0", 8));
    add("header", header);
    for (int grid = 0; grid < 2; ++grid) {
        const std::uint32_t* size = grid == 0 ? layout.firstGrid : layout.secondGrid;
        std::string name = grid == 0 ? "first grid" : "second grid";
        add(name + " size", Word(size[0]) + Word(size[1]));
        // There is no data block when either size is zero; otherwise each cell takes 2 bytes.
        if (size[0] != 0 && size[1] != 0)
            add(name + " data", Filler(2u * size[0] * size[1], 10 + grid));
    }
    add("entry lead word", Word(0xC0FFEE));
    for (int entry = 0; entry < 32; ++entry) {
        bool inUse = (layout.entriesInUse >> entry & 1) != 0;
        std::string n = std::to_string(entry);
        add("entry " + n + " in-use word", Word(inUse ? 0x100u + entry : 0));
        if (inUse)
            add("entry " + n + " body", Filler(512, 100 + entry));
        add("entry " + n + " trailer", Filler(20, 200 + entry));
    }
    add("tail", Filler(1976, 3));
    // These two offsets lie past `leading`: first the 8 bytes of U and the compressed length, then
    // the stream.
    game.blocks.emplace_back("state header", game.leading.size());
    game.blocks.emplace_back("compressed state", game.leading.size() + 8);

    game.storedLength = static_cast<std::uint32_t>(layout.state.size());
    game.stream = Compress(layout.state);
    game.after = layout.after;
    return game;
}

std::string RecordHead(std::int32_t player)
{
    return std::string("VELD89-U\x7C\x7D\x7E\x7F", 12) + Word(static_cast<std::uint32_t>(player));
}

namespace {
const std::string kMoved = "abcdefghijklmnopqrstuvwx";
}

std::string Record(std::int32_t player)
{
    // 16 head bytes plus 4440 bytes of filler put the repair area at 4456. With the 24 moved bytes
    // and 4 more, the record is 4484 bytes long, which is kRecordSize.
    std::string record = RecordHead(player) + Filler(4456 - 16, static_cast<std::uint32_t>(player) + 7);
    return record + kMoved + "LOST";
}

std::string RepairedRecord(std::int32_t player)
{
    std::string record = RecordHead(player) + Filler(4456 - 16, static_cast<std::uint32_t>(player) + 7);
    // Uses the same seed as Record, so bytes 0 to 4455 match. The marker takes 4456 to 4459 and
    // the 24 moved bytes shift up by 4.
    return record + std::string("fix\0", 4) + kMoved;
}

void Place(std::string& state, std::size_t offset, const std::string& bytes)
{
    // Overwrites in place; a placement that runs past the end makes the state longer.
    state.replace(offset, bytes.size(), bytes);
}

std::string Compress(const std::string& data)
{
    uLongf length = compressBound(data.size());
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  data.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

std::string Inflate(const std::string& stream, std::uint32_t length)
{
    std::string out(length, '\0');
    uLongf outLength = length;
    uLong inLength = stream.size();
    int result = uncompress2(reinterpret_cast<Bytef*>(out.data()), &outLength,
                             reinterpret_cast<const Bytef*>(stream.data()), &inLength);
    // Requiring the whole input to be consumed rejects bytes after the zlib stream, and the exact
    // output length rejects a state of any other size.
    if (result != Z_OK || outLength != length || inLength != stream.size())
        throw std::runtime_error("stream does not inflate to the stored length");
    return out;
}

testing_support::RunResult RunSavemend(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                                       const std::function<void()>& beforeExec)
{
    return testing_support::RunProgram(SAVEMEND_EXE, args, dir.Path(), beforeExec);
}

std::string Difference(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return "";
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // For example, "abc" against "abd" reports byte 2 with sizes 3 and 3.
    return "first difference at byte " + std::to_string(i) + " (sizes " + std::to_string(actual.size()) + " and " +
           std::to_string(expected.size()) + ")";
}

void ExpectRepaired(const std::string& file, const SaveGame& game, const std::string& expectedState)
{
    std::string leading = game.leading;
    leading.replace(kMarkerOffset, 4, std::string("fix\0", 4));
    // This ASSERT comes first so the reads below cannot run past a short file.
    ASSERT_GE(file.size(), leading.size() + 8);
    EXPECT_EQ(Difference(file.substr(0, leading.size()), leading), "") << "blocks 1 to 8";
    EXPECT_EQ(WordAt(file, leading.size()), game.storedLength) << "U";
    std::uint32_t newLength = WordAt(file, leading.size() + 4);
    // Everything after the two words counts as stream, so leftover trailing bytes fail both the
    // length check and Inflate.
    std::string stream = file.substr(leading.size() + 8);
    EXPECT_EQ(newLength, stream.size()) << "the compressed state must end the file";
    std::string state;
    ASSERT_NO_THROW(state = Inflate(stream, game.storedLength));
    EXPECT_EQ(Difference(state, expectedState), "") << "repaired state";
}

} // namespace savegame
