// SPDX-License-Identifier: MIT
#include "platform/engine/Scheduler.h"

#include <algorithm>

namespace gorlanth {

namespace {
// Game time is a sum of frame deltas and delays are floats, so both carry rounding: a call this close to its
// due time is due, and a delay of a whole number of frames lands in that frame rather than the next.
constexpr double kDueSlack = 1e-6;
}  // namespace

void Scheduler::Schedule(Component* owner, std::string name, std::function<void()> fn, double now,
                         double delay, double interval) {
    Cancel(owner, name);
    double due = now + std::max(0.0, delay);
    entries_.push_back({owner, std::move(name), std::move(fn), due, interval, counter_++, false, ticking_});
    nextDue_ = std::min(nextDue_, due);
}

void Scheduler::Cancel(const Component* owner, std::string_view name) {
    for (auto& e : entries_) {
        if (!e.dead && e.owner == owner && e.name == name) {
            e.dead = true;
            needsSweep_ = true;
        }
    }
    if (!ticking_ && needsSweep_) Sweep();
}

void Scheduler::CancelAll(const Component* owner) {
    for (auto& e : entries_) {
        if (!e.dead && e.owner == owner) {
            e.dead = true;
            needsSweep_ = true;
        }
    }
    if (!ticking_ && needsSweep_) Sweep();
}

bool Scheduler::IsScheduled(const Component* owner, std::string_view name) const {
    for (const auto& e : entries_)
        if (!e.dead && e.owner == owner && e.name == name) return true;
    return false;
}

bool Scheduler::Tick(
    double now,
    const std::function<void(Component*, const std::string&, const std::function<void()>&)>& run) {
    const double reach = now + kDueSlack;
    if (reach < nextDue_) return false;
    ticking_ = true;
    // A long frame may make a repeating call due several times; it catches up, within reason.
    constexpr int kMaxRounds = 1000;
    bool capped = true;
    for (int round = 0; round < kMaxRounds; ++round) {
        // Find the earliest due entry each time, so calls keep their order across owners.
        std::size_t best = entries_.size();
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (e.dead || e.fresh || e.due > reach) continue;
            if (best == entries_.size() || e.due < entries_[best].due ||
                (e.due == entries_[best].due && e.order < entries_[best].order))
                best = i;
        }
        if (best == entries_.size()) {
            capped = false;
            break;
        }
        Entry& e = entries_[best];
        // Copy what the call needs: the call may schedule and so move the entries.
        std::function<void()> fn = e.fn;
        Component* owner = e.owner;
        std::string name = e.name;
        if (e.interval > 0) {
            e.due += e.interval;
            e.order = counter_++;
        } else {
            e.dead = true;
            needsSweep_ = true;
        }
        run(owner, name, fn);
    }
    ticking_ = false;
    if (capped)  // the last round may have been the last due call
        capped = std::any_of(entries_.begin(), entries_.end(),
                             [reach](const Entry& e) { return !e.dead && !e.fresh && e.due <= reach; });
    for (auto& e : entries_) e.fresh = false;
    Sweep();
    return capped;
}

void Scheduler::Sweep() {
    if (needsSweep_) {
        std::erase_if(entries_, [](const Entry& e) { return e.dead; });
        needsSweep_ = false;
    }
    nextDue_ = 1e300;
    for (const auto& e : entries_) nextDue_ = std::min(nextDue_, e.due);
}

}  // namespace gorlanth
