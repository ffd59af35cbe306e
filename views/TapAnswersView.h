// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Modal.h"
#include "platform/ui/UiTree.h"

namespace gorlanth {

class Buff;
class SysNotification;
class UIGem;

/// Gives a tap that does nothing else an answer, and keeps the screen answering: a short line when a
/// reward button is tapped with no video ready, or a video was closed before its end; the free Stars
/// offer's seconds left, with a copy of the offer over an open panel; a panel on its way out no longer
/// stops taps. Reads the game's state and the ad service; writes only its own objects and how the panels
/// take input.
class TapAnswersView : public Registered<TapAnswersView> {
  public:
    static constexpr const char* kClassName = "TapAnswersView";
    static void Describe(ClassBuilder<TapAnswersView>& c) { c.EngineClass(); }

    /// Game seconds a line stays.
    static constexpr float kLineSeconds = 2.5f;

    void OnCreate() override;
    void OnFrame(float dt) override;
    void OnDestroy() override;

    /// Shows `text` on the line for kLineSeconds.
    void Say(const std::string& text);
    /// A reward button was tapped: says so when no video is ready.
    void RewardTapped();

    /// The buttons that start a rewarded video.
    std::vector<Ref<Button>> RewardButtons;
    Ref<Label> Line;
    Ref<gorlanth::Buff> Boosts;
    /// The offer's seconds left, on the offer.
    Ref<Label> OfferLeft;
    /// The offer's copy over the panels, its seconds-left label, and the offer's own button it presses.
    Ref<GameObject> OfferCopy;
    Ref<Label> OfferCopyLeft;
    Ref<Label> OfferCopyCaption;
    Ref<Button> Offer;
    /// The panels whose close animation should not stop taps.
    Ref<UIGem> Gem;
    Ref<Modal> GemModal;
    Ref<SysNotification> Notification;
    Ref<Modal> NotificationModal;

  private:
    /// The screen's walk, kept to spare allocations; only while the offer shows.
    std::vector<UiNode> nodes_;
    float lineLeft_ = 0;
    int offerShown_ = -1;
    std::string language_;
    int listener_ = 0;
};

}  // namespace gorlanth
