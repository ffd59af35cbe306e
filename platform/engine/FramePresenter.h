// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;

/// Draws the current state of the scene tree once per frame: after the frame's work (callbacks, schedules,
/// sequences, destruction) and before sequences waiting for the end of the frame resume, so that "after
/// this frame" means "after this frame was drawn". The SDL back end draws to the window; headless runs draw
/// only when a screenshot is asked for.
class FramePresenter {
  public:
    virtual ~FramePresenter() = default;
    virtual void Present(Engine& engine) = 0;
};

}  // namespace gorlanth
