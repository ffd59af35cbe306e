// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "platform/headless/VirtualClock.h"

namespace gorlanth {

class Engine;

/// Owns the headless loop: frames of 1/TargetFrameRate() seconds on a virtual clock, as fast as the machine
/// allows or, paced, at the speed of the wall clock.
class HeadlessRunner {
  public:
    /// The engine is not owned and must outlive the runner.
    explicit HeadlessRunner(Engine& engine, bool realtime = false);

    /// Checked before every frame: true ends the run (a signal, a test). The game's own Quit() ends it too.
    void SetStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
    /// Called before every frame (the online facilities' poll).
    void SetBeforeFrame(std::function<void()> before) { before_ = std::move(before); }
    /// Called after every frame (status lines, probes).
    void SetFrameObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    /// Whether the run should end now.
    bool StopRequested() const;
    /// One frame of `realDt` seconds (0 or less: the target frame length).
    void Step(double realDt = 0);
    /// Runs frames until `seconds` of game time have passed; the last frame is shortened so the game clock
    /// lands on the mark. While the game clock stands (paused, time scale 0) frames count by their real
    /// length instead, so a wait always ends. Returns false when stopped early.
    bool RunFor(double seconds);
    /// Runs frames until StopRequested().
    void RunUntilStopped();

    /// The length of one frame at the engine's target rate, in real seconds.
    double FrameLength() const;
    const VirtualClock& Clock() const { return clock_; }

  private:
    Engine& engine_;
    VirtualClock clock_;
    std::function<bool()> stop_;
    std::function<void()> before_;
    std::function<void()> observer_;
};

}  // namespace gorlanth
