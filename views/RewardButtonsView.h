// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "ads/ADInitialize.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// Says why the reward buttons do nothing yet: while their 10 s wait runs, the seconds left ("Ready in
/// 7 s"); once it is over but no video is ready, that a video is loading. Nothing while they are enabled.
/// Reads the advert component's wait and the ad service's availability; changes neither.
class RewardButtonsView : public Registered<RewardButtonsView> {
  public:
    static constexpr const char* kClassName = "RewardButtonsView";
    static void Describe(ClassBuilder<RewardButtonsView>& c) { c.EngineClass(); }

    void OnFrame(float dt) override;

    /// What the status line reads: "" while the buttons work, else the language's text for the wait or
    /// the loading video.
    static std::string StatusText(bool enabled, float waited, bool videoReady);

    Ref<ADInitialize> Ads;
    /// One line per reward button, and the object that holds it (shown only while there is something to
    /// say).
    std::vector<Ref<Label>> Status;

  private:
    /// What the line was last made for: the wait's whole seconds left, or a code for working, ready, loading.
    int state_ = 1 << 30;
    std::string language_;
};

}  // namespace gorlanth
