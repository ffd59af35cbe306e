#pragma once

#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The no-internet popup's answer to "Retry": "Checking the connection…" under the message, the button
/// dimmed, from the press until the check has had its time or the popup goes. Changes nothing else.
class RetryView : public Registered<RetryView> {
  public:
    static constexpr const char* kClassName = "RetryView";
    static void Describe(ClassBuilder<RetryView>& c) { c.EngineClass(); }

    /// Real seconds the line stays at most: about what one probe round may take.
    static constexpr double kCheckSeconds = 3;

    void OnCreate() override;
    void OnFrame(float dt) override;
    void Pressed();

    Ref<Button> Retry;
    Ref<Label> Status;

  private:
    double until_ = -1;
};

}  // namespace gorlanth
