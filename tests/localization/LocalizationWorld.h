// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "localization/LocalizedText.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/log/DebugLog.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "scenes/GameScenes.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth::testing {

/// An engine on an in-memory profile with the language state of a fresh run, and a small menu scene
/// registered as "Main" and as "Other": ten menu labels that start as "old", a LocalizationSystem over
/// them, a LocalizedText and two language buttons. Every debug line is remembered.
class LocalizationWorld {
  public:
    static constexpr std::size_t kMenuSize = 10;

    LogCapture logCapture;
    MemoryPreferences prefs;
    Analytics analytics;
    RecordingAudio audio;
    LinuxDeviceIdentity device{"/nonexistent/machine-id", "/nonexistent/address"};
    std::string assetsDir = GORLANTH_ASSETS_DIR;
    std::string systemLanguage = "English";
    /// Whether the menu scene holds a LocalizationSystem.
    bool withSystem = true;
    std::string textKey = "Main.Stars";
    std::unique_ptr<Engine> engine;

    // Set by the last menu scene built.
    std::array<Label*, kMenuSize> menu{};
    Label* text = nullptr;
    Button* english = nullptr;
    Button* russian = nullptr;

    LocalizationWorld() { LocalizationManager::ResetForTests(); }
    LocalizationWorld(const LocalizationWorld&) = delete;
    LocalizationWorld& operator=(const LocalizationWorld&) = delete;
    ~LocalizationWorld() {
        engine.reset();
        LocalizationManager::ResetForTests();
    }

    /// Makes the engine with the fixture scenes ("Main", "Other") or, with `game`, the game's own scenes.
    Engine& Start(bool game = false) {
        engine.reset();
        EngineFacilities s = InMemoryFacilities(prefs, analytics, audio, device);
        s.assetsDir = assetsDir;
        s.systemLanguage = systemLanguage;
        engine = std::make_unique<Engine>(std::move(s));
        audio.Attach(engine.get());
        if (game) {
            RegisterGameScenes(*engine);
        } else {
            engine->RegisterScene("Main", [this](Engine& e) { BuildMenu(e); });
            engine->RegisterScene("Other", [this](Engine& e) { BuildMenu(e); });
        }
        return *engine;
    }

    /// Loads `scene`: its components are created, none has had its first run yet.
    void Create(const std::string& scene) {
        engine->LoadScene(scene);
        engine->ApplyPendingLoad();
    }
    /// Loads `scene` and runs one frame, so first runs have happened.
    void Load(const std::string& scene) {
        Create(scene);
        engine->Frame(1.0 / 60.0);
    }

    std::vector<std::string> Menu() const {
        std::vector<std::string> texts;
        for (const Label* l : menu) texts.push_back(l->text);
        return texts;
    }

    LocalizationSystem& System() const {
        auto* s = engine->FindObjectOfType<LocalizationSystem>();
        if (!s) throw std::runtime_error("no LocalizationSystem in the scene");
        return *s;
    }

    /// Debug lines of `level`, in order.
    static std::vector<std::string> Lines(LogLevel level) {
        std::vector<std::string> out;
        for (const auto& l : DebugLog::Get().Lines())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
    /// How many debug lines read exactly `text`, at any level.
    static int Count(const std::string& text) {
        int n = 0;
        for (const auto& l : DebugLog::Get().Lines())
            if (l.text == text) ++n;
        return n;
    }
    static void ClearLog() {
        DebugLog::Get().Reset();
        DebugLog::Get().SetStderr(false);
        DebugLog::Get().KeepInMemory(true);
    }

  private:
    void BuildMenu(Engine& e) {
        GameObject& root = e.CreateObject("Menu");
        for (std::size_t i = 0; i < kMenuSize; ++i) {
            Label& l = root.AddChild("Label" + std::to_string(i)).AddComponent<Label>();
            l.text = "old";
            menu[i] = &l;
        }
        GameObject& textObj = root.AddChild("Text");
        text = &textObj.AddComponent<Label>();
        text->text = "old";
        LocalizedText& localized = textObj.AddComponent<LocalizedText>();
        localized.Target = text;
        localized.Key = textKey;
        english = &root.AddChild("LangEnglish").AddComponent<Button>();
        russian = &root.AddChild("LangRussian").AddComponent<Button>();
        if (!withSystem) return;
        LocalizationSystem& system = e.CreateObject("Localization").AddComponent<LocalizationSystem>();
        system.TMenu.assign(menu.begin(), menu.end());
        BindPress(*english, system, &LocalizationSystem::SetNewLang, "English");
        BindPress(*russian, system, &LocalizationSystem::SetNewLang, "Russian");
    }
};

}  // namespace gorlanth::testing
