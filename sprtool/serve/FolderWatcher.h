#pragma once

#include <filesystem>
#include <map>
#include <string>

// Watches a sprite folder and the folders directly in it (the frame folders)
// with inotify, and sorts what changed: a file the build reads (a script, an
// import, a frame, shadow or half-size file) or only a .spr file. Hidden
// names (the build's records, editors' and writers' temporary files) are
// left out, and so are links to folders, which may lead out of DIR.
class FolderWatcher {
public:
    // Throws CommandFailure when inotify cannot watch DIR.
    explicit FolderWatcher(const std::filesystem::path& dir);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // For poll: readable when changes wait.
    int Descriptor() const { return fd_; }

    struct Changes {
        bool inputs = false;      // something the build may read
        bool spriteFiles = false; // a .spr file only
    };
    // Reads every waiting event without blocking.
    Changes ReadChanges();

private:
    void Watch(const std::filesystem::path& folder);

    std::filesystem::path dir_;
    int fd_ = -1;
    int topWatch_ = -1;
    std::map<int, std::filesystem::path> watches_;
};
