#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

// A set of output files that appear together or not at all. Each is written
// under a temporary name beside its final one; Commit renames them all (and
// removes the stale files named for removal). Until then, and after any
// failure, the folders look as they did: the destructor removes every
// temporary file and every folder it made.
//
// Every file is reached through a held handle of its folder, and a folder
// inside the first one made is never a link followed: nothing is written or
// removed outside the folder given, whatever links it holds.
class StagedFiles {
public:
    // With replace set, existing files may be replaced or removed; otherwise
    // Add and RemoveStale refuse them.
    explicit StagedFiles(bool replace);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the folder unless it exists (its parent must), and holds it. The
    // first folder is followed as given; one inside a held folder must not be
    // a link. Throws CommandFailure.
    void MakeFolder(const std::string& path);
    // Makes a temporary file for path (in a held folder) and lets write fill
    // it through its name; write returns false with a reason. Throws
    // CommandFailure when path exists (without replace) or the file cannot be
    // written.
    void Add(const std::string& path,
             const std::function<bool(const std::string& temporaryPath, std::string& reason)>& write);
    // A file that must not stay, because it would be read in place of what is
    // written: removed by Commit with replace, refused without. Nothing happens
    // when it does not exist.
    void RemoveStale(const std::string& path, const std::string& why);
    // Whether path is one of the files added.
    bool Adds(const std::string& path) const;
    std::size_t Count() const { return files_.size(); }
    // Throws CommandFailure when a rename fails, after putting back what it
    // had already replaced or removed.
    void Commit();

private:
    // A file's place: its held folder and its name there.
    struct Place {
        int folder = -1;
        std::string name;
    };
    Place PlaceOf(const std::string& path) const;
    bool Exists(const Place& place) const;

    struct Staged {
        std::string path;
        Place place;
        std::string temporaryName;
    };
    struct MadeFolder {
        int parent = -1; // -1 for the first folder, made by its path
        std::string name;
    };
    bool replace_;
    bool committed_ = false;
    std::map<std::string, int> folders_; // held folders by path
    std::vector<Staged> files_;
    std::unordered_set<std::string> added_;
    std::vector<std::string> stale_;
    std::vector<MadeFolder> madeFolders_;
};
