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
/// missing, payment details missing). Reads the panel and the profile; changes neither.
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

    Ref<PromoCode> Promo;
    Ref<Label> Balance;
    Ref<Label> Reason;

  private:
    Facts Gather() const;
    std::string shown_;
};

}  // namespace gorlanth
