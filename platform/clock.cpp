/*
 * Supplies the time of day and repeating timers through a replaceable clock, plus a random
 * generator that can be seeded from it. Qt serves both until SetClock installs another clock.
 * ManualClock moves its timers' time only in Advance and Stall, which run due callbacks before
 * returning. Its sources belong to the caller and are listed in the clock by raw pointer, so each
 * side unlinks itself from the other when destroyed.
 */
#include "clock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace vcl {

namespace {

class QtTimerSource final : public TimerSource {
public:
    explicit QtTimerSource(std::function<void()> tick) {
        timer_.setTimerType(Qt::PreciseTimer);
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

Clock& CurrentClock() {
    return current ? *current : systemClock;
}
// Keeps only the pointer, so the clock must outlive its use here; null brings the system clock
// back.
void SetClock(Clock* clock) {
    current = clock;
}

struct ManualClock::Source final : TimerSource {
    Source(ManualClock* owner, std::function<void()> tick) : owner(owner), tick(std::move(tick)) {
        owner->sources_.push_back(this);
    }
    ~Source() override {
        if (owner) std::erase(owner->sources_, this);
    }
    void Start(int intervalMs) override {
        interval = std::max(intervalMs, 1);
        due = owner ? owner->now_ + interval : 0;
        order = owner ? owner->nextOrder_++ : 0;
        active = true;
    }
    void Stop() override { active = false; }

    ManualClock* owner;
    std::function<void()> tick;
    bool active = false;
    int interval = 1;
    std::int64_t due = 0;
    std::uint64_t order = 0;
};

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() {
    for (Source* s : sources_)
        s->owner = nullptr;
}

std::uint32_t ManualClock::MillisecondsSinceMidnightUtc() {
    return timeOfDay_;
}

std::unique_ptr<TimerSource> ManualClock::CreateTimerSource(std::function<void()> tick) {
    return std::make_unique<Source>(this, std::move(tick));
}

// Leaves now_ alone, so changing the time of day neither fires nor delays a timer.
void ManualClock::SetTimeOfDay(std::uint32_t ms) {
    timeOfDay_ = ms % 86'400'000u;
}

// Runs each missed tick at its own due time, earliest first, ties by the lower order. A 10 ms
// timer started at 0 ticks at 10 and 20 in Advance(25), and is next due at 30.
void ManualClock::Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
        Source* next = nullptr;
        for (Source* s : sources_)
            if (s->active && s->due <= end &&
                (!next || s->due < next->due || (s->due == next->due && s->order < next->order)))
                next = s;
        if (!next) break;
        timeOfDay_ = static_cast<std::uint32_t>((timeOfDay_ + (next->due - now_)) % 86'400'000);
        now_ = next->due;
        // Rearmed before the callback, so a Stop or Start made there prevails and a deleted source
        // is not touched afterwards.
        next->due += next->interval;
        next->order = nextOrder_++;
        next->tick(); // may stop, restart or delete any source
    }
    timeOfDay_ = static_cast<std::uint32_t>((timeOfDay_ + (end - now_)) % 86'400'000);
    now_ = end;
}

// Jumps first, then ticks each due source at most once, by order rather than due time. The same 10
// ms timer ticks once in Stall(25), at 25, and is next due at 35.
void ManualClock::Stall(std::int64_t ms) {
    now_ += ms;
    timeOfDay_ = static_cast<std::uint32_t>((timeOfDay_ + ms) % 86'400'000);
    std::vector<Source*> due;
    for (Source* s : sources_)
        if (s->active && s->due <= now_) due.push_back(s);
    std::sort(due.begin(), due.end(), [](Source* a, Source* b) { return a->order < b->order; });
    for (Source* s : due) {
        // An earlier callback may have deleted or stopped this source, so the list is searched
        // before the pointer is followed.
        if (std::find(sources_.begin(), sources_.end(), s) == sources_.end() || !s->active)
            continue;
        s->due = now_ + s->interval;
        s->order = nextOrder_++;
        s->tick();
    }
}

std::uint32_t RandSeed = 0;

void Randomize() {
    RandSeed = CurrentClock().MillisecondsSinceMidnightUtc();
}

std::uint32_t Random(std::uint32_t range) {
    RandSeed = RandSeed * 134775813u + 1u;
    // Scales the 32-bit seed to 0..range-1 by the product's high half: seed 0x80000000 with range
    // 6 gives 3. Range 0 gives 0.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(RandSeed) * range) >> 32);
}

} // namespace vcl
