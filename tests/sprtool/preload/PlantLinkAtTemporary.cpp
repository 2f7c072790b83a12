// Preloaded into sprtool by its tests. Every temporary file made with mkstemp,
// or created new under a hidden name with openat, is moved aside at once and
// a link to $PLANT_LINK_TARGET takes its name, as anyone who may write in the
// output folder could do. A writer that opens its temporary file again by
// name then writes through that link. Unnamed files (O_TMPFILE) are refused,
// so that writers fall back on a named one, which is what is tried here.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void PlantLink(int folder, const char* name)
{
    const char* target = std::getenv("PLANT_LINK_TARGET");
    if (target == nullptr)
        return;
    const std::string aside = std::string(name) + ".aside";
    if (renameat(folder, name, folder, aside.c_str()) != 0 || symlinkat(target, folder, name) != 0)
        std::abort();
}

bool HiddenName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return (slash == nullptr ? path : slash + 1)[0] == '.';
}

} // namespace

extern "C" int mkstemp(char* pattern)
{
    using Mkstemp = int (*)(char*);
    static const auto real = reinterpret_cast<Mkstemp>(dlsym(RTLD_NEXT, "mkstemp"));
    const int fd = real(pattern);
    if (fd >= 0)
        PlantLink(AT_FDCWD, pattern);
    return fd;
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    using Openat = int (*)(int, const char*, int, ...);
    static const auto real = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("PLANT_LINK_TARGET") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = real(folder, path, flags, mode);
    if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && HiddenName(path))
        PlantLink(folder, path);
    return fd;
}
