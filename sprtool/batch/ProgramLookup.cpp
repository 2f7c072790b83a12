/*
 * Resolves a program name to an absolute, lexically normalised path, looking first beside the
 * running executable and then through PATH as a shell would; an empty string means nothing was
 * found.
 */
#include "sprtool/batch/ProgramLookup.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool IsExecutableFile(const fs::path& path)
{
    struct stat info;
    // stat follows links, so a link to an executable regular file counts, while a folder never
    // does.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Where the shell would find `name` on PATH; an empty entry means the current folder.
fs::path SearchPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return fs::path();
    std::string entries = path;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = entries.find(':', start);
        // Example: "/usr/bin::/bin" yields "/usr/bin", "." and "/bin"; a trailing colon yields a
        // final ".".
        const std::string entry = entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const fs::path candidate = fs::path(entry.empty() ? "." : entry) / name;
        if (IsExecutableFile(candidate))
            return candidate;
        if (end == std::string::npos)
            return fs::path();
        start = end + 1;
    }
}

std::string Absolute(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // An error gives "", the same answer as not found.
    return error ? std::string() : absolute.lexically_normal().string();
}

} // namespace

std::string FindProgramBesideOrOnPath(const std::string& name, const std::string& selfPath)
{
    // A selfPath containing a slash is used as given; a bare name, as a program started through
    // PATH sees itself, is looked up on PATH first.
    const fs::path self = selfPath.find('/') != std::string::npos ? fs::path(selfPath) : SearchPath(selfPath);
    if (!self.empty()) {
        const fs::path beside = self.parent_path() / name;
        if (IsExecutableFile(beside))
            return Absolute(beside);
    }
    const fs::path onPath = SearchPath(name);
    return onPath.empty() ? std::string() : Absolute(onPath);
}

std::string FindProgramOnPath(const std::string& name)
{
    const fs::path onPath = SearchPath(name);
    return onPath.empty() ? std::string() : Absolute(onPath);
}
