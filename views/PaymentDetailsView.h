// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Registered.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// Fits the payment-details number field to the payment system chosen: its label names what the system
/// pays to (a card number, an account's e-mail, a bank account) and its hint shows what one looks like.
/// Reads the drop-down; writes only the label and the field's hint, never what was typed.
class PaymentDetailsView : public Registered<PaymentDetailsView> {
  public:
    static constexpr const char* kClassName = "PaymentDetailsView";
    static void Describe(ClassBuilder<PaymentDetailsView>& c) { c.EngineClass(); }

    void OnFrame(float dt) override;

    /// The label and the hint for a system, by the value the drop-down stores ("Null", "PayPal",
    /// "Visa/Mastercard", "Payoneer", "Bank transfer"), in the current language.
    struct Texts {
        std::string label;
        std::string hint;
    };
    static Texts TextsFor(const std::string& system);

    Ref<Dropdown> Systems;
    Ref<InputField> Number;
    Ref<Label> NumberLabel;

  private:
    std::string shown_;
};

}  // namespace gorlanth
