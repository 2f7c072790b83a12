/*
 * Checks the saved-game repair against a plain model of its effect. CheckSavedGame writes the
 * input to a scratch file, runs repair_saved_game on it and reads the file back. An unchanged file
 * passes for result -1 or when nothing needed repair; a changed one goes through CheckRepaired:
 * the same block layout, the magic and the marker, no other byte changed before the state, and a
 * recompressed state equal to RepairedState applied to the input's inflated state. The seed
 * builders write games in the same layout, their states holding signature records.
 */
#include "fuzz/SavedGameCheck.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "savemend/SaveRepair.h"

namespace {

constexpr std::size_t kHeaderSize = 1552;
constexpr std::size_t kMarkerOffset = 264;
constexpr char kMagic[8] = {'Q', 'R', 'B', '0', '0', '4', '8', 0};
constexpr char kMarker[4] = {'f', 'i', 'x', 0};
constexpr char kSignature[12] = {'V', 'E', 'L', 'D', '8', '9', '-', 'U', 0x7C, 0x7D, 0x7E, 0x7F};
// Offsets within a record, counted from its signature: the repair area begins at 4456, and after
// its 24 bytes move four on they end at 4456 + 4 + 24 = 4484, the length a record must have.
constexpr std::size_t kRepairAt = 4456, kRecordReach = 4484;

// Little-endian 32-bit read; the caller must make sure four bytes exist at offset.
uint32_t WordAt(const std::string& bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::string Word(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Where the state header lies: after the header, two grids, the entry table
// and the tail block. 0 when the bytes end first.
std::size_t StateHeaderOffset(const std::string& bytes)
{
    // Each grid is two words and, only when both are non-zero, 2 * first * second bytes of cells:
    // grid sides {3, 5} take 8 + 30 bytes. Then come one word, 32 entries of 4 + 20 bytes each, or
    // 4 + 512 + 20 when the entry's word is non-zero, and 1976 bytes of tail.
    std::size_t at = kHeaderSize;
    for (int grid = 0; grid < 2; ++grid) {
        if (bytes.size() < at + 8)
            return 0;
        const uint32_t first = WordAt(bytes, at), second = WordAt(bytes, at + 4);
        at += 8;
        if (first != 0 && second != 0)
            at += static_cast<uint32_t>(2u * first * second);
    }
    at += 4;
    for (int entry = 0; entry < 32; ++entry) {
        if (bytes.size() < at + 4)
            return 0;
        at += WordAt(bytes, at) != 0 ? 4 + 512 + 20 : 4 + 20;
    }
    at += 1976;
    // The state header is two words, the inflated then the compressed length, so 8 bytes must be
    // there.
    return bytes.size() >= at + 8 ? at : 0;
}

bool Inflate(const std::string& stream, uint32_t length, std::string& state)
{
    // The state must inflate to exactly length bytes; a shorter result or any zlib error is a
    // failure.
    state.assign(length, '\0');
    uLongf produced = length;
    const int result = uncompress(reinterpret_cast<Bytef*>(state.data()), &produced,
                                  reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    return result == Z_OK && produced == length;
}

// The repair rule read plainly: from each signature the 24 bytes at 4456 move
// four bytes on and the marker takes their place; the search resumes 4457
// bytes after a repaired signature. A signature whose repair area would pass
// the end is passed over.
std::string RepairedState(std::string state)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = state.find(kSignature[0], start);
        // Once no more than 4456 bytes remain from the search start, no signature found there
        // could have the 4484 bytes a repair needs, so the search ends.
        if (found == std::string::npos || state.size() - start <= kRepairAt)
            break;
        if (state.size() - found >= kRecordReach && state.compare(found, 12, kSignature, 12) == 0) {
            // The 24 bytes are copied out first because their destination overlaps their source.
            const std::string moved = state.substr(found + kRepairAt, 24);
            state.replace(found + kRepairAt + 4, 24, moved);
            state.replace(found + kRepairAt, 4, kMarker, 4);
            // Example: a signature at 0 in a 5000-byte state has bytes 4456 to 4479 moved to 4460
            // to 4483, the marker written at 4456 to 4459, and the search resumed at 4457.
            start = found + kRepairAt + 1;
        } else {
            start = found + 1;
        }
    }
    return state;
}

std::string CheckRepaired(const std::string& input, const std::string& output)
{
    const std::size_t stateAt = StateHeaderOffset(input);
    // Both files must place the state header at the same offset, so the repair kept every block's
    // size.
    if (stateAt == 0 || StateHeaderOffset(output) != stateAt)
        return "a repaired game's blocks do not follow the input's";
    if (output.compare(0, 8, kMagic, 8) != 0 || output.compare(kMarkerOffset, 4, kMarker, 4) != 0)
        return "a repaired game lacks the magic or the marker";
    // Everything up to and including the inflated-length word must match the input, except the
    // marker written at offset 264.
    std::string expectedLeading = input.substr(0, stateAt + 4);
    expectedLeading.replace(kMarkerOffset, 4, kMarker, 4);
    if (output.compare(0, stateAt + 4, expectedLeading) != 0)
        return "a repaired game changed bytes before its state other than the marker";
    const uint32_t length = WordAt(input, stateAt);
    const uint32_t compressed = WordAt(output, stateAt + 4);
    // The output must end right after its compressed state, even when the input had bytes after
    // it.
    if (output.size() != stateAt + 8 + std::size_t{compressed})
        return "a repaired game does not end with its compressed state";
    std::string before, after;
    // The input's stream is cut at its own compressed length, so any bytes after it are left out.
    if (!Inflate(input.substr(stateAt + 8, WordAt(input, stateAt + 4)), length, before))
        return "a game whose state does not inflate was reported repaired";
    if (!Inflate(output.substr(stateAt + 8), length, after))
        return "a repaired game's state does not inflate again";
    if (after != RepairedState(before))
        return "a repaired game's state differs from the input's with its records repaired";
    return std::string();
}

} // namespace

std::string CheckSavedGame(const uint8_t* data, std::size_t size)
{
    // Static, so one scratch directory and its paths serve every input this process checks.
    static ScratchDirectory scratch;
    static const std::string path = scratch.File("game.sav");
    static const std::string fixedPath = path + ".fixed";
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!WriteWholeFile(path, data, size))
        return "the input could not be stored on tmpfs";
    const int result = repair_saved_game(path.c_str());
    std::string output;
    if (!ReadWholeFile(path, output))
        return "the saved game disappeared";
    // Any file left under the name that ends in .fixed beside the game is removed before the next
    // input.
    std::remove(fixedPath.c_str());
    // Only 0 and -1 are expected results.
    if (result != 0 && result != -1)
        return "the repair returned " + std::to_string(result);
    // A result of -1 must leave the file as it was; a result of 0 with unchanged bytes is taken as
    // a game that needed no repair.
    if (result == -1 || output == input)
        return output == input ? std::string() : "a failed or needless repair changed the input file";
    return CheckRepaired(input, output);
}

namespace {

std::string Compress(const std::string& data)
{
    // compressBound gives a capacity compress2 can always fill; the string is then cut to the
    // length actually written.
    uLongf capacity = compressBound(static_cast<uLong>(data.size()));
    std::string stream(capacity, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &capacity, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        std::exit(1);
    stream.resize(capacity);
    return stream;
}

// A record of 4500 bytes: the signature, the player as a word, dots, and at 4456 the letters a to
// x followed by LOST, so the model's move of the letters over LOST shows in the repaired state.
std::string Record(int32_t player)
{
    std::string record(kRecordReach + 16, '.');
    record.replace(0, 12, kSignature, 12);
    record.replace(12, 4, Word(static_cast<uint32_t>(player)));
    record.replace(kRepairAt, 28, "abcdefghijklmnopqrstuvwxLOST");
    return record;
}

struct GameLayout {
    const char* name;
    uint32_t grids[4];
    uint32_t entriesInUse; // bit n: entry n has a body
    std::string state;
    std::string after;
    bool repairedBefore;
};

std::string Game(const GameLayout& layout)
{
    std::string header(kHeaderSize, '\0');
    header.replace(0, 8, kMagic, 8);
    // Header bytes after the magic vary with their offset, so a change to any of them shows in the
    // comparison with the input.
    for (std::size_t i = 8; i < kHeaderSize; ++i)
        header[i] = static_cast<char>(i * 7);
    if (layout.repairedBefore)
        header.replace(kMarkerOffset, 4, kMarker, 4);
    std::string bytes = header;
    for (int grid = 0; grid < 2; ++grid) {
        const uint32_t first = layout.grids[2 * grid], second = layout.grids[2 * grid + 1];
        bytes += Word(first) + Word(second);
        if (first != 0 && second != 0)
            bytes += std::string(2u * first * second, static_cast<char>(0x30 + grid));
    }
    // The word between the grids and the entry table, which StateHeaderOffset skips without
    // reading.
    bytes += Word(0x1EAD);
    for (int entry = 0; entry < 32; ++entry) {
        const bool used = (layout.entriesInUse >> entry & 1) != 0;
        // A used entry's word is 1 + entry, never 0, so the reader counts its 512-byte body.
        bytes += Word(used ? 1 + entry : 0);
        if (used)
            bytes += std::string(512, static_cast<char>('A' + entry % 26));
        bytes += std::string(20, '~');
    }
    bytes += std::string(1976, 't');
    const std::string stream = Compress(layout.state);
    // The state header: inflated length, then compressed length, then the stream itself.
    bytes += Word(static_cast<uint32_t>(layout.state.size())) + Word(static_cast<uint32_t>(stream.size()));
    return bytes + stream + layout.after;
}

} // namespace

void WriteSavedGameSeeds(const char* directory)
{
    const std::string twoPlayers = "lead" + Record(3) + "middle" + Record(-2) + "end";
    std::string nearEnd = std::string(100, 'q') + Record(1);
    // Cutting 20 bytes leaves the last record 4480 bytes long, short of the 4484 it needs, so the
    // model passes over it.
    nearEnd.resize(nearEnd.size() - 20); // the last record's repair area passes the end
    // Mask 0x0000F00F gives bodies to entries 0 to 3 and 12 to 15; repaired.sav already carries
    // the marker, and empty-state.sav has empty grids and a state of no bytes.
    const GameLayout games[] = {
        {"two-players.sav", {3, 5, 2, 4}, 0x0000F00Fu, twoPlayers, "TRAILING", false},
        {"no-players.sav", {0, 7, 1, 1}, 0, std::string(300, 'x'), "", false},
        {"one-player.sav", {1, 2, 0, 0}, 0xFFFFFFFFu, Record(77), "", false},
        {"near-end.sav", {2, 2, 2, 2}, 0x80000001u, nearEnd, "", false},
        {"repaired.sav", {3, 5, 2, 4}, 0x0000F00Fu, twoPlayers, "", true},
        {"empty-state.sav", {0, 0, 0, 0}, 0, std::string(), "", false},
    };
    for (const GameLayout& game : games)
        WriteSeed(directory, game.name, Game(game));
}
