// SPDX-License-Identifier: GPL-3.0-or-later
// A clock for tests: time stands still until the test moves it forward.
#pragma once

#include "platform/runtime/clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vcl {

// Time stands still until Advance moves it.
class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    std::uint32_t MillisecondsSinceMidnightUtc() override;
    // 2026-12-25 UTC at the time of day set, plus the time moved forward since.
    std::int64_t MillisecondsSinceEpoch() override;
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
    std::int64_t epochBase_ = 1'798'156'800'000; // 2026-12-25 00:00 UTC, less now_
    std::uint64_t nextOrder_ = 0;
    std::vector<Source*> sources_;
};

} // namespace vcl
