// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// Puts the language choice into effect: settles the start-up language when created, loads the tables on
/// the first occasion of the run, and in the scene "Main" writes the menu captions and refreshes every
/// LocalizedText, LocalizedOptions and Relabelled. The scene's language buttons call `SetNewLang`.
class LocalizationSystem : public Registered<LocalizationSystem> {
  public:
    static constexpr const char* kClassName = "LocalizationSystem";
    static void Describe(ClassBuilder<LocalizationSystem>& c);

    /// `LocalizationManager::AutoLanguage`, then `SetLang` with the stored "Language".
    void OnCreate() override;

    /// Makes `language` current (loading the tables on the first call of the run); in "Main", writes the
    /// captions of `TMenu` in position order (a failed lookup stops it at that position and propagates; the
    /// labels after it keep their text); then refreshes every other text on screen.
    void SetLang(const std::string& language);
    /// A language button: stores `language` and applies it, unless it is the stored one already.
    void SetNewLang(const std::string& language);
    /// Re-applies the stored "Language" through the current scene's LocalizationSystem. Throws
    /// std::runtime_error when the scene has none (nothing is re-applied then).
    static void NullLang();

    /// The menu labels, by position: 0 "Main.Gems", 1-3 "Main.Ads_1" to "Main.Ads_3", 4 "+15 " and 5 "+30 "
    /// before "Main.ForKill", 6-9 "Main.Close". A null entry (no such label in the scene) is skipped.
    std::vector<Label*> TMenu;
};

}  // namespace gorlanth
