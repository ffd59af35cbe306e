// SPDX-License-Identifier: MIT
#include "localization/LocalizationSystem.h"

#include <stdexcept>

#include "localization/LanguageKey.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedOptions.h"
#include "localization/LocalizedText.h"
#include "localization/Relabelled.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

namespace {

// Applies a language to the running game and keeps the stored choice and
// `LocalizationManager::NowLanguage` in step. Creation, a language button and `NullLang` all end
// in `SetLang`, which loads the table once per run and relabels the scene "Main". `NullLang` is
// also the way back in from a failed lookup, so `SetLang` can run nested inside itself.
constexpr std::size_t kMenuCaptions = 10;

std::string MenuCaption(std::size_t position) {
    switch (position) {
        case 0:
            return LocalizationManager::Localize("Main.Gems");
        case 1:
            return LocalizationManager::Localize("Main.Ads_1");
        case 2:
            // Each lookup may throw KeyNotFoundError, which passes through `SetLang` to its
            // caller.
            return LocalizationManager::Localize("Main.Ads_2");
        case 3:
            return LocalizationManager::Localize("Main.Ads_3");
        case 4:
            return "+15 " + LocalizationManager::Localize("Main.ForKill");
        case 5:
            return "+30 " + LocalizationManager::Localize("Main.ForKill");
        default:
            return LocalizationManager::Localize("Main.Close");
    }
}

}  // namespace

void LocalizationSystem::Describe(ClassBuilder<LocalizationSystem>& c) {
    c.Field("TMenu", &LocalizationSystem::TMenu)
        .Static("NowLanguage", &LocalizationManager::NowLanguage)
        .Static("FirstReadLang", &LocalizationManager::FirstReadLang)
        .Op("SetLang", &LocalizationSystem::SetLang)
        .Op("SetNewLang", &LocalizationSystem::SetNewLang)
        .Op("NullLang", [](LocalizationSystem&) { NullLang(); });
}

void LocalizationSystem::OnCreate() {
    // Must come first: it makes sure a language is stored before the next line reads it.
    LocalizationManager::AutoLanguage();
    SetLang(Read(GetEngine().Prefs(), keys::Language));
}

void LocalizationSystem::SetLang(const std::string& language) {
    DebugLog::Get().Info("SetLang=" + language);
    LocalizationManager::NowLanguage = language;
    if (!LocalizationManager::FirstReadLang) {
        // Set before the load, so a load that throws is not repeated by the next `SetLang`; a
        // missed lookup still reloads the table.
        LocalizationManager::FirstReadLang = true;
        LocalizationManager::LoadCurrentBDLocalization();
    }
    if (GetEngine().SceneName() != "Main") return;
    // Both limits matter: a shorter `TMenu` is filled as far as it goes, and entries from position
    // 10 on are left alone.
    for (std::size_t i = 0; i < kMenuCaptions && i < TMenu.size(); ++i) {
        if (TMenu[i]) TMenu[i]->SetText(MenuCaption(i));
    }
    // Every other text on screen follows at once, the start scene's popups that outlive it included; each
    // contains its own lookup failure.
    for (Component* c : GetEngine().AllComponents()) {
        // Separate tests rather than an else chain, so a component that matches more than one type
        // gets each refresh.
        if (auto* text = dynamic_cast<LocalizedText*>(c)) text->Refresh();
        if (auto* options = dynamic_cast<LocalizedOptions*>(c)) options->Refresh();
        if (auto* own = dynamic_cast<Relabelled*>(c)) own->Relabel();
    }
}

void LocalizationSystem::SetNewLang(const std::string& language) {
    Preferences& prefs = GetEngine().Prefs();
    if (Read(prefs, keys::Language) == language) return;
    // Stored before it is applied: a caption missing during `SetLang` leads to `NullLang`, which
    // re-applies the stored name and would otherwise bring the old language back.
    Write(prefs, keys::Language, language);
    SetLang(Read(prefs, keys::Language));
    DebugLog::Get().Info("Устанавливаю новый язык==" + language);
}

void LocalizationSystem::NullLang() {
    Engine* engine = Engine::Current();
    if (!engine) throw std::runtime_error("LocalizationSystem.NullLang: there is no engine");
    const std::string stored = Read(engine->Prefs(), keys::Language);
    LocalizationSystem* system = engine->FindObjectOfType<LocalizationSystem>();
    if (!system)
        throw std::runtime_error("LocalizationSystem.NullLang: the scene '" + engine->SceneName() +
                                 "' has no LocalizationSystem");
    system->SetLang(stored);
}

}  // namespace gorlanth
