/*
 * Reads a JSON frame map describing where each frame of a sprite sheet lies, checks every frame
 * against the sheet image and the cell size the script asks for, and lays the frames out as a grid
 * of rows by columns. ReadSheetFrameMap parses the text, and MapReader::Read reads every entry
 * through ReadFrame, in member order for the hash form. Assign then places the frames either by
 * facing tags or in order. Every failure is a sentence prefixed with the map's path.
 * OverlappingSheetCells checks the finished grid for frames whose rectangles partly cover each
 * other.
 */
#include "image/SheetFrameMap.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// The row a frame tag names, or -1 for a tag of another meaning ("walk", "idle").
int FacingRowOfTag(const std::string& name)
{
    // A tag names row r as the number r + 1 or by its direction. For example, "3" and "right" both
    // give row 2.
    static const char* const kNames[] = {"up", "up-right", "right", "down-right", "down"};
    for (int row = 0; row < 5; ++row) {
        if (name == std::to_string(row + 1) || name == kNames[row])
            return row;
    }
    return -1;
}

// Line and column (from 1) of the byte before `byte`, where the parser stopped.
std::string LineAndColumn(const std::string& text, std::size_t byte)
{
    // The position reported is that of byte - 1, clamped to the text. For example, with text "{\n
    // x" and byte 4 the position is the 'x', giving "2:2".
    const std::size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

// nlohmann's explanation without its own prefix and position, which the
// message gives as file:line:column.
std::string ParseErrorDetail(const char* what)
{
    std::string detail = what;
    const std::size_t at = detail.find(": ");
    // The prefix is cut only when "column" comes before the first ": ". If there is no ": ", or
    // "column" is absent, the whole message is kept.
    if (at != std::string::npos && detail.find("column") < at)
        detail.erase(0, at + 2);
    return detail;
}

class MapReader {
public:
    // Holds references to the path and shape, so a MapReader must not outlive them.
    // ReadSheetFrameMap uses it only as a temporary.
    MapReader(const std::string& path, const SheetMapShape& shape) : path_(path), shape_(shape) {}

    Result<std::vector<SheetCellPlace>> Read(const ordered_json& map)
    {
        if (!map.is_object() || !map.contains("frames"))
            return Fail("it has no \"frames\"");
        const ordered_json& frames = map["frames"];
        if (!frames.is_array() && !frames.is_object())
            return Fail("\"frames\" is neither a list nor an object");
        // The hash form keeps the frames in the order of its members.
        std::vector<SheetCellPlace> framePlaces;
        std::size_t index = 0;
        for (auto it = frames.begin(); it != frames.end(); ++it, ++index) {
            // In the array form a frame's name comes from its "filename" member, and in the object
            // form from its key. The name only labels messages.
            const std::string name = frames.is_object() ? it.key() : it->value("filename", std::string());
            Result<SheetCellPlace> place = ReadFrame(*it, Label(index, name));
            if (!place)
                return Failure{place.Reason()};
            framePlaces.push_back(place.Value());
        }
        // The first failing frame stops the read, so no cells are placed unless every frame is
        // valid.
        return Assign(map, framePlaces);
    }

private:
    Failure Fail(const std::string& reason) const { return Failure{"frame map " + path_ + ": " + reason}; }

    static std::string Label(std::size_t index, const std::string& name)
    {
        return "frame " + std::to_string(index) + (name.empty() ? "" : " (" + name + ")");
    }

    // A member of entry that is a whole number from 0 to 65535.
    Result<uint32_t> Number(const ordered_json& entry, const char* key, const std::string& what) const
    {
        // The range check also bounds the later get<uint32_t>, so a negative or too-large value is
        // refused rather than converted.
        if (!entry.is_object() || !entry.contains(key) || !entry[key].is_number_integer() || entry[key] < 0 ||
            entry[key] > 65535)
            return Fail(what + " has no " + key + " from 0 to 65535");
        return entry[key].get<uint32_t>();
    }

    Result<SheetCellPlace> ReadFrame(const ordered_json& entry, const std::string& label) const
    {
        if (!entry.is_object() || !entry.contains("frame"))
            return Fail(label + " has no \"frame\"");
        if (entry.value("rotated", false) == true)
            return Fail(label + " is rotated, which framesmith does not read: export the sheet without rotated frames");
        const ordered_json& frame = entry["frame"];
        SheetCellPlace place;
        // Marks a cell as holding a frame. OverlappingSheetCells skips cells without this mark,
        // such as grid cells that Assign left unfilled.
        place.present = true;
        for (auto [key, field] :
             {std::pair{"x", &place.x}, {"y", &place.y}, {"w", &place.width}, {"h", &place.height}}) {
            Result<uint32_t> value = Number(frame, key, label + "'s frame");
            if (!value)
                return Failure{value.Reason()};
            *field = value.Value();
        }
        // The right and bottom edges are summed in 64 bits before being compared with the sheet's
        // size.
        if (uint64_t{place.x} + place.width > shape_.sheetWidth ||
            uint64_t{place.y} + place.height > shape_.sheetHeight)
            return Fail(label + " (x " + std::to_string(place.x) + ", y " + std::to_string(place.y) + ", " +
                        std::to_string(place.width) + " x " + std::to_string(place.height) + ") lies outside the " +
                        std::to_string(shape_.sheetWidth) + " x " + std::to_string(shape_.sheetHeight) +
                        " sheet image");
        // Without "sourceSize" the frame is assumed untrimmed, so its packed size must already
        // equal the cell size.
        uint32_t sourceWidth = place.width;
        uint32_t sourceHeight = place.height;
        if (entry.contains("sourceSize")) {
            Result<uint32_t> w = Number(entry["sourceSize"], "w", label + "'s sourceSize");
            Result<uint32_t> h = Number(entry["sourceSize"], "h", label + "'s sourceSize");
            if (!w || !h)
                return Failure{!w ? w.Reason() : h.Reason()};
            sourceWidth = w.Value();
            sourceHeight = h.Value();
        }
        if (sourceWidth != shape_.cellWidth || sourceHeight != shape_.cellHeight)
            return Fail(label + " is " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                        " pixels, the script asks for " + std::to_string(shape_.cellWidth) + " x " +
                        std::to_string(shape_.cellHeight));
        // The offset inside the cell is read only for a frame marked trimmed that also gives
        // "spriteSourceSize". Otherwise cellX and cellY keep their defaults.
        if (entry.value("trimmed", false) == true && entry.contains("spriteSourceSize")) {
            Result<uint32_t> x = Number(entry["spriteSourceSize"], "x", label + "'s spriteSourceSize");
            Result<uint32_t> y = Number(entry["spriteSourceSize"], "y", label + "'s spriteSourceSize");
            if (!x || !y)
                return Failure{!x ? x.Reason() : y.Reason()};
            place.cellX = x.Value();
            place.cellY = y.Value();
        }
        // For example, in a 32 x 32 cell a 20 x 10 frame at offset 14, 4 fails, since 14 + 20 is
        // 34.
        if (place.cellX + place.width > sourceWidth || place.cellY + place.height > sourceHeight)
            return Fail(label + " does not fit in its " + std::to_string(sourceWidth) + " x " +
                        std::to_string(sourceHeight) + " frame at its spriteSourceSize offset");
        return place;
    }

    Result<std::vector<SheetCellPlace>> Assign(const ordered_json& map, const std::vector<SheetCellPlace>& frames)
    {
        const auto columns = static_cast<std::size_t>(shape_.columns);
        std::vector<SheetCellPlace> cells(static_cast<std::size_t>(shape_.rows) * columns);
        std::vector<bool> tagged(static_cast<std::size_t>(shape_.rows), false);
        bool anyTag = false;
        const ordered_json* tags = nullptr;
        // Tags are looked for only under "meta" and are used only when the grid has more than one
        // row.
        if (map.contains("meta") && map["meta"].is_object() && map["meta"].contains("frameTags"))
            tags = &map["meta"]["frameTags"];
        if (shape_.rows > 1 && tags != nullptr && tags->is_array()) {
            for (const ordered_json& tag : *tags) {
                if (!tag.is_object() || !tag.contains("name") || !tag["name"].is_string())
                    continue;
                const std::string name = tag["name"].get<std::string>();
                const int row = FacingRowOfTag(name);
                // Tags with another meaning, and facings beyond the script's rows, are skipped and
                // do not count as a tag.
                if (row < 0 || row >= shape_.rows)
                    continue;
                const std::string label = "tag " + name;
                if (tagged[static_cast<std::size_t>(row)])
                    return Fail(label + " names a facing another tag has named already");
                Result<uint32_t> from = Number(tag, "from", label);
                Result<uint32_t> to = Number(tag, "to", label);
                if (!from || !to)
                    return Failure{!from ? from.Reason() : to.Reason()};
                // from and to are frame indexes into the map, and both are included. For example,
                // 8 to 15 is eight frames.
                if (from.Value() > to.Value() || to.Value() >= frames.size())
                    return Fail(label + " runs from frame " + std::to_string(from.Value()) + " to " +
                                std::to_string(to.Value()) + ", and the map has " + std::to_string(frames.size()) +
                                " frames");
                const std::size_t count = to.Value() - from.Value() + 1;
                if (count > columns)
                    return Fail(label + " has " + std::to_string(count) + " frames, the script asks for " +
                                std::to_string(columns));
                // A tag's frames fill its row from column 0, and any columns past its count keep
                // default, absent cells. With 8 columns, tag "down" from 8 to 15 fills cells 32 to
                // 39.
                for (std::size_t i = 0; i < count; ++i)
                    cells[static_cast<std::size_t>(row) * columns + i] = frames[from.Value() + i];
                tagged[static_cast<std::size_t>(row)] = true;
                anyTag = true;
            }
        }
        // Once any tag is used, untagged rows stay empty and frames outside every tag are ignored.
        if (anyTag)
            return cells;
        if (frames.size() > cells.size())
            return Fail("it has " + std::to_string(frames.size()) + " frames, the script asks for " +
                        std::to_string(cells.size()) + " (" + std::to_string(shape_.rows) + " x " +
                        std::to_string(columns) + ")");
        // Without tags, frames fill the grid row by row in map order, and cells past the last
        // frame stay absent.
        for (std::size_t i = 0; i < frames.size(); ++i)
            cells[i] = frames[i];
        return cells;
    }

    const std::string& path_;
    const SheetMapShape& shape_;
};

} // namespace

Result<std::vector<SheetCellPlace>> ReadSheetFrameMap(const std::string& mapPath, const std::string& text,
                                                      const SheetMapShape& shape)
{
    ordered_json map;
    try {
        map = ordered_json::parse(text);
    } catch (const ordered_json::parse_error& error) {
        // Only parse errors are turned into a message. The message reads "frame map
        // path:line:column: broken JSON: " followed by the parser's explanation.
        return Failure{"frame map " + mapPath + ":" + LineAndColumn(text, error.byte) +
                       ": broken JSON: " + ParseErrorDetail(error.what())};
    }
    return MapReader(mapPath, shape).Read(map);
}

std::vector<std::pair<std::size_t, std::size_t>> OverlappingSheetCells(const std::vector<SheetCellPlace>& cells)
{
    // One rectangle given to two frames is a duplicate frame packed once (Aseprite's --merge-duplicates).
    const auto overlap = [](const SheetCellPlace& a, const SheetCellPlace& b) {
        const bool same = a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        // The comparisons are strict, so rectangles that only share an edge do not overlap. For
        // example, a at x 0 with width 10 and b at x 10 do not. Identical rectangles, absent cells
        // and empty cells never count.
        return !same && a.present && b.present && a.width != 0 && a.height != 0 && b.width != 0 && b.height != 0 &&
               a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // A few hundred frames at most: every pair is fine.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Each pair is reported once, as (i, j) with i < j, in order of i and then j.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            if (overlap(cells[i], cells[j]))
                pairs.emplace_back(i, j);
        }
    }
    return pairs;
}
