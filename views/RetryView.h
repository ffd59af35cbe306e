// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The no-internet popup's answer to "Retry": the button goes away until the next check has run, and
/// "Checking the connection…" stands in its place meanwhile, until the popup goes or the button is back.
/// Sits on the popup; changes nothing else.
class RetryView : public Registered<RetryView> {
  public:
    static constexpr const char* kClassName = "RetryView";
    static void Describe(ClassBuilder<RetryView>& c) { c.EngineClass(); }

    void OnCreate() override;
    void OnFrame(float dt) override;
    void Pressed();

    Ref<Button> Retry;
    Ref<Label> Status;

  private:
    bool checking_ = false;
};

}  // namespace gorlanth
