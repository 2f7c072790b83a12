#pragma once

#include <cstddef>

// Bounds for a program a test runs on hostile input, set in the child before
// the program starts (RunProgram's beforeExec), so that a runaway fails its
// test instead of taking the machine or hanging ctest.
namespace testing_support {

// Whether this build runs under AddressSanitizer, which reserves terabytes of
// address space up front, so an address-space limit cannot bound it. Header
// only: the fuzz checks, which do not link the test support, ask it too.
constexpr bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// At most bytes of memory: RLIMIT_AS, or under AddressSanitizer its own cap on
// one allocation, past which an allocation fails as a refused malloc does
// (the program's operator new then throws, or, in a sanitized program's
// own new, AddressSanitizer ends it).
void LimitMemory(std::size_t bytes);

// Ends the program with SIGALRM after seconds of wall-clock time; the alarm
// stays set across exec.
void LimitTime(unsigned seconds);

} // namespace testing_support
