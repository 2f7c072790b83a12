/*
 * Writes a group of output files so that they all appear together or none do. Each file is written
 * under a hidden temporary name beside its final name, inside a folder held open by descriptor.
 * MakeFolder must hold a path's folder before Add or RemoveStale names that path, because PlaceOf
 * looks the folder up by its exact path string. Commit first moves aside each file it will replace
 * or remove, then renames the temporaries into place, and puts the moved files back if a rename
 * fails. Without a commit, the destructor unlinks the temporaries and the folders it made.
 */
#include "sprtool/inspect/StagedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/SafeFiles.h"
#include "sprtool/AtomicOutput.h"
#include "sprtool/CommandLine.h"

namespace {

std::string SystemReason()
{
    return std::strerror(errno);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    // For example, "out/7/a.tif" gives "out/7" and "a.tif", "a.tif" gives "." and "a.tif", and
    // "/x" gives "/" and "x". The folder string must match a MakeFolder path character for
    // character, or PlaceOf will not find it.
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

StagedFiles::StagedFiles(bool replace) : replace_(replace) {}

StagedFiles::~StagedFiles()
{
    // This cleanup runs only without a commit; after Commit the files are in place and must stay.
    if (!committed_) {
        for (const Staged& file : files_)
            unlinkat(file.place.folder, file.temporaryName.c_str(), 0);
        // Folders are removed newest first, so a child goes before its parent. AT_REMOVEDIR fails
        // on a folder that is not empty, so a folder still holding files stays.
        for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
            unlinkat(folder->parent < 0 ? AT_FDCWD : folder->parent, folder->name.c_str(), AT_REMOVEDIR);
    }
    // The folder descriptors are closed whether or not Commit ran.
    for (const auto& held : folders_)
        close(held.second);
}

void StagedFiles::MakeFolder(const std::string& path)
{
    // A folder that is already held needs no work, and returning here keeps it from being recorded
    // twice in madeFolders_.
    if (folders_.count(path) != 0)
        return;
    std::string parentPath, name;
    SplitPath(path, parentPath, name);
    const auto parent = folders_.find(parentPath);
    int fd = -1;
    // No held parent means this folder is reached by its path. stat follows a link here, so a link
    // given by the user is allowed.
    if (parent == folders_.end()) {
        // The folder given: followed as the user named it.
        struct stat info;
        const bool there = stat(path.c_str(), &info) == 0;
        if (there && !S_ISDIR(info.st_mode))
            throw CommandFailure(path, "exists and is not a folder");
        if (!there && mkdir(path.c_str(), 0777) != 0)
            throw CommandFailure(path, "cannot make the folder: " + SystemReason());
        // The -1 parent makes the destructor remove this folder by its path relative to the
        // working folder (AT_FDCWD).
        if (!there)
            madeFolders_.push_back({-1, path});
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        struct stat info;
        // AT_SYMLINK_NOFOLLOW reports a link as a link, not as its target, so the check below can
        // refuse it.
        const bool there = fstatat(parent->second, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && S_ISLNK(info.st_mode))
            throw CommandFailure(path, "is a link, and nothing is written through a link inside the folder given");
        if (there && !S_ISDIR(info.st_mode))
            throw CommandFailure(path, "exists and is not a folder");
        if (!there && mkdirat(parent->second, name.c_str(), 0777) != 0)
            throw CommandFailure(path, "cannot make the folder: " + SystemReason());
        if (!there)
            madeFolders_.push_back({parent->second, name});
        fd = OpenFolderNoFollow(parent->second, name.c_str());
    }
    // Both branches end here, and errno still holds the reason from the failed open.
    if (fd < 0)
        throw CommandFailure(path, "cannot open the folder: " + SystemReason());
    folders_[path] = fd;
}

StagedFiles::Place StagedFiles::PlaceOf(const std::string& path) const
{
    Place place;
    std::string folder;
    SplitPath(path, folder, place.name);
    const auto held = folders_.find(folder);
    if (held == folders_.end())
        throw CommandFailure(path, "its folder was not made first"); // a fault of the caller
    place.folder = held->second;
    return place;
}

bool StagedFiles::Exists(const Place& place) const
{
    struct stat info;
    return fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void StagedFiles::Add(const std::string& path,
                      const std::function<bool(const std::string& temporaryPath, std::string& reason)>& write)
{
    const Place place = PlaceOf(path);
    // Exists does not follow links, so even a dangling link at the name counts as existing.
    if (!replace_ && Exists(place))
        throw CommandFailure(path, "exists (--force replaces it)");
    std::string temporaryName;
    const int fd = CreateHiddenFileBeside(place.folder, place.name, temporaryName);
    if (fd < 0)
        throw CommandFailure(path, "cannot create the output file: " + SystemReason());
    // The temporary is recorded before write runs, so the destructor removes it even when write
    // fails or throws.
    files_.push_back({path, place, temporaryName});
    added_.insert(path);
    // The writer opens the file through its descriptor, never through a link
    // put at its name meanwhile.
    std::string folderPath, name;
    SplitPath(path, folderPath, name);
    const std::string writtenPath = DescriptorPath(fd, folderPath + "/" + temporaryName);
    std::string reason;
    bool written = false;
    // The descriptor is closed before the exception goes on; the temporary stays listed in files_
    // for the destructor to remove.
    try {
        written = write(writtenPath, reason);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    if (!written)
        throw CommandFailure(path, reason);
}

void StagedFiles::RemoveStale(const std::string& path, const std::string& why)
{
    // A path that is also being added is replaced by Commit anyway, and a missing path needs
    // nothing.
    if (Adds(path) || !Exists(PlaceOf(path)))
        return;
    if (!replace_)
        throw CommandFailure(path, "exists and " + why + " (--force removes it)");
    // Removal waits for Commit: the path is set aside there and its backup is deleted with the
    // others.
    stale_.push_back(path);
}

bool StagedFiles::Adds(const std::string& path) const
{
    return added_.count(path) != 0;
}

// Files replaced or removed are first renamed aside, so that a rename failing
// halfway can put every earlier one back: a failed run leaves the folders as
// they were, not half old and half new.
void StagedFiles::Commit()
{
    struct Step {
        std::string path;
        Place place;
        std::string backup; // empty when path did not exist
        bool placed = false;
    };
    std::vector<Step> steps;
    // The steps are undone in reverse. A placed file with no backup is unlinked; where there is a
    // backup, it is renamed back over the name, which restores the old file.
    const auto undo = [&] {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            const int folder = step->place.folder;
            if (step->backup.empty()) {
                if (step->placed)
                    unlinkat(folder, step->place.name.c_str(), 0);
            } else if (renameat(folder, step->backup.c_str(), folder, step->place.name.c_str()) != 0) {
                unlinkat(folder, step->backup.c_str(), 0);
            }
        }
    };
    const auto setAside = [&](const std::string& path) {
        Step step{path, PlaceOf(path), "", false};
        const int folder = step.place.folder;
        struct stat info;
        // Only names that exist and are not folders are set aside. A folder at the name makes the
        // later renameat fail, which leads to undo.
        if (fstatat(folder, step.place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode)) {
            // A free name for keeping the present file until the commit holds.
            const int fd = CreateHiddenFileBeside(folder, step.place.name, step.backup);
            if (fd >= 0)
                close(fd);
            if (fd < 0 || renameat(folder, step.place.name.c_str(), folder, step.backup.c_str()) != 0) {
                // errno is read before undo, whose unlinkat and renameat calls could change it.
                const std::string reason = SystemReason();
                if (fd >= 0)
                    unlinkat(folder, step.backup.c_str(), 0);
                undo();
                throw CommandFailure(path, "cannot put the output file in place: " + reason);
            }
        }
        // The step is recorded even without a backup, so undo can unlink a file later placed at
        // this name.
        steps.push_back(step);
    };
    // Stale files are set aside first. Since they have no temporary, they stay aside and go when
    // the backups are deleted.
    for (const std::string& path : stale_)
        setAside(path);
    for (const Staged& file : files_) {
        setAside(file.path);
        const int folder = file.place.folder;
        if (renameat(folder, file.temporaryName.c_str(), folder, file.place.name.c_str()) != 0) {
            const std::string reason = SystemReason();
            undo();
            throw CommandFailure(file.path, "cannot put the output file in place: " + reason);
        }
        // Marking the step placed tells undo to remove this new file.
        steps.back().placed = true;
    }
    // Committed is set once every rename has succeeded, so the destructor does not touch the
    // placed files. Only then are the backups deleted.
    committed_ = true;
    for (const Step& step : steps) {
        if (!step.backup.empty())
            unlinkat(step.place.folder, step.backup.c_str(), 0);
    }
}
