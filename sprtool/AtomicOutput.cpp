#include "sprtool/AtomicOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "sprtool/CommandLine.h"

namespace {

std::string SystemReason()
{
    return std::strerror(errno);
}

// Writers that take a path reach an unnamed file only through /proc.
bool DescriptorPathsWork()
{
    return access("/proc/self/fd", F_OK) == 0;
}

} // namespace

std::string DescriptorPath(int fd, const std::string& name)
{
    const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fd);
    return access(descriptorPath.c_str(), F_OK) == 0 ? descriptorPath : name;
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path))
{
    if (!file_.Create(path_, DescriptorPathsWork()))
        throw CommandFailure(path_, "cannot create the output file: " + SystemReason());
    const int fd = fcntl(file_.Descriptor(), F_DUPFD_CLOEXEC, 0);
    stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const std::string reason = SystemReason();
        if (fd >= 0)
            close(fd);
        throw CommandFailure(path_, "cannot create the output file: " + reason);
    }
    // Whoever opens the temporary file again (the library's exports take a
    // path) goes through this descriptor, not a name in the folder, where a
    // link could have been put meanwhile.
    temporaryPath_ = DescriptorPath(file_.Descriptor(), file_.TemporaryName());
}

AtomicOutput::~AtomicOutput()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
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
    if (!file_.Commit())
        throw CommandFailure(path_, "cannot put the output file in place: " + SystemReason());
}
