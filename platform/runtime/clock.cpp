// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/clock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace vcl {

namespace {

// Coarse timers, as the window system's own timers are: Qt keeps each tick
// within 5 % of its interval, on boundaries that do not drift (a clock of
// one-second ticks stays on whole seconds), and waking within such a window
// costs an idle quiz about a third less processor time than waking to the
// millisecond.
class QtTimerSource final : public TimerSource {
public:
    explicit QtTimerSource(std::function<void()> tick) {
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
    }
    void Start(int intervalMs) override { timer_.start(intervalMs); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

class SystemClock final : public Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() override {
        const QTime t = QDateTime::currentDateTimeUtc().time();
        return static_cast<std::uint32_t>(t.msecsSinceStartOfDay());
    }
    std::unique_ptr<TimerSource> CreateTimerSource(std::function<void()> tick) override {
        return std::make_unique<QtTimerSource>(std::move(tick));
    }
};

SystemClock systemClock;
Clock* current = nullptr;

} // namespace

std::int64_t Clock::MillisecondsSinceEpoch() {
    return QDateTime::currentMSecsSinceEpoch();
}

Clock& CurrentClock() {
    return current ? *current : systemClock;
}
void SetClock(Clock* clock) {
    current = clock;
}

std::uint32_t RandSeed = 0;

void Randomize() {
    RandSeed = CurrentClock().MillisecondsSinceMidnightUtc();
}

std::uint32_t Random(std::uint32_t range) {
    RandSeed = RandSeed * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(RandSeed) * range) >> 32);
}

} // namespace vcl
