// SPDX-License-Identifier: MIT
#include "events/CristmasEvent.h"

#include <cmath>
#include <string>

#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "localization/ShownText.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"

namespace gorlanth {

namespace {
// Runs a seasonal panel whose balance grows from tree taps, a timed claim and a second button's
// reward. All three pay through CurrencyPlus, which updates the field, the store and the label
// together. The claim runs on server time: GiveFirstReward stores the next opening time, and
// CheckTimerEvent compares it with the clock each second to show a countdown or open the button.
// While TimeValid is false, both do nothing.
constexpr float kTapGate = 0.095f;
constexpr int kClaimPeriod = 1800;
constexpr float kFirstClaim = 25.f;
constexpr float kLaterClaim = 0.5f;
constexpr float kVideoReward = 0.025f;
constexpr float kVideoRest = 30.f;

/// Rounds to 4 decimals with ties to even, as the balance is shown.
double RoundTo4(double v) {
    // 0.03125 scales to exactly 312.5 and rounds to 312, giving 0.0312; 0.09375 scales to 937.5
    // and gives 0.0938.
    const double scaled = v * 10000.0;
    return std::nearbyint(scaled) / 10000.0;  // the default rounding mode is to nearest, ties to even
}
}  // namespace

void CristmasEvent::Describe(ClassBuilder<CristmasEvent>& c) {
    c.Field("tTime", &CristmasEvent::tTime)
        .Field("tMoney", &CristmasEvent::tMoney)
        .Field("tCurrentReward", &CristmasEvent::tCurrentReward)
        .Field("CristmasMoney", &CristmasEvent::CristmasMoney)
        .Field("TimeServer", &CristmasEvent::TimeServer)
        .Field("Item1", &CristmasEvent::Item1)
        .Field("Item2", &CristmasEvent::Item2)
        .Field("UICristmas", &CristmasEvent::UICristmas)
        .Field("CheckClick", &CristmasEvent::CheckClick)
        .Field("TimeClick", &CristmasEvent::TimeClick)
        .Op("ClickTree", &CristmasEvent::ClickTree)
        .Op("GiveFirstReward", &CristmasEvent::GiveFirstReward)
        .Op("Reward2", &CristmasEvent::Reward2)
        .Op("ActiveReward2", &CristmasEvent::ActiveReward2)
        .Op("CheckTimerEvent", &CristmasEvent::CheckTimerEvent)
        .Op("CurrencyPlus", &CristmasEvent::CurrencyPlus)
        .Op("UIActive", &CristmasEvent::UIActive);
}

std::string CristmasEvent::MoneyText() const {
    return GetEngine().GetCulture().FormatNumber(RoundTo4(static_cast<double>(CristmasMoney)));
}

void CristmasEvent::OnFirstRun() {
    Preferences& p = GetEngine().Prefs();
    CristmasMoney = Read(p, keys::DataUser_CurrencyChristmasMoney);
    if (tMoney) tMoney->SetText(MoneyText());
    Schedule("CheckTimerEvent", &CristmasEvent::CheckTimerEvent, 0.f, 1.f);
    // These texts repeat kFirstClaim and kLaterClaim as literals, here and in GiveFirstReward, so
    // the amounts and the texts must change together.
    if (tCurrentReward) tCurrentReward->SetText(Read(p, keys::CristmasEvent2021) != 0 ? "+0.5" : "+25");
}

void CristmasEvent::OnFixedStep(float dt) {
    // This class never resets `TimeClick`, so the 0.095 s gate delays only the first tap; after a
    // later tap the next fixed step reopens it.
    if (!CheckClick) TimeClick += dt;
    if (TimeClick >= kTapGate) CheckClick = true;
}

void CristmasEvent::ClickTree() {
    if (!CheckClick) return;
    CheckClick = false;
    CurrencyPlus(GetEngine().GetRandom().RangeInclusive(0.00016f, 0.0005f));
    AddToProfileInt(GetEngine().Prefs(), keys::DataUser_ClickedTree, 1);
}

void CristmasEvent::CurrencyPlus(float amount) {
    // The field, not the store, is the base of the sum, so OnFirstRun must have loaded it before
    // the first call or the saved balance is overwritten.
    CristmasMoney += amount;
    Write(GetEngine().Prefs(), keys::DataUser_CurrencyChristmasMoney, CristmasMoney);
    if (tMoney) tMoney->SetText(MoneyText());
}

TimeSpan CristmasEvent::FloatToTime(float sec) {
    // The qualifier selects the namespace function; without it the member would call itself.
    return gorlanth::FloatToTime(sec);
}

void CristmasEvent::SetButton(GameObject* item, bool interactable) {
    if (!item) return;
    if (auto* b = item->GetComponent<Button>()) b->interactable = interactable;
}

void CristmasEvent::Reward2() {
    CurrencyPlus(kVideoReward);
    SetButton(Item2, false);
    Schedule("ActiveReward2", &CristmasEvent::ActiveReward2, kVideoRest);
}

void CristmasEvent::ActiveReward2() {
    SetButton(Item2, true);
}

bool CristmasEvent::TimeValid() const {
    const gorlanth::TimeServer* t = TimeServer;
    return t && !t->isHttpError && !t->isNetworkError && t->isLoaded;
}

void CristmasEvent::CheckTimerEvent() {
    if (!TimeValid()) return;
    const int end = Read(GetEngine().Prefs(), keys::TimeServerUnixEnd);
    if (TimeServer->TimeServerUnix < end) {
        // The difference is taken in 64 bits so that it cannot overflow an int; 1799 s left shows
        // as 29:59.
        const float left = static_cast<float>(static_cast<std::int64_t>(end) - TimeServer->TimeServerUnix);
        if (tTime) tTime->SetText(FloatToTime(left).Format("mm':'ss"));
        claimShown_ = false;
    } else {
        if (tTime) tTime->SetText(Shown(shown::kClaim));
        claimShown_ = true;
        SetButton(Item1, true);
    }
}

void CristmasEvent::Relabel() {
    if (claimShown_ && tTime) tTime->SetText(Shown(shown::kClaim));
}

void CristmasEvent::GiveFirstReward() {
    if (!TimeValid()) return;
    Preferences& p = GetEngine().Prefs();
    const std::int32_t now = TimeServer->TimeServerUnix;
    // Read before the flag is written below, because it later picks the amount and decides the
    // label change.
    const bool first = Read(p, keys::CristmasEvent2021) == 0;
    // A claim at 1000000 sets the end to 1001800: a further claim at 1001799 is refused, one at
    // 1001800 is accepted.
    if (!first && now < Read(p, keys::TimeServerUnixEnd)) return;
    const std::int32_t end = AddClamped(now, kClaimPeriod);
    DebugLog::Get().Info("Установка первый раз макс времени=" + std::to_string(end));
    Write(p, keys::TimeServerUnixEnd, end);
    Write(p, keys::CristmasEvent2021, 1);
    // Paid only after the new end time and the flag are written, so a write that throws cannot
    // leave a paid claim still open.
    CurrencyPlus(first ? kFirstClaim : kLaterClaim);
    if (first && tCurrentReward) tCurrentReward->SetText("+0.5");
    SetButton(Item1, false);
}

void CristmasEvent::UIActive() {
    if (UICristmas) UICristmas->SetActive(!UICristmas->ActiveSelf());
}

}  // namespace gorlanth
