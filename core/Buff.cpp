// SPDX-License-Identifier: MIT
#include "core/Buff.h"

#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "localization/ShownText.h"
#include "platform/analytics/Analytics.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"
#include "platform/util/Text.h"

namespace gorlanth {

namespace {
// Counts down two timed boosts, pays the point income and runs the free-coins offer, all from
// TimeCalc, which OnFirstRun schedules after restoring the boosts from Preferences. The buttons of
// the timed boosts only raise the timer and refresh its label and sign; the next tick saves the
// new value. The point level is saved at once by the methods that change it. The offer's wait and
// amount live in memory alone and are drawn afresh on each run.
constexpr const char* kLongPattern = "hh':'mm':'ss";
constexpr const char* kShortPattern = "mm':'ss";

// The animated part is found by position, so the sign's third child must stay in its place. With
// no animation found, the income is still paid.
Animation* IncomeAnimation(GameObject* pointSign) {
    if (!pointSign || pointSign->ChildCount() < 3) return nullptr;
    return pointSign->Child(2).GetComponent<Animation>();
}
}  // namespace

void Buff::Describe(ClassBuilder<Buff>& c) {
    c.Field("UserData", &Buff::UserData)
        .Field("Buff_x3", &Buff::Buff_x3)
        .Field("tBuff_x3", &Buff::tBuff_x3)
        .Field("BtnBuff_Point", &Buff::BtnBuff_Point)
        .Field("Buff_Point", &Buff::Buff_Point)
        .Field("tBuff_Point", &Buff::tBuff_Point)
        .Field("tBuff_PointCoinFly", &Buff::tBuff_PointCoinFly)
        .Field("Buff_MoreClick", &Buff::Buff_MoreClick)
        .Field("tBuff_MoreClick", &Buff::tBuff_MoreClick)
        .Field("Buff_FreeCoins", &Buff::Buff_FreeCoins)
        .Field("tBuff_FreeCoins", &Buff::tBuff_FreeCoins)
        .Field("fBuff_x3", &Buff::fBuff_x3)
        .Field("fBuff_Point", &Buff::fBuff_Point)
        .Field("fBuff_MoreClick", &Buff::fBuff_MoreClick)
        .Field("fBuff_FreeCoins", &Buff::fBuff_FreeCoins)
        .Field("fBuff_FreeCoinsEnd", &Buff::fBuff_FreeCoinsEnd)
        .Field("iBuff_FreeCoins", &Buff::iBuff_FreeCoins)
        .Field("ActiveBuff", &Buff::ActiveBuff)
        .Op("TimeCalc", &Buff::TimeCalc)
        .Op("Btn_Click_x3", &Buff::Btn_Click_x3)
        .Op("Btn_Click_MoreClick", &Buff::Btn_Click_MoreClick)
        .Op("Btn_Click_Point", &Buff::Btn_Click_Point)
        .Op("Btn_FreeCoins", &Buff::Btn_FreeCoins)
        .Op("Update_Point", &Buff::Update_Point)
        .Op("ActiveBuff_x3", &Buff::ActiveBuff_x3);
}

TimeSpan Buff::FloatToTime(float sec) {
    return gorlanth::FloatToTime(sec);
}

void Buff::WriteLevel() {
    if (tBuff_Point)
        tBuff_Point->SetText(Shown(shown::kLevel, {GetEngine().GetCulture().FormatNumber(fBuff_Point)}));
}

void Buff::ShowLevel() {
    WriteLevel();
    if (Buff_Point) Buff_Point->SetActive(true);
}

void Buff::Relabel() {
    // Rewrites the text without showing the sign; at level 0 there is nothing to rewrite, because
    // ShowLevel writes the text when the level next rises.
    if (fBuff_Point > 0) WriteLevel();
}

void Buff::OnFirstRun() {
    Engine& e = GetEngine();
    Preferences& p = e.Prefs();
    fBuff_Point = static_cast<float>(Read(p, keys::Buff_Point));
    if (fBuff_Point > 0) {
        ShowLevel();
        if (fBuff_Point >= 100 && BtnBuff_Point) BtnBuff_Point->SetActive(false);
    }
    fBuff_FreeCoins = static_cast<float>(e.GetRandom().RangeInclusive(150, 299));
    iBuff_FreeCoins = e.GetRandom().RangeInclusive(1500, 4999);
    if (Read(p, keys::Buff_x3) > 0) {
        fBuff_x3 = static_cast<float>(Read(p, keys::Buff_x3));
        if (Buff_x3) Buff_x3->SetActive(true);
    }
    if (Read(p, keys::Buff_MoreClick) > 0) {
        fBuff_MoreClick = static_cast<float>(Read(p, keys::Buff_MoreClick));
        if (Buff_MoreClick) Buff_MoreClick->SetActive(true);
    }
    // Scheduled last, so that the first tick works on the restored timers and level.
    Schedule("TimeCalc", &Buff::TimeCalc, 0.f, 1.f);
}

void Buff::CountDown(float& timer, Label* label, GameObject* sign, IntKey key) {
    // The pattern is chosen before the second is taken off: 3601 becomes 3600 and still shows its
    // hour, and the next tick shows 59:59.
    if (timer > 3600) {
        timer -= 1;
        if (label) label->SetText(FloatToTime(timer).Format(kLongPattern));
    } else if (timer >= 1) {
        timer -= 1;
        if (label) label->SetText(FloatToTime(timer).Format(kShortPattern));
    } else {
        // The tick that takes the timer from 1 to 0 has already saved the 0, so the tick after it
        // only hides the sign and writes nothing.
        if (sign) sign->SetActive(false);
        return;
    }
    Write(GetEngine().Prefs(), key, static_cast<std::int32_t>(timer));
}

void Buff::TimeCalc() {
    Engine& e = GetEngine();
    // Runs before the income below, so the tick that brings the timer to 0 already pays the single
    // amount: from 30, the next 29 ticks pay triple.
    CountDown(fBuff_x3, tBuff_x3, Buff_x3, keys::Buff_x3);

    if (!ActiveBuff && fBuff_Point >= 1) {
        Animation* income = IncomeAnimation(Buff_Point);
        if (income) income->Stop();
        int amount = static_cast<int>(fBuff_Point);
        // Level 5 pays 5 a tick, or 15 while the triple boost runs.
        if (fBuff_x3 >= 1) amount *= 3;
        if (UserData) UserData->CurrencyPlus(amount);
        if (tBuff_PointCoinFly) tBuff_PointCoinFly->SetText(Plus(amount));
        if (income) income->Play();
    }

    CountDown(fBuff_MoreClick, tBuff_MoreClick, Buff_MoreClick, keys::Buff_MoreClick);

    // While the wait lasts, the tick ends here with the sign hidden; the code below runs only for
    // an offer that is due.
    if (fBuff_FreeCoins >= 1) {
        fBuff_FreeCoins -= 1;
        if (Buff_FreeCoins && Buff_FreeCoins->ActiveSelf()) Buff_FreeCoins->SetActive(false);
        return;
    }
    // A hidden sign marks the offer's first tick, so the clip, the text and the analytics event
    // come once per offer.
    if (Buff_FreeCoins && !Buff_FreeCoins->ActiveSelf()) {
        Buff_FreeCoins->SetActive(true);
        PlayClip(Buff_FreeCoins);
        if (tBuff_FreeCoins) tBuff_FreeCoins->SetText(Plus(iBuff_FreeCoins));
        e.GetAnalytics().LogEvent("DataUser_AdsShow_FreeCoin", 1);
    }
    // The first tick already takes 4 to 3, and the fifth finds 0 and withdraws the offer, which
    // leaves it up for about four seconds.
    if (fBuff_FreeCoinsEnd >= 1) {
        fBuff_FreeCoinsEnd -= 1;
    } else {
        fBuff_FreeCoinsEnd = 4;
        if (Buff_FreeCoins) Buff_FreeCoins->SetActive(false);
        NewFreeCoinsWait();
    }
}

// Draws the next wait, 180 to 399 ticks, together with the next amount, whether the last offer was
// taken or lapsed.
void Buff::NewFreeCoinsWait() {
    fBuff_FreeCoins = static_cast<float>(GetEngine().GetRandom().RangeInclusive(180, 399));
    iBuff_FreeCoins = GetEngine().GetRandom().RangeInclusive(1500, 4999);
}

void Buff::AddThirty(float& timer, Label* label, GameObject* sign) {
    // Adds to what is left, so repeated clicks pile up. The key is not written here; CountDown
    // saves the timer on its next tick.
    timer += 30;
    if (label) label->SetText(FloatToTime(timer).Format(timer > 3600 ? kLongPattern : kShortPattern));
    if (sign) sign->SetActive(true);
}

void Buff::Btn_Click_x3() {
    AddThirty(fBuff_x3, tBuff_x3, Buff_x3);
}

void Buff::Btn_Click_MoreClick() {
    AddThirty(fBuff_MoreClick, tBuff_MoreClick, Buff_MoreClick);
}

void Buff::Btn_Click_Point() {
    // The click from 99 to 100 passes this test and then hides the button below; at 100 the level
    // no longer grows.
    if (fBuff_Point < 100) {
        fBuff_Point += 1;
        Write(GetEngine().Prefs(), keys::Buff_Point, static_cast<std::int32_t>(fBuff_Point));
        ShowLevel();
    }
    if (fBuff_Point >= 100 && BtnBuff_Point) BtnBuff_Point->SetActive(false);
}

void Buff::Btn_FreeCoins() {
    if (Buff_FreeCoins) Buff_FreeCoins->SetActive(false);
    fBuff_FreeCoinsEnd = 4;
    // Paid before NewFreeCoinsWait, which overwrites the amount.
    if (UserData) UserData->CurrencyPlus(iBuff_FreeCoins);
    NewFreeCoinsWait();
}

void Buff::Update_Point() {
    fBuff_Point = 0;
    Write(GetEngine().Prefs(), keys::Buff_Point, 0);
    if (Buff_Point) Buff_Point->SetActive(false);
}

void Buff::ActiveBuff_x3() {
    // True means paused, the reverse of what the name suggests. The flag is not saved, so each run
    // starts with the income on.
    ActiveBuff = !ActiveBuff;
}

}  // namespace gorlanth
