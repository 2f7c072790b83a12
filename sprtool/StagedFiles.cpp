#include "sprtool/StagedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
        throw CommandFailure(path, "cannot create the output file: " + SystemReason());
    close(fd);
    files_.push_back({path, buffer.data()});
    added_.insert(path);
    // mkstemp makes the file readable by its owner only; an output gets the
    // permissions a plain fopen would give it.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(files_.back().temporaryPath.c_str(), 0666 & ~mask);
    std::string reason;
    if (!write(files_.back().temporaryPath, reason))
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

void StagedFiles::Commit()
{
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (std::rename(files_[i].temporaryPath.c_str(), files_[i].path.c_str()) != 0) {
            const std::string reason = SystemReason();
            // What is already in place stays; the rest goes with the destructor.
            files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(i));
            madeFolders_.clear();
            throw CommandFailure(files_.front().path, "cannot put the output file in place: " + reason);
        }
    }
    committed_ = true;
    for (const std::string& path : stale_) {
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            throw CommandFailure(path, "cannot remove the file: " + SystemReason());
    }
}
