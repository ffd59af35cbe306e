// SPDX-License-Identifier: MIT
#include "services/InternetAccess.h"

#include "platform/anim/Animator.h"
#include "platform/engine/SingleInstance.h"
#include "platform/log/DebugLog.h"
#include "services/AppRemoteConfig.h"
#include "services/InitFirebase.h"
#include "services/InitIP.h"
#include "services/OnlineAccess.h"
#include "services/SceneTransition.h"
#include "services/Transition.h"

namespace gorlanth {

void InternetAccess::Describe(ClassBuilder<InternetAccess>& c) {
    c.Field("PopupNoInternet", &InternetAccess::PopupNoInternet)
        .Field("PoppupLoading", &InternetAccess::PoppupLoading)
        .Field("Button", &InternetAccess::Button)
        .Field("uris", &InternetAccess::uris)
        .Field("Init", &InternetAccess::Init)
        .Field("NormalMode", &InternetAccess::NormalMode)
        .Static("Instance", &InternetAccess::Instance)
        .Op("CheckInternet", &InternetAccess::CheckInternet)
        .Op("InitOtherScripts", &InternetAccess::InitOtherScripts)
        .Op("LoadSceneAgain", &InternetAccess::LoadSceneAgain);
}

void InternetAccess::OnFirstRun() {
    // A component turned down by the rule must not start a second round of probes.
    if (!ApplySingleInstanceRule(Instance, *this, true)) return;
    if (NormalMode)
        Schedule("CheckInternet", &InternetAccess::CheckInternet, 0.f, 5.f);
    else
        InitOtherScripts();
}

void InternetAccess::OnDestroy() {
    ReleaseInstance(Instance, *this);
}

void InternetAccess::CheckInternet() {
    InternetAccess* self = this;
    StartSequence("TestConnection", TestConnection([self](bool ok) { self->OnCheck(ok); }));
}

Sequence InternetAccess::TestConnection(SequenceCallback<void(bool)> callback) {
    for (std::size_t i = 0; i < uris.size(); ++i) {
        // Copied, so the address stays valid across the wait even if uris changes.
        const std::string url = uris[i];
        WebRequest request = online::Get(GetEngine(), url);
        WebResponse r = co_await request;
        DebugLog::Get().Info("[InternetAccess] - URI: " + url +
                             " Network Error: " + (r.IsNetworkError() ? "True" : "False"));
        if (r.Ok()) {
            callback(true);
            co_return;
        }
        DebugLog::Get().Info(r.error);
    }
    // Reached with an empty list too, which therefore counts as no connection.
    callback(false);
}

void InternetAccess::OnCheck(bool ok) {
    if (ok) {
        if (PopupNoInternet) PopupNoInternet->SetActive(false);
        if (!Init) {
            // Later successful probes find this set and just hide the popup.
            Init = true;
            InitOtherScripts();
        }
        return;
    }
    if (PopupNoInternet) PopupNoInternet->SetActive(true);
    if (Button) Button->SetActive(true);
    // Probing rests until the retry control is used, so LoadSceneAgain does not add to a schedule
    // still running.
    Cancel("CheckInternet");
}

void InternetAccess::InitOtherScripts() {
    DebugLog::Get().Info("IAccess - InitOther");
    // The lookup runs on InitIP itself; a component without an instance is skipped.
    if (InitIP* ip = InitIP::Instance) ip->StartSequence("SetCountry", ip->SetCountry());
    if (AppRemoteConfig* config = AppRemoteConfig::Instance) config->FakeStart();
    if (InitFirebase* firebase = InitFirebase::Instance) firebase->FakeStart();
    StartSequence("LoadSceneDelay", LoadSceneDelay());
}

Sequence InternetAccess::LoadSceneDelay() {
    co_await WaitSeconds(1.5);
    if (GameObject* loading = PoppupLoading) {
        for (std::size_t index : {std::size_t{1}, std::size_t{2}})
            if (index < loading->ChildCount())
                if (auto* animator = loading->Child(index).GetComponent<Animator>())
                    animator->enabled = false;
    }
    if (auto* fade = Object().GetComponent<SceneTransition>())
        Transition::LoadLevel(GetEngine(), fade->scene, fade->duration, fade->color);
    // Real seconds do not depend on the game's time scale. The popup is tested again afterwards,
    // as it may be gone by then.
    co_await WaitRealSeconds(2);
    if (PoppupLoading) PoppupLoading->SetActive(false);
}

void InternetAccess::LoadSceneAgain() {
    // Hidden at once to prevent a second press while the probe is pending; a failed probe brings
    // it back.
    if (Button) Button->SetActive(false);
    Schedule("CheckInternet", &InternetAccess::CheckInternet, 3.f, 3.f);
}

}  // namespace gorlanth
