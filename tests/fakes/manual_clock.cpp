/*
 * Moves time only when a test asks and runs due timers inside that call. Each Source enters itself
 * in sources_ when made and leaves it when destroyed; the clock keeps bare pointers, while the
 * unique_ptr handed out owns the source. Advance steps from one due time to the next, whereas
 * Stall jumps to the end first and then ticks an overdue source at most once.
 */
#include "manual_clock.h"

#include <algorithm>

namespace vcl {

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

// A source may outlive the clock; with owner null, its Start and destructor leave the clock alone.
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

void ManualClock::SetTimeOfDay(std::uint32_t ms) {
    timeOfDay_ = ms % 86'400'000u;
    // Taking now_ off cancels the time already elapsed: with now_ at 5000 and 1000 set, the base
    // is midnight less 4000, so the epoch time reads midnight plus 1000.
    epochBase_ = 1'798'156'800'000 + timeOfDay_ - now_;
}

std::int64_t ManualClock::MillisecondsSinceEpoch() {
    return epochBase_ + now_;
}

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
        // Rescheduled before the tick, since the callback may delete next or give it a new due
        // time.
        next->due += next->interval;
        next->order = nextOrder_++;
        next->tick(); // may stop, restart or delete any source
    }
    timeOfDay_ = static_cast<std::uint32_t>((timeOfDay_ + (end - now_)) % 86'400'000);
    now_ = end;
}

void ManualClock::Stall(std::int64_t ms) {
    now_ += ms;
    timeOfDay_ = static_cast<std::uint32_t>((timeOfDay_ + ms) % 86'400'000);
    std::vector<Source*> due;
    for (Source* s : sources_)
        if (s->active && s->due <= now_) due.push_back(s);
    std::sort(due.begin(), due.end(), [](Source* a, Source* b) { return a->order < b->order; });
    for (Source* s : due) {
        // An earlier tick may have deleted s, so its address is looked up before s is
        // dereferenced.
        if (std::find(sources_.begin(), sources_.end(), s) == sources_.end() || !s->active)
            continue;
        s->due = now_ + s->interval;
        s->order = nextOrder_++;
        s->tick();
    }
}

} // namespace vcl
