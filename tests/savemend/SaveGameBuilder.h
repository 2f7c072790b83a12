#pragma once

#include "support/RunProgram.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Builds saved games byte by byte, so the tests control every block.
namespace savegame {

constexpr std::size_t kHeaderSize = 1552;
constexpr std::size_t kMarkerOffset = 264;
constexpr std::size_t kRecordSize = 4484;

std::string Word(std::uint32_t value);
std::uint32_t WordAt(const std::string& bytes, std::size_t offset);

struct Layout {
    std::uint32_t firstGrid[2] = {3, 5};
    std::uint32_t secondGrid[2] = {2, 4};
    std::uint32_t entriesInUse = 0x0000F00Fu; // bit n: entry n has a body
    std::string state;                        // the game state before repair
    std::string after = "TRAILING BYTES";     // junk after the compressed state
};

struct SaveGame {
    std::string leading;                                     // blocks 1 to 8 as in the file
    std::vector<std::pair<std::string, std::size_t>> blocks; // name and offset of every block
    std::uint32_t storedLength = 0;                          // U as written
    std::string stream;                                      // the compressed state
    std::string after;

    std::string Bytes() const;
    std::size_t BlockOffset(const std::string& name) const;
};

SaveGame Build(const Layout& layout);

// Filler that never holds a record signature.
std::string Filler(std::size_t size, std::uint32_t seed);

// The 16 bytes a record starts with: signature and player number.
std::string RecordHead(std::int32_t player);
// A whole record before repair: 4456..4479 hold "abc..x", 4480..4483 "LOST".
std::string Record(std::int32_t player);
// The same record after repair: the marker at 4456, "abc..x" at 4460.
std::string RepairedRecord(std::int32_t player);
void Place(std::string& state, std::size_t offset, const std::string& bytes);

std::string Compress(const std::string& data);
// Inflates a zlib stream that should hold exactly `length` bytes; throws otherwise.
std::string Inflate(const std::string& stream, std::uint32_t length);

// Checks a repaired file against the game it came from: header with the marker,
// blocks 2 to 8 unchanged, U unchanged, the new compressed length, nothing after
// the stream, and the state inflating to `expectedState`.
void ExpectRepaired(const std::string& file, const SaveGame& game, const std::string& expectedState);

// Runs savemend in `dir` with the given arguments.
testing_support::RunResult RunSavemend(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                                       const std::function<void()>& beforeExec = {});

// Where two byte strings first differ, for readable failures on large data.
std::string Difference(const std::string& actual, const std::string& expected);

} // namespace savegame
