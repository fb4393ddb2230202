// SPDX-License-Identifier: GPL-3.0-or-later
// The peak memory of this process so far, in KiB: the resident set on POSIX
// systems, the working set on Windows.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>

inline long PeakRssKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}
#else
#include <sys/resource.h>

inline long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif
