#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// A set of output files that appear together or not at all. Each is written
// under a temporary name beside its final one; Commit renames them all (and
// removes the stale files named for removal). Until then, and after any
// failure, the folders look as they did: the destructor removes every
// temporary file and every folder it made.
class StagedFiles {
public:
    // With replace set, existing files may be replaced or removed; otherwise
    // Add and RemoveStale refuse them.
    explicit StagedFiles(bool replace);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the folder unless it exists (its parent must). Throws CommandFailure.
    void MakeFolder(const std::string& path);
    // Makes a temporary file for path and lets write fill it through its name;
    // write returns false with a reason. Throws CommandFailure when path exists
    // (without replace) or the file cannot be written.
    void Add(const std::string& path, const std::function<bool(const std::string& temporaryPath, std::string& reason)>& write);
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
    static std::string MakeBackupName(const std::string& path);

    struct Staged {
        std::string path;
        std::string temporaryPath;
    };
    bool replace_;
    bool committed_ = false;
    std::vector<Staged> files_;
    std::unordered_set<std::string> added_;
    std::vector<std::string> stale_;
    std::vector<std::string> madeFolders_;
};
