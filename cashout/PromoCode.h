// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "localization/Relabelled.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Slider.h"
#include "services/pricedata.h"
#include "services/promocode.h"

namespace gorlanth {

class Dropdown;
class Image;
class InputField;
class Label;
class PlayerReport;

/// The cash-out panel's component: the withdrawal slider and its prices, promo codes, the payout request
/// with its report and cipher, and the opening and closing of the sub-panels.
class PromoCode : public Registered<PromoCode>, public Relabelled {
  public:
    static constexpr const char* kClassName = "PromoCode";
    static void Describe(ClassBuilder<PromoCode>& c);

    /// Stars per payout unit (the slider's unit).
    static constexpr float kStarsPerUnit = 2000000.f;

    /// The Stars `units` payout units cost, cut toward zero, in 64 bits: past 2^24 a float loses Stars.
    static std::int64_t StarsFor(float units);

    void OnCreate() override;
    void OnFirstRun() override;

    /// RC4 of `data` under `pwd`, as a new array; neither argument is changed. Throws std::invalid_argument
    /// for an empty `pwd`.
    static std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data);
    /// The same operation under its other name: RC4 is its own inverse.
    static std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data);

    // Withdrawal panel and pricing; both run every second from the first run.
    /// Takes the price row of the stored country (else the table's last row) and sets the slider's range.
    void FindCurrentPrice();
    /// Stars cost, money amount, description, icon size and whether the payout button may be pressed.
    void ValueChanged();
    /// The Stars cost and the pack description in the current language.
    void Relabel() override;

    // Promo codes.
    /// Keeps only the ASCII letters and digits of the code being typed.
    void OnValueEdit();
    /// Redeems the typed referral code, or says why not; the field is emptied.
    void CheckCode();

    // Payout request.
    /// The payout button: amount and balance, stored details, the probe, the adverts rule, then the post.
    void BtnBuyGems();
    /// The form post of the current request (amount and `encodedText` as they stand); run on this component.
    Sequence Post();
    /// Runs `Post` at once, with the slider's amount now and none of the checks.
    void Send();
    /// Resets the counters that start again after every accepted request.
    void DataClear();
    /// Checks and stores the payment details typed in the details sub-panel.
    void SavePayment();
    /// Fills the payment-details fields from the profile.
    void LoadPayment();

    // Sub-panels and social pages.
    void OnAnimationCode();
    void OnAnimationDetails();
    void CodeWait();
    void DetailsWait();
    /// Hides the promo-code sub-panel, unless it has been opened again since its close was scheduled.
    void CloseCode();
    /// Hides the payment-details sub-panel, unless it has been opened again since.
    void CloseDetails();
    void Btn_OpenInstagram();
    void Btn_OpenTelegram();

    /// The player report: 15 lines of the amount asked, advert revenue and counters, play statistics, boosts,
    /// country, device and dates, read from the profile now, numbers in the device's culture. The slider is
    /// read once, so the whole report speaks of one amount. Raises "UserP" and "UserPS" by it. Throws
    /// std::logic_error, before anything is written, without a slider or a price row.
    std::string GetData();
    /// Raises "UserP" by the slider's value; returns "UserTR_Ads" less the new "UserP".
    float GetTotalP();
    /// Raises "UserPS" by the slider's value; returns "UserTRS_Ads" less the new "UserPS".
    float GetTotalPSession();
    /// "UserTR_Ads" with three decimals.
    std::string GetTotalRevenue();
    /// "UserTRS_Ads" with three decimals.
    std::string GetTotalRevenueSession();
    /// Rewarded adverts watched (the three reward buttons and the free coins; Christmas is not counted).
    std::int32_t GetTotalAds();
    /// Presses of the rewarded-advert buttons, the same four.
    std::int32_t GetTotalAdsClick();

    /// Base64 of the enciphered report of the current request.
    std::string encodedText;
    Ref<GameObject> UICode;
    Ref<GameObject> UIDetails;
    Ref<GameObject> UIWithdrawal;
    bool bCode = false;
    bool bDetails = false;
    bool bCodeWait = false;
    bool bDetailsWait = false;
    /// The amount to withdraw, in payout units.
    Ref<gorlanth::Slider> Slider;
    Ref<Image> DarkImg;
    /// The payout button's object.
    Ref<GameObject> CoinsButton;
    Ref<Label> tDescription;
    Ref<Label> tPrice;
    Ref<Label> tDarkCoin;
    Ref<Label> tMin;
    Ref<Label> tMax;
    Ref<InputField> tEmail;
    Ref<Dropdown> tPaySystem;
    Ref<InputField> tPayment;
    /// The current price row; empty until one has been chosen.
    std::shared_ptr<const pricedata> pricecode;
    Ref<InputField> promocodeEnter;
    /// A payout request is under way: the refresh leaves the payout button alone.
    bool BlockBtnRecive = false;

  private:
    /// The payout form's address, from the settings.
    std::string URL;
    gorlanth::List_PromoCode List_PromoCode;
    /// The amount of the request under way, read once at the press.
    float requestUnits_ = 0;

    /// The slider's value; throws std::logic_error without a slider.
    float Amount() const;
    /// The report of `v` units under the current price row; throws std::logic_error without a row.
    std::string BuildReport(float v);
    PlayerReport Report() const;
    /// Whether the referral code the player redeemed lets a payout go without watched adverts.
    bool ReferralWaivesAdverts() const;
    /// The result handler of the probe.
    void OnProbe(bool ok);
    void SetPayoutButton(bool interactable);
    void WritePackTexts();
    void Notify(const std::string& message);
    /// Toggles sub-panel S (`code` true: promo code) against the other one.
    void Toggle(bool code);
};

}  // namespace gorlanth
