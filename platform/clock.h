// The program's one source of time: the time of day that seeds the random
// generator and the ticking of message timers. The program runs on the system
// clock; tests install a ManualClock and move time forward themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // A tick source that calls tick on the user-interface thread. Ticks that
    // fall due while the thread is busy are not made up.
    virtual std::unique_ptr<TimerSource> CreateTimerSource(std::function<void()> tick) = 0;
};

// The clock in force; the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (nullptr: back to the system clock). Timers created before
// keep the source they were created with.
void SetClock(Clock* clock);

// A clock for tests: time stands still until Advance moves it.
class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    std::uint32_t MillisecondsSinceMidnightUtc() override;
    std::unique_ptr<TimerSource> CreateTimerSource(std::function<void()> tick) override;

    void SetTimeOfDay(std::uint32_t msSinceMidnightUtc);
    // Moves time forward by ms, firing every tick that falls due on the way,
    // in time order, each as its own event.
    void Advance(std::int64_t ms);
    // Moves time forward by ms while the user-interface thread is busy: every
    // running timer that fell due ticks once, afterwards, and is rescheduled
    // one interval from then.
    void Stall(std::int64_t ms);
    std::int64_t Now() const { return now_; }

private:
    struct Source;
    friend struct Source;
    std::int64_t now_ = 0;
    std::uint32_t timeOfDay_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Source*> sources_;
};

// The run-time library's random generator.
extern std::uint32_t RandSeed;
// Seeds the generator from the clock's milliseconds since midnight UTC.
void Randomize();
// A number from 0 to range - 1 (0 when range is 0):
// seed := seed * 134775813 + 1 (mod 2^32), result = high 32 bits of seed * range.
std::uint32_t Random(std::uint32_t range);

} // namespace vcl
