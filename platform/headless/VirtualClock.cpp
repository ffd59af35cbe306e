// SPDX-License-Identifier: MIT
#include "platform/headless/VirtualClock.h"

#include <thread>

namespace gorlanth {

namespace {
// Behind the wall clock by more than this (a stall, a suspended process): start pacing afresh from now
// instead of racing through the missed time.
constexpr double kMaxLag = 0.25;
}  // namespace

VirtualClock::VirtualClock(bool paced) : paced_(paced), origin_(WallClock::now()) {}

void VirtualClock::Advance(double seconds) {
    if (seconds > 0) now_ += seconds;
    if (!paced_) return;
    auto wall = WallClock::now();
    double wallElapsed = std::chrono::duration<double>(wall - origin_).count();
    double virtualElapsed = now_ - originVirtual_;
    if (wallElapsed - virtualElapsed > kMaxLag) {
        origin_ = wall;
        originVirtual_ = now_;
        return;
    }
    auto due = origin_ +
               std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(virtualElapsed));
    std::this_thread::sleep_until(due);
}

}  // namespace gorlanth
