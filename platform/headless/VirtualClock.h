// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace gorlanth {

/// The headless run's clock: virtual seconds that move only when the loop advances them. Paced, it also
/// waits until the wall clock has caught up with each advance, so a run plays at the speed of life.
class VirtualClock {
  public:
    explicit VirtualClock(bool paced = false);

    /// Virtual seconds since the clock was made.
    double Now() const { return now_; }
    bool Paced() const { return paced_; }
    /// Moves the clock `seconds` ahead; paced, returns only once the wall clock has reached the new time.
    void Advance(double seconds);

  private:
    using WallClock = std::chrono::steady_clock;
    bool paced_;
    double now_ = 0;
    WallClock::time_point origin_;
    /// Virtual time at `origin_`; moves when the wall clock ran far ahead (a stall) so no burst follows.
    double originVirtual_ = 0;
};

}  // namespace gorlanth
