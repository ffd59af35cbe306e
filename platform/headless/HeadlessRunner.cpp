// SPDX-License-Identifier: MIT
#include "platform/headless/HeadlessRunner.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace gorlanth {

namespace {
// What is left of a wait below this is rounding, not time.
constexpr double kEpsilon = 1e-9;
}  // namespace

HeadlessRunner::HeadlessRunner(Engine& engine, bool realtime) : engine_(engine), clock_(realtime) {}

bool HeadlessRunner::StopRequested() const {
    // An unset check is an empty std::function, which throws when called.
    return engine_.QuitRequested() || (stop_ && stop_());
}

double HeadlessRunner::FrameLength() const {
    // A target rate of 0 or less counts as 1, giving one-second frames rather than a division by
    // zero.
    return 1.0 / std::max(1, engine_.TargetFrameRate());
}

void HeadlessRunner::Step(double realDt) {
    if (realDt <= 0) realDt = FrameLength();
    if (before_) before_();
    engine_.Frame(realDt);
    // Advanced before the observer runs, so it sees this frame included.
    clock_.Advance(realDt);
    if (observer_) observer_();
}

bool HeadlessRunner::RunFor(double seconds) {
    double remaining = seconds;
    while (remaining > kEpsilon) {
        if (StopRequested()) return false;
        double dt = FrameLength();
        const bool clockRuns = !engine_.Paused() && engine_.TimeScale() > 0;
        // `remaining` is game time but dt is real time: 0.01 left at scale 2 caps the frame at
        // 0.005.
        if (clockRuns) dt = std::min(dt, remaining / engine_.TimeScale());
        const double before = engine_.GameTime();
        Step(dt);
        // Read from the game clock because dt times the old scale would be off if the frame
        // changed the scale.
        remaining -= clockRuns ? engine_.GameTime() - before : dt;
    }
    return true;
}

void HeadlessRunner::RunUntilStopped() {
    while (!StopRequested()) Step();
}

}  // namespace gorlanth
