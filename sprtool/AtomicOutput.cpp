#include "sprtool/AtomicOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sprtool/CommandLine.h"

namespace {

std::string SystemReason()
{
    return std::strerror(errno);
}

// mkstemp makes the file readable by its owner only; an output should get the
// permissions a plain fopen would give it.
void GiveDefaultPermissions(int fd)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

} // namespace

int CreateFileBeside(const std::string& path, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = directory + "." + base + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
        return -1;
    name = buffer.data();
    GiveDefaultPermissions(fd);
    return fd;
}

std::string DescriptorPath(int fd, const std::string& name)
{
    const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fd);
    return access(descriptorPath.c_str(), F_OK) == 0 ? descriptorPath : name;
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path))
{
    const int fd = CreateFileBeside(path_, temporaryName_);
    if (fd < 0)
        throw CommandFailure(path_, "cannot create the output file: " + SystemReason());
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const std::string reason = SystemReason();
        close(fd);
        std::remove(temporaryName_.c_str());
        throw CommandFailure(path_, "cannot create the output file: " + reason);
    }
    // Whoever opens the temporary file again (the library's exports take a
    // path) goes through this descriptor, not the name in the folder, where a
    // link could have been put meanwhile.
    temporaryPath_ = DescriptorPath(fd, temporaryName_);
}

AtomicOutput::~AtomicOutput()
{
    if (committed_)
        return;
    if (stream_ != nullptr)
        std::fclose(stream_);
    std::remove(temporaryName_.c_str());
}

void AtomicOutput::WriteAll(const std::string& bytes)
{
    std::rewind(stream_);
    if (ftruncate(fileno(stream_), 0) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        throw CommandFailure(path_, "cannot write the output file: " + SystemReason());
}

void AtomicOutput::Commit()
{
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const std::string writeReason = SystemReason();
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed)
        throw CommandFailure(path_, "cannot write the output file: " + writeReason);
    if (std::rename(temporaryName_.c_str(), path_.c_str()) != 0)
        throw CommandFailure(path_, "cannot put the output file in place: " + SystemReason());
    committed_ = true;
}
