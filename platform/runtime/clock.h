// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one source of time: the time of day that seeds the random
// generator and the ticking of message timers. The program runs on the system
// clock; another Clock can be installed in its place (SetClock).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {

// A repeating tick source behind a message timer.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Starts ticking every interval milliseconds from now.
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since midnight UTC: ((h * 60 + m) * 60 + s) * 1000 + ms.
    virtual std::uint32_t MillisecondsSinceMidnightUtc() = 0;
    // Milliseconds since 1970-01-01 00:00 UTC (the date and time a result
    // record carries); the system's unless a clock tells its own.
    virtual std::int64_t MillisecondsSinceEpoch();
    // A tick source that calls tick on the user-interface thread. Ticks that
    // fall due while the thread is busy are not made up.
    virtual std::unique_ptr<TimerSource> CreateTimerSource(std::function<void()> tick) = 0;
};

// The clock in force; the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (nullptr: back to the system clock). Timers created before
// keep the source they were created with.
void SetClock(Clock* clock);

// The run-time library's random generator.
extern std::uint32_t RandSeed;
// Seeds the generator from the clock's milliseconds since midnight UTC.
void Randomize();
// A number from 0 to range - 1 (0 when range is 0):
// seed := seed * 134775813 + 1 (mod 2^32), result = high 32 bits of seed * range.
std::uint32_t Random(std::uint32_t range);

} // namespace vcl
