// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The statistics screen's figures, read from the profile's counters while the screen is shown: taps,
/// kills, monsters met of the roster, Stars earned, play time this session and in total, videos watched,
/// payouts requested. Writes only its own labels.
class StatisticsView : public Registered<StatisticsView> {
  public:
    static constexpr const char* kClassName = "StatisticsView";
    static void Describe(ClassBuilder<StatisticsView>& c);

    static constexpr std::size_t kFigures = 8;

    /// What the profile holds, in the screen's order of rows.
    struct Facts {
        std::int64_t taps = 0, kills = 0;
        int met = 0, roster = 0;
        std::int64_t stars = 0;
        std::int64_t sessionSeconds = 0, totalSeconds = 0;
        std::int64_t videos = 0, payouts = 0;
    };
    /// The value column, one text per row: numbers grouped as the balance is, times as H:MM:SS.
    static std::array<std::string, kFigures> Values(const Facts& f);
    /// "H:MM:SS" of whole seconds (negative reads 0).
    static std::string Duration(std::int64_t seconds);

    void OnCreate() override;
    void OnFrame(float dt) override;
    /// Shows the screen (the top bar's button); again, hides it.
    void Open();
    /// Hides the screen (its close button, Escape).
    void Close();

    /// The screen: a modal layer over the game, hidden until opened.
    Ref<GameObject> Panel;
    /// The value labels, in row order.
    std::array<Ref<Label>, kFigures> Figures{};
    /// Monsters on the roster, for "N of M".
    int RosterSize = 0;

  private:
    Facts Gather() const;
    /// Play time counted when the game scene came up: this session's time is what was counted since.
    std::int64_t sessionStart_ = 0;
    std::string shown_;
};

}  // namespace gorlanth
