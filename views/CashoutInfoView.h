// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "cashout/PromoCode.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// Lines on the cash-out panel that tell the player where they stand: the Stars balance with how far it is
/// from the first pack (the least amount the slider can ask for) on one line, and under the payout button
/// the one reason it will not pay now (a request under way, prices not here yet, no amount chosen, Stars
/// missing, payment details missing), or for a while after a save of the payment details that it took, that
/// they are saved; and under the slider's ends the Stars each end stands for. Reads the panel and the
/// profile; changes neither.
class CashoutInfoView : public Registered<CashoutInfoView> {
  public:
    static constexpr const char* kClassName = "CashoutInfoView";
    static void Describe(ClassBuilder<CashoutInfoView>& c) { c.EngineClass(); }

    void OnFrame(float dt) override;

    /// What the panel shows at one moment.
    struct Facts {
        std::int64_t balance = 0;
        /// Whether a price row has come; without one the slider has no range yet.
        bool prices = false;
        float minUnits = 0;
        float units = 0;
        bool buttonEnabled = false;
        bool busy = false;
        bool detailsComplete = false;
    };
    /// The balance line (with the distance to the first pack once prices are here) and the reason line for
    /// `facts`, in the current language.
    static std::string BalanceText(const Facts& facts);
    static std::string ReasonText(const Facts& facts);

    /// What a slider end of `units` stands for, in the current language ("2M Stars").
    static std::string EndText(float units);

    /// Bound after the save button's own operation: when the details typed are now the stored ones (the
    /// save took them), the reason line says so for `kSavedSeconds`.
    void DetailsSaved();
    static constexpr float kSavedSeconds = 3;

    Ref<PromoCode> Promo;
    Ref<Label> Balance;
    Ref<Label> Reason;
    Ref<Label> MinEnd;
    Ref<Label> MaxEnd;

  private:
    Facts Gather() const;
    std::string shown_;
    float savedLeft_ = 0;
};

}  // namespace gorlanth
