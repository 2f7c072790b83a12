#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The sprites of a served folder: every description script (by the name of
// the .spr it makes) and every other .spr file in it, the last conversion's
// findings of each, and each one's viewer data, made when first asked for and
// kept until its file changes. A sprite whose file cannot be read keeps the
// last data that could, so the page still shows the last good picture.
// Safe to use from several threads.
class SpriteCatalog {
public:
    // Holds DIR open; throws CommandFailure when it cannot be opened.
    explicit SpriteCatalog(const std::filesystem::path& dir);
    ~SpriteCatalog();
    SpriteCatalog(const SpriteCatalog&) = delete;
    SpriteCatalog& operator=(const SpriteCatalog&) = delete;

    // What the last conversion of a script found: check's lines, and whether it failed.
    struct Findings {
        bool failed = false;
        std::vector<std::string> lines;
        bool operator==(const Findings&) const = default;
    };

    // Lists the folder again and takes the findings of the sprites just
    // converted (`converted`) and of those found up to date (`upToDate`, which
    // clears theirs). Returns the names whose file, findings or presence changed.
    std::vector<std::string> Refresh(const std::map<std::string, Findings>& converted,
                                     const std::vector<std::string>& upToDate);

    // {"sprites": [{"name", "kind", "script"}...]} as JSON text.
    std::string IndexJson();
    // {"name", "findings", "failed", "problem", "model"} as JSON text, the
    // model made now unless kept; nullopt for a name that is not listed.
    std::optional<std::string> SpriteJson(const std::string& name);

private:
    struct Stamp {
        std::int64_t mtimeNs = -1;
        std::int64_t size = -1;
        std::uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        std::string kind;
        std::string script; // "" for a .spr without one
        Stamp stamp;        // of the .spr now
        Findings findings;
        Stamp modelStamp;    // of the .spr the kept model was made from
        std::string model;   // JSON text, "" until made
        std::string problem; // why the .spr now cannot be shown, "" if it can
    };

    Stamp StampOf(const std::string& fileName) const;
    std::map<std::string, Entry> ListFolder() const;

    std::filesystem::path dir_;
    int dirFd_ = -1;
    std::mutex mutex_;     // guards entries_
    std::mutex makeMutex_; // one model made at a time: the library's draw state is process-wide
    std::map<std::string, Entry> entries_;
};
