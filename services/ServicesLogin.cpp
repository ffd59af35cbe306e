// SPDX-License-Identifier: MIT
#include "services/ServicesLogin.h"

#include <stdexcept>

#include "platform/engine/SingleInstance.h"
#include "platform/log/DebugLog.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/remoteconfig/ServicesPlatform.h"

namespace gorlanth {

namespace {

// Throws instead of returning null, so a sequence without a platform ends before the steps that
// depend on one.
ServicesPlatform& Platform(const Engine& e) {
    OnlineFacilities* o = e.Online();
    if (!o || !o->services) throw std::runtime_error("no services platform");
    return *o->services;
}

}  // namespace

void ServicesLogin::Describe(ClassBuilder<ServicesLogin>& c) {
    c.Static("Instance", &ServicesLogin::Instance);
}

void ServicesLogin::OnCreate() {
    StartSequence("Login", Login());
}

void ServicesLogin::OnDestroy() {
    ReleaseInstance(Instance, *this);
}

Sequence ServicesLogin::Login() {
    PlatformTask init = Platform(GetEngine()).Initialize();
    co_await init;
    co_await SignInAnonymously();
    ApplySingleInstanceRule(Instance, *this, true);
}

Sequence ServicesLogin::SignInAnonymously() {
    ServicesPlatform& platform = Platform(GetEngine());
    // Both stay subscribed for the run, also after this component has gone.
    ServicesPlatform* p = &platform;
    // The handlers are added before the sign-in starts, so an early result is logged too. The
    // lambda captures the platform and not this, because it can run after the component is
    // destroyed.
    platform.SignedIn.Add([p] { DebugLog::Get().Info("Signed in as: " + p->PlayerId()); });
    platform.SignInFailed.Add([](const std::string& why) { DebugLog::Get().Error(why); });
    PlatformTask signIn = platform.SignInAnonymously();
    co_await signIn;
}

}  // namespace gorlanth
