#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AnySpriteFile;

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
    // {"name", "findings", "failed", "problem", "revision", "model"} as JSON
    // text, the model (without its pictures) made now unless kept; nullopt for
    // a name that is not listed.
    std::optional<std::string> SpriteJson(const std::string& name);
    // {"png"} of one action at one size of the kept model, as JSON text, made
    // now unless kept; nullopt when the sprite, its revision (the model's
    // "revision", so the picture matches the outline the page holds) or the
    // action is not there.
    std::optional<std::string> ActionJson(const std::string& name, const std::string& action, bool half,
                                          const std::string& revision);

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
        Stamp modelStamp;                                             // of the .spr the kept model was made from
        std::string model;                                            // JSON text, "" until made
        std::shared_ptr<const AnySpriteFile> modelFile;               // what the model was made from, for its pictures
        std::map<std::pair<std::string, bool>, std::string> pictures; // by action and half size
        std::string problem;                                          // why the .spr now cannot be shown, "" if it can
    };

    static std::string RevisionOf(const Stamp& stamp);
    Stamp StampOf(const std::string& fileName) const;
    std::map<std::string, Entry> ListFolder() const;

    std::filesystem::path dir_;
    int dirFd_ = -1;
    std::mutex mutex_;     // guards entries_
    std::mutex makeMutex_; // one model made at a time: the library's draw state is process-wide
    std::map<std::string, Entry> entries_;
};
