// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "localization/LocalizationManager.h"

namespace gorlanth {

/// A text the game shows a player: its key in the language tables and the English the game writes when the
/// tables hold nothing for the current language (not loaded yet, or a language without the key).
struct ShownText {
    std::string_view key;
    std::string_view english;
};

/// `text` in the current language. Unlike `LocalizationManager::Localize` a miss neither reloads the tables
/// nor throws: a message on screen must not stop the operation that shows it. A translation whose
/// placeholders do not match the arguments gives way to the English form.
std::string Shown(const ShownText& text, const std::vector<LocalizeArgument>& arguments = {});

/// A house advert's text, for the ad network's overlays: `Shown` of the text `key` with the `english` given.
std::string ShownAdvertText(std::string_view key, std::string_view english);

/// Every text the game shows through `Shown`, for the check that each language table holds them all.
namespace shown {

inline constexpr ShownText kLoading{"Main.Loading", "Loading…"};
inline constexpr ShownText kNoInternetTitle{"Main.NoInternetTitle", "No internet connection"};
inline constexpr ShownText kNoInternetText{"Main.NoInternetText", "Check your connection and try again."};
inline constexpr ShownText kRetry{"Main.Retry", "Retry"};
inline constexpr ShownText kUpdateTitle{"Main.UpdateTitle", "A new version is out"};
inline constexpr ShownText kUpdateText{"Main.UpdateText", "Update the game to go on collecting Stars."};
inline constexpr ShownText kUpdate{"Main.Update", "Update"};
inline constexpr ShownText kVersion{"Main.Version", "Version - {0} ({1})"};
inline constexpr ShownText kNotification{"Main.Notification", "Notification"};

inline constexpr ShownText kCodeUsed{"Main.CodeUsed", "Code \"{0}\" - was activated!"};
inline constexpr ShownText kBonusUsed{"Main.BonusUsed", "Bonuses of this type have already been activated."};
inline constexpr ShownText kCodeActivated{"Main.CodeActivated",
                                          "Code \"{0}\" - activated!\n+{1} Stars Coins"};
inline constexpr ShownText kCodeNotFound{"Main.CodeNotFound", "Code \"{0}\" - not found!"};
inline constexpr ShownText kFillPayment{"Main.FillPayment", "Fill in the data to send the payment!"};
inline constexpr ShownText kCheckInternet{"Main.CheckInternet",
                                          "Check your internet connection and try again."};
inline constexpr ShownText kRequestDenied{"Main.RequestDenied", "Request was denied"};
inline constexpr ShownText kRequestSent{
    "Main.RequestSent", "Request was sent successfully.\nPayment will be received within 2-14 days."};
inline constexpr ShownText kFillMail{"Main.FillMail", "Fill in the field about your mail"};
inline constexpr ShownText kFillPaySystem{"Main.FillPaySystem",
                                          "Fill in the field about your payment system"};
inline constexpr ShownText kFillBilling{"Main.FillBilling", "Fill in the field about your billing number"};

inline constexpr ShownText kPackSmallest{"Main.PackSmallest", "The smallest and most affordable stars pack."};
inline constexpr ShownText kPackPopular{"Main.PackPopular", "The most popular stars pack among users."};
inline constexpr ShownText kPackMedium{"Main.PackMedium", "Medium and more affordable stars pack."};
inline constexpr ShownText kPackLargest{"Main.PackLargest", "Very largest stars pack available."};
inline constexpr ShownText kStarsAmount{"Main.StarsAmount", "{0|one:Star|other:Stars}"};
inline constexpr ShownText kPayNone{"Main.PayNone", "Not selected"};
inline constexpr ShownText kPayBank{"Main.PayBank", "Bank transfer"};

inline constexpr ShownText kLevel{"Main.Level", "lvl - {0}"};
inline constexpr ShownText kPerSecond{"Main.PerSecond", "{0}/s"};
inline constexpr ShownText kClaim{"Main.Claim", "Claim!"};

inline constexpr ShownText kSwitchOn{"Main.SwitchOn", "ON"};
inline constexpr ShownText kSwitchOff{"Main.SwitchOff", "OFF"};
inline constexpr ShownText kTapToPause{"Main.TapToPause", "Tap to pause"};
inline constexpr ShownText kTapToResume{"Main.TapToResume", "Tap to resume"};

inline constexpr ShownText kAdvertTagline{"Main.AdvertTagline", "Tap the monster, collect Stars!"};
inline constexpr ShownText kAdvert{"Main.Advert", "Advert"};
inline constexpr ShownText kAdvertBanner{"Main.AdvertBanner", "Advert — Gorlanth: more monsters await"};

inline constexpr ShownText kPayoutReceived{"Main.PayoutReceived", "Received"};
inline constexpr ShownText kPayoutApproved{"Main.PayoutApproved", "Approved"};
inline constexpr ShownText kPayoutRefused{"Main.PayoutRefused", "Refused"};
inline constexpr ShownText kPayoutPaid{"Main.PayoutPaid", "Paid"};
inline constexpr ShownText kPayoutReason{"Main.PayoutReason", "Reason:"};
inline constexpr ShownText kPayoutsNone{"Main.PayoutsNone", "No payout requests yet"};
inline constexpr ShownText kPayoutsFailed{"Main.PayoutsFailed", "Could not load the list. Try again later."};

inline constexpr const ShownText* kAll[] = {
    &kLoading,       &kNoInternetTitle, &kNoInternetText, &kRetry,         &kUpdateTitle,   &kUpdateText,
    &kUpdate,        &kVersion,         &kNotification,   &kCodeUsed,      &kBonusUsed,     &kCodeActivated,
    &kCodeNotFound,  &kFillPayment,     &kCheckInternet,  &kRequestDenied, &kRequestSent,   &kFillMail,
    &kFillPaySystem, &kFillBilling,     &kPackSmallest,   &kPackPopular,   &kPackMedium,    &kPackLargest,
    &kStarsAmount,   &kPayNone,         &kPayBank,        &kLevel,         &kPerSecond,     &kClaim,
    &kSwitchOn,      &kSwitchOff,       &kTapToPause,     &kTapToResume,   &kAdvertTagline, &kAdvert,
    &kAdvertBanner,  &kPayoutReceived,  &kPayoutApproved, &kPayoutRefused, &kPayoutPaid,    &kPayoutReason,
    &kPayoutsNone,   &kPayoutsFailed,
};

}  // namespace shown

}  // namespace gorlanth
