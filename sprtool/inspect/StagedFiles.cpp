#include "sprtool/inspect/StagedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "sprtool/AtomicOutput.h"
#include "sprtool/CommandLine.h"

namespace {

std::string SystemReason() { return std::strerror(errno); }

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

StagedFiles::StagedFiles(bool replace) : replace_(replace) {}

StagedFiles::~StagedFiles()
{
    if (committed_)
        return;
    for (const Staged& file : files_)
        std::remove(file.temporaryPath.c_str());
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
        rmdir(folder->c_str());
}

void StagedFiles::MakeFolder(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw CommandFailure(path, "exists and is not a folder");
        return;
    }
    if (mkdir(path.c_str(), 0777) != 0)
        throw CommandFailure(path, "cannot make the folder: " + SystemReason());
    madeFolders_.push_back(path);
}

void StagedFiles::Add(const std::string& path,
                      const std::function<bool(const std::string& temporaryPath, std::string& reason)>& write)
{
    if (!replace_ && Exists(path))
        throw CommandFailure(path, "exists (--force replaces it)");
    std::string temporaryName;
    const int fd = CreateFileBeside(path, temporaryName);
    if (fd < 0)
        throw CommandFailure(path, "cannot create the output file: " + SystemReason());
    files_.push_back({path, temporaryName});
    added_.insert(path);
    // The writer opens the file through its descriptor, never through a link
    // put at its name meanwhile.
    const std::string writtenPath = DescriptorPath(fd, temporaryName);
    std::string reason;
    bool written = false;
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
    if (!Exists(path) || Adds(path))
        return;
    if (!replace_)
        throw CommandFailure(path, "exists and " + why + " (--force removes it)");
    stale_.push_back(path);
}

bool StagedFiles::Adds(const std::string& path) const
{
    return added_.count(path) != 0;
}

// A free name beside path for keeping its present file until the commit holds.
std::string StagedFiles::MakeBackupName(const std::string& path)
{
    std::string name;
    const int fd = CreateFileBeside(path, name);
    if (fd < 0)
        return "";
    close(fd);
    return name;
}

// Files replaced or removed are first renamed aside, so that a rename failing
// halfway can put every earlier one back: a failed run leaves the folders as
// they were, not half old and half new.
void StagedFiles::Commit()
{
    struct Step {
        std::string path;
        std::string backup; // empty when path did not exist
        bool placed = false;
    };
    std::vector<Step> steps;
    const auto undo = [&] {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            if (step->backup.empty()) {
                if (step->placed)
                    std::remove(step->path.c_str());
            } else if (std::rename(step->backup.c_str(), step->path.c_str()) != 0) {
                std::remove(step->backup.c_str());
            }
        }
    };
    const auto setAside = [&](const std::string& path) {
        Step step{path, "", false};
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            step.backup = MakeBackupName(path);
            if (step.backup.empty() || std::rename(path.c_str(), step.backup.c_str()) != 0) {
                const std::string reason = SystemReason();
                if (!step.backup.empty())
                    std::remove(step.backup.c_str());
                undo();
                throw CommandFailure(path, "cannot put the output file in place: " + reason);
            }
        }
        steps.push_back(step);
    };
    for (const std::string& path : stale_)
        setAside(path);
    for (const Staged& file : files_) {
        setAside(file.path);
        if (std::rename(file.temporaryPath.c_str(), file.path.c_str()) != 0) {
            const std::string reason = SystemReason();
            undo();
            throw CommandFailure(file.path, "cannot put the output file in place: " + reason);
        }
        steps.back().placed = true;
    }
    committed_ = true;
    for (const Step& step : steps) {
        if (!step.backup.empty())
            std::remove(step.backup.c_str());
    }
}
