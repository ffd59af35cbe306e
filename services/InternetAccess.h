// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// The connectivity gate: holds the player on the start scene until a probe address answers, then starts
/// the online services and fades into the game. It lives for the whole run and keeps probing; a failed
/// probe puts up the no-internet popup with its retry control. Its probe is lent to the payout request.
class InternetAccess : public Registered<InternetAccess> {
  public:
    static constexpr const char* kClassName = "InternetAccess";
    static void Describe(ClassBuilder<InternetAccess>& c);

    void OnFirstRun() override;
    void OnDestroy() override;

    /// One periodic probe; run by the schedule "CheckInternet" only.
    void CheckInternet();
    /// Tries `uris` in order and calls `callback` once: true when one answered with success, else false.
    /// The caller runs it on a component of its own choosing; it ends if this component goes.
    Sequence TestConnection(SequenceCallback<void(bool)> callback);
    /// The start-up step: geolocation, remote configuration, cloud record, then the scene change.
    void InitOtherScripts();
    /// 1.5 s, the loading animations stop, the fade into the game scene, 2 real seconds, the loading popup
    /// goes.
    Sequence LoadSceneDelay();
    /// The retry control: probing again after 3 s and every 3 s.
    void LoadSceneAgain();

    Ref<GameObject> PopupNoInternet;
    Ref<GameObject> PoppupLoading;
    /// The retry control.
    Ref<GameObject> Button;
    std::vector<std::string> uris;
    bool Init = false;
    /// false: start-up at once, without probing.
    bool NormalMode = true;
    static inline Ref<InternetAccess> Instance;

  private:
    void OnCheck(bool ok);
};

}  // namespace gorlanth
