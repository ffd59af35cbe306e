// SPDX-License-Identifier: MIT
#include "views/StatisticsView.h"

#include <bit>

#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/util/Culture.h"
#include "views/ViewText.h"

namespace gorlanth {

// While the first value label is visible, OnFrame has Gather read the profile's counters and
// Values format them, then writes the labels if anything differs from shown_. OnCreate has to run
// first, since it stores the play time from which the session is counted. Open and Close only
// switch Panel.
void StatisticsView::Describe(ClassBuilder<StatisticsView>& c) {
    c.EngineClass()
        .Field("Panel", &StatisticsView::Panel)
        .Op("Open", &StatisticsView::Open)
        .Op("Close", &StatisticsView::Close);
}

void StatisticsView::Open() {
    if (GameObject* panel = Panel) panel->SetActive(!panel->ActiveSelf());
}

void StatisticsView::Close() {
    if (GameObject* panel = Panel) panel->SetActive(false);
}

// Hours are neither padded nor capped: 3725 seconds read 1:02:05.
std::string StatisticsView::Duration(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    auto two = [](std::int64_t v) { return std::string(v < 10 ? "0" : "").append(std::to_string(v)); };
    return std::to_string(h) + ":" + two(m) + ":" + two(s);
}

// The order here decides which label gets which text, so it must match Figures.
std::array<std::string, StatisticsView::kFigures> StatisticsView::Values(const Facts& f) {
    std::string met = ViewText("Main.StatsOf", {std::int64_t{f.met}, std::int64_t{f.roster}});
    // ViewText gives an empty string when the language lacks the text, so a plain "3 / 5" stands
    // in.
    if (met.empty()) met = std::to_string(f.met) + " / " + std::to_string(f.roster);
    return {FormatN0(f.taps),           FormatN0(f.kills),        std::move(met),     FormatN0(f.stars),
            Duration(f.sessionSeconds), Duration(f.totalSeconds), FormatN0(f.videos), FormatN0(f.payouts)};
}

StatisticsView::Facts StatisticsView::Gather() const {
    const Preferences& p = GetEngine().Prefs();
    Facts f;
    f.taps = Read(p, keys::DataUser_ClickedEnemy_Total);
    f.kills = Read(p, keys::DataUser_EnemyKill_Total);
    f.roster = RosterSize;
    const auto met = static_cast<std::uint32_t>(Read(p, keys::DataUser_EnemyMet));
    // Only the roster's own bits: a profile from a longer roster may hold more.
    const std::uint32_t mask = RosterSize >= 31 ? 0x7FFFFFFFu : (1u << RosterSize) - 1;
    // Each set bit is one monster met. With RosterSize 5 the mask is 0x1F, so a stored 0x2B
    // becomes 0x0B and counts 3.
    f.met = std::popcount(met & mask);
    f.stars = Read(p, keys::DataUser_CurrencyStar_Total);
    f.totalSeconds = Read(p, keys::DataUser_TimePlayed_Total);
    f.sessionSeconds = f.totalSeconds - sessionStart_;
    f.videos = Read(p, keys::DataUser_AdsWatched_Total);
    f.payouts = Read(p, keys::DataUser_PromoCode_Used_New);
    return f;
}

void StatisticsView::OnCreate() {
    sessionStart_ = Read(GetEngine().Prefs(), keys::DataUser_TimePlayed_Total);
}

void StatisticsView::OnFrame(float) {
    // Only while the screen can be seen.
    if (const Label* first = Figures[0]; !first || !first->Object().ActiveInHierarchy()) {
        // Forgetting the last text makes the next visible frame write every label again.
        shown_.clear();
        return;
    }
    const auto values = Values(Gather());
    std::string all;
    for (const std::string& v : values) all += v + '\n';
    // The language is part of the comparison, so switching it rewrites the labels even when no
    // counter moved.
    all += LocalizationManager::NowLanguage;
    if (all == shown_) return;
    shown_ = std::move(all);
    for (std::size_t i = 0; i < kFigures; ++i)
        if (Label* l = Figures[i]) l->SetText(values[i]);
}

}  // namespace gorlanth
