// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gorlanth {

class Component;

/// Calls by owner and name on the game clock. Changes made while a tick runs (a call that cancels itself,
/// schedules another) are safe: entries are marked and swept after the tick.
class Scheduler {
  public:
    /// The call runs at `now + delay`, then every `interval` when interval > 0. Replaces (owner, name).
    void Schedule(Component* owner, std::string name, std::function<void()> fn, double now, double delay,
                  double interval);
    void Cancel(const Component* owner, std::string_view name);
    void CancelAll(const Component* owner);
    bool IsScheduled(const Component* owner, std::string_view name) const;
    /// Runs every call that is due at `now`, in the order of their due times. `run` wraps each call (the
    /// engine guards it against exceptions). Calls scheduled during the tick wait for the next one. Returns
    /// true when the tick stopped at its cap of calls (a long frame catching up), leaving the rest due.
    bool Tick(double now,
              const std::function<void(Component*, const std::string&, const std::function<void()>&)>& run);
    std::size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        Component* owner;
        std::string name;
        std::function<void()> fn;
        double due;
        double interval;
        unsigned long long order;  // ties between equal due times keep scheduling order
        bool dead;
        bool fresh;  // scheduled during the running tick
    };
    void Sweep();
    std::vector<Entry> entries_;
    double nextDue_ = 1e300;
    unsigned long long counter_ = 0;
    bool ticking_ = false;
    bool needsSweep_ = false;
};

}  // namespace gorlanth
