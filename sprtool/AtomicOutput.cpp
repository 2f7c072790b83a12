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

std::string SystemReason() { return std::strerror(errno); }

// mkstemp makes the file readable by its owner only; an output should get the
// permissions a plain fopen would give it.
void GiveDefaultPermissions(int fd)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

} // namespace

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path))
{
    const std::size_t slash = path_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    std::string pattern = directory + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
        throw CommandFailure(path_, "cannot create the output file: " + SystemReason());
    temporaryName_ = buffer.data();
    GiveDefaultPermissions(fd);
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
    const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fd);
    temporaryPath_ = access(descriptorPath.c_str(), F_OK) == 0 ? descriptorPath : temporaryName_;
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
