/*
 * Builds an ordered JSON report of a loaded sprite file and renders that same document as text.
 * SpriteFileReport walks the file's actions and adds, for each present sprite, its class, size,
 * hot points, stored facings, shadow style, encoded frame byte totals and animation record. It
 * then adds the unit or projectile group's point sets and flags. ReportText reads only that
 * document back, so its key names and its presence tests must match what SpriteFileReport writes.
 * ordered_json keeps keys in insertion order, so the JSON and the text both follow the order of
 * writing.
 */
#include "sprtool/inspect/SpriteFileReport.h"

#include <sstream>

#include "group/Anim.h"
#include "group/ProjectileSpriteGroup.h"
#include "group/UnitSpriteGroup.h"
#include "image/EncodedFrame.h"
#include "render/FrameRows.h"
#include "sprite/FacedSprite.h"
#include "sprite/FacedSpriteWshadow.h"
#include "sprite/Sprite.h"
#include "sprtool/inspect/SpriteFileActions.h"

using nlohmann::ordered_json;

namespace {

// Values above 2 have no class here and are reported as unknown.
const char* SpriteClassName(uint16_t spriteType)
{
    switch (spriteType) {
    case 0:
        return "Sprite";
    case 1:
        return "FacedSprite";
    case 2:
        return "FacedSpriteWshadow";
    default:
        return "unknown";
    }
}

// Only types 0 and 1 get a name of their own.
const char* AnimTypeName(uint16_t type)
{
    switch (type) {
    case 0:
        return "play once";
    case 1:
        return "loop";
    default:
        return "other";  // Advance never moves on from the current step
    }
}

ordered_json Point(const POINT& point) { return ordered_json{{"x", point.x}, {"y", point.y}}; }

// Reads exactly count entries from points, so the array must hold at least that many.
ordered_json Points(const POINT* points, int count)
{
    ordered_json list = ordered_json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Point(points[i]));
    return list;
}

// Does the frame, read as h rows of width w, hold shadow pixels?
bool HasShadowPixels(const EncodedFrame* frame, int32_t w, int32_t h)
{
    // ForEachRun calls one member for each kind of run, and only Shadow records anything; the row
    // loop stops at the first row where it fires. A frame whose rows cannot be opened counts as
    // having no shadow, and rows with no run data are skipped.
    struct Visitor {
        bool shadow = false;
        void Transparent(int32_t, int32_t) {}
        void Opaque(int32_t, int32_t, const uint16_t*) {}
        void Shadow(int32_t, int32_t) { shadow = true; }
        void Alpha(int32_t, unsigned, uint16_t) {}
    } visitor;
    FrameRows rows;
    if (!OpenFrameRows(frame, h, rows))
        return false;
    for (int32_t row = 0; row < h && !visitor.shadow; ++row) {
        if (const uint16_t* runs = rows.Row(row))
            ForEachRun(runs, rows.end, w, visitor);
    }
    return visitor.shadow;
}

// Totals over one run of frame entries.
struct FrameTotals {
    uint64_t bytes = 0;
    uint32_t missing = 0;
    bool shadowPixels = false;

    // A null frame is counted as missing and adds no bytes. Once a shadow has been found, the ||
    // short-circuits, so later frames are not scanned for shadows.
    void Add(const EncodedFrame* frame, int32_t w, int32_t h)
    {
        if (frame == nullptr) {
            ++missing;
            return;
        }
        bytes += EncodedFrameByteLength(frame);
        shadowPixels = shadowPixels || HasShadowPixels(frame, w, h);
    }
};

// Half-size frames are measured at w >> 1 by h >> 1, so a 45 x 31 sprite has 22 x 15 half frames.
// Type 0 gets one hot point and a direction count of 1, while types 1 and 2 get a hot point per
// stored facing and 8 directions. Any other type gets neither, with shadows reported as none and
// all totals zero. missingFrames counts only null full-size frames.
ordered_json SpriteReport(const Sprite& sprite)
{
    const uint16_t type = sprite.GetSpriteType();
    const uint16_t n = sprite.GetNumFrames();
    const int32_t w = sprite.GetWidth(), h = sprite.GetHeight();
    ordered_json report;
    report["spriteClass"] = SpriteClassName(type);
    report["spriteType"] = type;
    report["width"] = w;
    report["height"] = h;
    report["firstFrame"] = sprite.GetFirstFrame();
    report["frameCount"] = n;

    FrameTotals full, half, shadow, halfShadow;
    ordered_json storedFacings = ordered_json::array();
    std::string shadows = "none";
    if (type == 0) {
        report["hotPoint"] = Point(sprite.GetHotPoint());
        for (uint16_t i = 0; i < n; ++i) {
            full.Add(sprite.GetFrame(i), w, h);
            half.Add(sprite.GetHalfFrame(i), w >> 1, h >> 1);
        }
        report["directions"] = 1;
        shadows = full.shadowPixels ? "merged" : "none";
    } else if (type == 1) {
        const auto& faced = static_cast<const FacedSprite&>(sprite);
        report["hotPoints"] = Points(faced.GetHotPoints(), kStoredFacings);
        // A facing without a frame table adds nothing to the totals, but it is still listed among
        // the stored facings.
        for (uint16_t f = 0; f < kStoredFacings; ++f) {
            for (uint16_t i = 0; i < n && faced.facingFrames[f] != nullptr; ++i) {
                full.Add(faced.GetFacingFrame(f, i), w, h);
                half.Add(faced.GetFacingHalfFrame(f, i), w >> 1, h >> 1);
            }
            storedFacings.push_back(f);
        }
        report["directions"] = 8;
        shadows = full.shadowPixels ? "merged" : "none";
    } else if (type == 2) {
        const auto& shadowed = static_cast<const FacedSpriteWshadow&>(sprite);
        report["hotPoints"] = Points(shadowed.GetHotPoints(), kStoredFacings);
        const bool hasShadows = shadowed.GetHasShadows() != 0;
        for (uint16_t f = 0; f < kStoredFacings; ++f) {
            bool any = false;
            // In this branch a facing is listed only when at least one of its full-size frames is
            // present. Shadow frames are totalled only when the sprite's shadow flag is set and
            // the facing has a shadow table.
            for (uint16_t i = 0; i < n && shadowed.facingFrames[f] != nullptr; ++i) {
                any = any || shadowed.GetFacingFrame(f, i) != nullptr;
                full.Add(shadowed.GetFacingFrame(f, i), w, h);
                half.Add(shadowed.GetFacingHalfFrame(f, i), w >> 1, h >> 1);
                if (hasShadows && shadowed.facingShadows[f] != nullptr) {
                    shadow.Add(shadowed.GetFacingShadow(f, i), w, h);
                    halfShadow.Add(shadowed.GetFacingHalfShadow(f, i), w >> 1, h >> 1);
                }
            }
            if (any)
                storedFacings.push_back(f);
        }
        report["directions"] = 8;
        // Shadows count as separate only if some shadow frame has bytes, so a set flag with no
        // shadow frames still reports none.
        shadows = shadow.bytes != 0 ? "separate" : "none";
    }
    report["storedFacings"] = storedFacings;
    report["shadows"] = shadows;
    report["frameBytes"] = ordered_json{{"full", full.bytes},
                                        {"half", half.bytes},
                                        {"shadow", shadow.bytes},
                                        {"halfShadow", halfShadow.bytes},
                                        {"total", full.bytes + half.bytes + shadow.bytes + halfShadow.bytes}};
    report["missingFrames"] = full.missing;
    return report;
}

// Writes one entry per step. A missing table gives 0 for the frame, (0, 0) for the delta and 15
// for the transparency. Deltas are stored as two-element arrays, so ValuesText prints them as
// (x,y).
ordered_json AnimReport(const Anim& anim)
{
    ordered_json frames = ordered_json::array(), deltas = ordered_json::array(),
                 transparencies = ordered_json::array();
    for (uint16_t i = 0; i < anim.numFrames; ++i) {
        frames.push_back(anim.frames != nullptr ? anim.frames[i] : 0);
        const POINT delta = anim.deltas != nullptr ? anim.deltas[i] : POINT{0, 0};
        deltas.push_back(ordered_json::array({delta.x, delta.y}));
        transparencies.push_back(anim.transparencies != nullptr ? anim.transparencies[i] : 15);
    }
    return ordered_json{{"type", anim.type},
                        {"typeName", AnimTypeName(anim.type)},
                        {"steps", anim.numFrames},
                        {"playbackTime", anim.playbackTime},
                        {"delay", anim.delay},
                        {"frameOrder", frames},
                        {"moveDeltas", deltas},
                        {"transparencies", transparencies}};
}

// Lists at most 8 sets even when count is larger, each of 5 points; a count of 0 or less gives an
// empty list.
ordered_json PointSets(const POINT (&sets)[8][5], int32_t count)
{
    ordered_json list = ordered_json::array();
    for (int32_t k = 0; k < count && k < 8; ++k)
        list.push_back(Points(sets[k], 5));
    return list;
}

} // namespace

// An absent action carries only name, index and present. A present action also gets the sprite
// fields merged in, plus an animation that is null when it has no record, which ActionText prints
// as none. A file with a unit group reports the unit's fields and never the projectile ones.
ordered_json SpriteFileReport(const AnySpriteFile& file)
{
    ordered_json report;
    report["file"] = file.Path();
    report["fileBytes"] = file.FileBytes();
    report["fileKind"] = file.FileKind();
    report["kind"] = file.KindName();
    report["version"] = ordered_json{{"major", file.VersionMajor()}, {"minor", file.VersionMinor()}};
    ordered_json actions = ordered_json::array();
    for (const GroupAction& action : file.Actions()) {
        ordered_json entry{{"name", action.name}, {"index", action.index}, {"present", action.sprite != nullptr}};
        if (action.sprite != nullptr)
            entry.update(SpriteReport(*action.sprite));
        if (action.sprite != nullptr)
            entry["animation"] = action.anim != nullptr ? AnimReport(*action.anim) : ordered_json();
        actions.push_back(entry);
    }
    report["actions"] = actions;

    if (UnitSpriteGroup* unit = file.Unit()) {
        report["firePointCount"] = unit->firePointCount;
        report["firePoints"] = PointSets(unit->firePoints, unit->firePointCount);
        report["workFirePointCount"] = unit->workFirePointCount;
        report["workFirePoints"] = PointSets(unit->workFirePoints, unit->workFirePointCount);
        report["moveOffsets"] = Points(unit->moveOffsets, 5);
        ordered_json shields;
        // Shield points are keyed by action name, and each is taken from the shield row at that
        // action's index.
        for (const GroupAction& action : file.Actions())
            shields[action.name] = Points(unit->shieldPoints[action.index], 5);
        report["shieldPoints"] = shields;
        report["isDeath"] = unit->isDeath;
        report["attackIsDirectional"] = unit->attackIsDirectional;
    } else if (ProjectileSpriteGroup* projectile = file.Projectile()) {
        report["firePointCount"] = projectile->firePointCount;
        report["firePoints"] = PointSets(projectile->firePoints, projectile->firePointCount);
        report["moveOffsets"] = Points(projectile->moveOffsets, 5);
    }
    return report;
}

namespace {

// Expects an object with integer x and y, as Point writes it: {x:3, y:-1} gives (3,-1).
std::string PointText(const ordered_json& point)
{
    return "(" + std::to_string(point["x"].get<int>()) + "," + std::to_string(point["y"].get<int>()) + ")";
}

// Joins the points with single spaces; an empty list gives an empty string.
std::string PointListText(const ordered_json& points)
{
    std::string text;
    for (const auto& point : points)
        text += (text.empty() ? "" : " ") + PointText(point);
    return text;
}

// Arrays print as pairs and anything else as an integer: [[1,-2],[0,0]] gives (1,-2) (0,0), and
// [3,4] gives 3 4.
std::string ValuesText(const ordered_json& values)
{
    std::string text;
    for (const auto& value : values) {
        text += text.empty() ? "" : " ";
        text += value.is_array() ? "(" + std::to_string(value[0].get<int>()) + "," +
                                       std::to_string(value[1].get<int>()) + ")"
                                 : std::to_string(value.get<long long>());
    }
    return text;
}

// For an absent action, only the name is printed. The hotPoint key marks a plain sprite; without
// it, the faced form is printed from hotPoints and storedFacings. Shadow byte totals appear only
// for type 2, and the missing count only when it is nonzero.
void ActionText(std::ostream& out, const ordered_json& action)
{
    out << action["name"].get<std::string>() << ":";
    if (!action["present"].get<bool>()) {
        out << " none\n";
        return;
    }
    out << " " << action["spriteClass"].get<std::string>() << " (type " << action["spriteType"] << "), "
        << action["width"] << " x " << action["height"] << ", " << action["frameCount"]
        << " frames from frame file " << action["firstFrame"] << "\n";
    if (action.contains("hotPoint")) {
        out << "  hot point " << PointText(action["hotPoint"]) << "; one set of frames for every direction\n";
    } else {
        out << "  hot points per stored facing 0-4: " << PointListText(action["hotPoints"]) << "\n";
        out << "  stored facings: " << ValuesText(action["storedFacings"])
            << "; drawn in 8 directions, 5-7 as 3-1 mirrored\n";
    }
    const std::string shadows = action["shadows"].get<std::string>();
    out << "  shadows: "
        << (shadows == "merged" ? "merged into the frames"
                                : shadows == "separate" ? "separate shadow frames" : "none")
        << "\n";
    const ordered_json& bytes = action["frameBytes"];
    out << "  frame bytes: " << bytes["total"] << " (full " << bytes["full"] << ", half " << bytes["half"];
    if (action["spriteType"].get<int>() == 2)
        out << ", shadow " << bytes["shadow"] << ", half shadow " << bytes["halfShadow"];
    out << ")";
    if (action["missingFrames"].get<int>() != 0)
        out << "; " << action["missingFrames"] << " frames missing";
    out << "\n";
    const ordered_json& anim = action["animation"];
    if (anim.is_null()) {
        out << "  animation: none\n";
        return;
    }
    out << "  animation: " << anim["typeName"].get<std::string>() << " (type " << anim["type"] << "), "
        << anim["steps"] << " steps, playback time " << anim["playbackTime"] << ", delay " << anim["delay"] << "\n";
    out << "    frame order: " << ValuesText(anim["frameOrder"]) << "\n";
    out << "    move deltas: " << ValuesText(anim["moveDeltas"]) << "\n";
    out << "    transparencies: " << ValuesText(anim["transparencies"]) << "\n";
}

// The title line shows the stored count, while the lines below show the sets actually in the list,
// numbered from 0. A count above 8 therefore lists only 8 sets.
void PointSetsText(std::ostream& out, const char* title, const ordered_json& count, const ordered_json& sets)
{
    out << title << ": " << count << " sets\n";
    int k = 0;
    for (const auto& set : sets)
        out << "  set " << k++ << ": " << PointListText(set) << "\n";
}

} // namespace

// Each trailing section is printed only when its key exists: a unit report has all of them, a
// projectile report only fire points and move offsets, and other files none.
std::string ReportText(const ordered_json& report)
{
    std::ostringstream out;
    out << report["file"].get<std::string>() << ": " << report["kind"].get<std::string>()
        << " sprite file (fileKind " << report["fileKind"] << "), format " << report["version"]["major"] << "."
        << report["version"]["minor"] << ", " << report["fileBytes"] << " bytes\n";
    for (const auto& action : report["actions"])
        ActionText(out, action);
    if (report.contains("firePoints"))
        PointSetsText(out, "fire points", report["firePointCount"], report["firePoints"]);
    if (report.contains("workFirePoints"))
        PointSetsText(out, "work fire points", report["workFirePointCount"], report["workFirePoints"]);
    if (report.contains("moveOffsets"))
        out << "move offsets: " << PointListText(report["moveOffsets"]) << "\n";
    if (report.contains("shieldPoints")) {
        out << "shield points:\n";
        for (const auto& [name, points] : report["shieldPoints"].items())
            out << "  " << name << ": " << PointListText(points) << "\n";
    }
    if (report.contains("isDeath"))
        out << "flags: isDeath " << report["isDeath"] << ", attackIsDirectional " << report["attackIsDirectional"]
            << "\n";
    return out.str();
}
