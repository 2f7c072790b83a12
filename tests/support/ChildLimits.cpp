/*
 * Limits a child process before exec. Memory is capped through RLIMIT_AS, or under
 * AddressSanitizer through ASAN_OPTIONS, and wall-clock time is capped through alarm.
 */
#include "support/ChildLimits.h"

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace testing_support {

void LimitMemory(std::size_t bytes)
{
    if (UnderAddressSanitizer()) {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        std::string options = inherited != nullptr ? std::string(inherited) + ":" : std::string();
        // The existing options are kept and the new ones appended after a colon. The cap is in
        // whole MiB, rounded down: 64 MiB plus one byte gives 64.
        options += "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(bytes >> 20);
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        return;
    }
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

void LimitTime(unsigned seconds)
{
    alarm(seconds);
}

} // namespace testing_support
