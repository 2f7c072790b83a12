#pragma once

namespace testing_support {

// The filter below reads system call numbers and arguments of x86-64.
#if defined(__x86_64__)
inline constexpr bool kExclusiveCreatesCheckable = true;
#else
inline constexpr bool kExclusiveCreatesCheckable = false;
#endif

// From here on, this process (and any program it starts) may open a file for
// writing only by creating it new with O_CREAT | O_EXCL: any other open for
// writing fails with EPERM. A writer that opens an existing name, such as its
// own temporary file a second time, fails under it. Ends the process with
// status 125 when the filter cannot be installed.
void AllowOnlyExclusiveCreates();

} // namespace testing_support
