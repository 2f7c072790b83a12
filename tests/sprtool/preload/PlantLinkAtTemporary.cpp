// Preloaded into sprtool by its tests. Every file made with mkstemp is moved
// aside at once and a link to $PLANT_LINK_TARGET takes its name, as anyone
// who may write in the output folder could do. A writer that opens its
// temporary file again by name then writes through that link.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int mkstemp(char* pattern)
{
    using Mkstemp = int (*)(char*);
    static const auto real = reinterpret_cast<Mkstemp>(dlsym(RTLD_NEXT, "mkstemp"));
    const int fd = real(pattern);
    const char* target = std::getenv("PLANT_LINK_TARGET");
    if (fd >= 0 && target != nullptr) {
        const std::string aside = std::string(pattern) + ".aside";
        if (std::rename(pattern, aside.c_str()) != 0 || symlink(target, pattern) != 0)
            std::abort();
    }
    return fd;
}
