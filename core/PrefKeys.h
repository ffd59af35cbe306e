// SPDX-License-Identifier: MIT
#pragma once

#include "localization/LanguageKey.h"
#include "platform/store/PrefKey.h"

namespace gorlanth {

/// Every key of the player profile. The texts are the stored format: a profile written by an earlier
/// build is read by these names, so a text never changes. Keys marked "since the last payout" are set
/// back to 0 by a successful payout request.
namespace keys {

// The monster, taps, boosts and music
/// 1 once the first-start values are written.
inline constexpr IntKey FirstStart{"FirstStart"};
/// The Stars balance; changed only through UserData.
inline constexpr IntKey DataUser_CurrencyStar{"DataUser_CurrencyStar"};
/// Roster index of the monster on screen.
inline constexpr IntKey CurrentEnemyID{"CurrentEnemyID"};
/// Health left of that monster.
inline constexpr IntKey CurrentEnemyHealth{"CurrentEnemyHealth"};
/// Index of the current click sound.
inline constexpr IntKey CurrentClick{"CurrentClick"};
/// Counted taps on the monster (since the last payout).
inline constexpr IntKey DataUser_ClickedEnemy{"DataUser_ClickedEnemy"};
/// Saved auto-click points (since the last payout).
inline constexpr IntKey DataUser_ClickedEnemy_Auto{"DataUser_ClickedEnemy_Auto"};
/// Kills (since the last payout).
inline constexpr IntKey DataUser_EnemyKill{"DataUser_EnemyKill"};
/// Whole seconds left of the triple boost.
inline constexpr IntKey Buff_x3{"Buff_x3"};
/// Whole seconds left of the more-click boost.
inline constexpr IntKey Buff_MoreClick{"Buff_MoreClick"};
/// Point level, 0 to 100.
inline constexpr IntKey Buff_Point{"Buff_Point"};
/// "True" while the music is on.
inline constexpr TextKey StMusic{"StMusic"};
/// "False" while the sound effects are off; anything else (absent included) is on.
inline constexpr TextKey StSound{"StSound"};
/// Taps on the monster counted, never reset.
inline constexpr IntKey DataUser_ClickedEnemy_Total{"DataUser_ClickedEnemy_Total"};
/// Kills, never reset.
inline constexpr IntKey DataUser_EnemyKill_Total{"DataUser_EnemyKill_Total"};
/// The roster's monsters that came on screen at least once, one bit per roster index (the first 31).
inline constexpr IntKey DataUser_EnemyMet{"DataUser_EnemyMet"};
/// Stars ever credited (taps, kills, boosts, codes), never reset.
inline constexpr IntKey DataUser_CurrencyStar_Total{"DataUser_CurrencyStar_Total"};
/// Rewarded videos watched to the end and paid, every reward, never reset.
inline constexpr IntKey DataUser_AdsWatched_Total{"DataUser_AdsWatched_Total"};
/// 1 once the first-run hints were shown to their end or skipped.
inline constexpr IntKey FirstRunHint{"FirstRunHint"};

// The player and play time
/// Player name, "Player_" and six digits.
inline constexpr TextKey DataUser_Name{"DataUser_Name"};
/// UTC time of the first start.
inline constexpr TextKey DataUser_Date_Registration{"DataUser_Date_Registration"};
/// Device identifier, set once.
inline constexpr TextKey DataUser_DeviceID{"DataUser_DeviceID"};
/// Written once, read by nothing.
inline constexpr TextKey DataUser_Banned{"DataUser_Banned"};
/// Loads of the game scene (since the last payout).
inline constexpr IntKey DataUser_GameOpened{"DataUser_GameOpened"};
/// Loads of the game scene.
inline constexpr IntKey DataUser_GameOpened_Total{"DataUser_GameOpened_Total"};
/// Play time in one-second ticks (since the last payout).
inline constexpr IntKey DataUser_TimePlayed{"DataUser_TimePlayed"};
/// Play time in one-second ticks.
inline constexpr IntKey DataUser_TimePlayed_Total{"DataUser_TimePlayed_Total"};

// Adverts (resets after a payout where marked)
/// "x3" reward presses that started a video.
inline constexpr IntKey DataUser_AdsClick_Reward_Btn_0{"DataUser_AdsClick_Reward_Btn_0"};
/// The same for "AddPoint".
inline constexpr IntKey DataUser_AdsClick_Reward_Btn_1{"DataUser_AdsClick_Reward_Btn_1"};
/// The same for "AddMoreClick".
inline constexpr IntKey DataUser_AdsClick_Reward_Btn_2{"DataUser_AdsClick_Reward_Btn_2"};
/// The same for "FreeCoins".
inline constexpr IntKey DataUser_AdsClick_Reward_FreeCoin{"DataUser_AdsClick_Reward_FreeCoin"};
/// The same for "Christmas".
inline constexpr IntKey DataUser_AdsClick_Reward_Christmas{"DataUser_AdsClick_Reward_Christmas"};
/// "x3" rewards paid.
inline constexpr IntKey DataUser_AdsWatched_Reward_Btn_0{"DataUser_AdsWatched_Reward_Btn_0"};
/// "AddPoint" rewards paid.
inline constexpr IntKey DataUser_AdsWatched_Reward_Btn_1{"DataUser_AdsWatched_Reward_Btn_1"};
/// "AddMoreClick" rewards paid.
inline constexpr IntKey DataUser_AdsWatched_Reward_Btn_2{"DataUser_AdsWatched_Reward_Btn_2"};
/// "FreeCoins" rewards paid.
inline constexpr IntKey DataUser_AdsWatched_Reward_FreeCoin{"DataUser_AdsWatched_Reward_FreeCoin"};
/// "Christmas" rewards paid.
inline constexpr IntKey DataUser_AdsWatched_Reward_Christmas{"DataUser_AdsWatched_Reward_Christmas"};
/// Interstitials shown (nothing raises it).
inline constexpr IntKey DataUser_AdsShow_Inter{"DataUser_AdsShow_Inter"};
/// Banner loads.
inline constexpr IntKey DataUser_AdsShow_Banner{"DataUser_AdsShow_Banner"};
/// Lifetime advert revenue, US dollars.
inline constexpr FloatKey UserTR_Ads{"UserTR_Ads"};
/// Advert revenue since the last payout, US dollars.
inline constexpr FloatKey UserTRS_Ads{"UserTRS_Ads"};

// Cash-out
/// 1 once the withdrawal panel opened for missing payment data.
inline constexpr IntKey OpenGemsPanel{"OpenGemsPanel"};
/// E-mail address for payouts.
inline constexpr TextKey Payment_Email{"Payment_Email"};
/// Index of the chosen payment system.
inline constexpr IntKey Payment_Card_ID{"Payment_Card_ID"};
/// Name of the chosen payment system.
inline constexpr TextKey Payment_Card_Text{"Payment_Card_Text"};
/// Account or card number for payouts.
inline constexpr TextKey Payment_Card_Data{"Payment_Card_Data"};
/// 1 once a referral code has paid.
inline constexpr IntKey PromoCode_Pay{"PromoCode_Pay"};
/// The activated referral code, lower case.
inline constexpr TextKey PromoCode_Referral{"PromoCode_Referral"};
/// The Stars that code paid.
inline constexpr IntKey PromoCode_Referral_Reward{"PromoCode_Referral_Reward"};
/// UTC time of the latest payout request.
inline constexpr TextKey DataUser_Date_PayOut{"DataUser_Date_PayOut"};
/// The payout time before the latest request.
inline constexpr TextKey DataUser_Date_PayOut_Old{"DataUser_Date_PayOut_Old"};
/// Successful payout requests.
inline constexpr IntKey DataUser_PromoCode_Used_New{"DataUser_PromoCode_Used_New"};
/// Running sum kept by the player report.
inline constexpr FloatKey UserP{"UserP"};
/// Second running sum kept by the player report.
inline constexpr FloatKey UserPS{"UserPS"};
/// Never written, reads 0.
inline constexpr IntKey Vouchers_Used{"Vouchers_Used"};
/// Never written, reads 0.
inline constexpr IntKey Data_Mode_Offerwall_Count{"Data_Mode_Offerwall_Count"};
/// Never written, reads 0.
inline constexpr IntKey Data_Mode_Offerwall_Credits_Total{"Data_Mode_Offerwall_Credits_Total"};
/// Never written, reads 0.
inline constexpr IntKey Data_Mode_Offerwall_Credits_Income{"Data_Mode_Offerwall_Credits_Income"};

// Location, cloud, language and the Christmas event
/// First country found from the IP address.
inline constexpr TextKey Data_Country{"Data_Country"};
/// First currency code found.
inline constexpr TextKey Data_Country_Currency{"Data_Country_Currency"};
/// First IP address found.
inline constexpr TextKey Data_Country_IP{"Data_Country_IP"};
/// Country of the latest lookup.
inline constexpr TextKey Data_Country_Duplicate{"Data_Country_Duplicate"};
/// Currency code of the latest lookup.
inline constexpr TextKey Data_Country_Currency_Duplicate{"Data_Country_Currency_Duplicate"};
/// IP address of the latest lookup.
inline constexpr TextKey Data_Country_IP_Duplicate{"Data_Country_IP_Duplicate"};
/// 1 once the first-time cloud record is written.
inline constexpr IntKey FirebaseFirstSetData{"FirebaseFirstSetData"};
/// Cloud user id of the first sign-in.
inline constexpr TextKey DataUser_Firebase_ID{"DataUser_Firebase_ID"};
/// Name of the current language.
// Language: localization/LanguageKey.h, which the localization reads without the game core.
/// Christmas money balance.
inline constexpr FloatKey DataUser_CurrencyChristmasMoney{"DataUser_CurrencyChristmasMoney"};
/// 1 after the first Christmas claim.
inline constexpr IntKey CristmasEvent2021{"CristmasEvent2021"};
/// Server Unix time at which the next Christmas claim opens.
inline constexpr IntKey TimeServerUnixEnd{"TimeServerUnixEnd"};
/// Accepted taps on the Christmas tree.
inline constexpr IntKey DataUser_ClickedTree{"DataUser_ClickedTree"};

}  // namespace keys
}  // namespace gorlanth
