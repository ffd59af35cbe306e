// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "scenes/GameScenes.h"
#include "support/TestFacilities.h"

namespace gorlanth::testing {

/// Device facilities whose answers a test sets.
class FakeDevice : public DeviceIdentity {
  public:
    /// nullopt: the telephony query raises.
    std::optional<std::string> telephony;
    std::optional<std::string> secure = std::string();
    std::optional<std::string> addressLine;

    std::optional<std::string> TelephonyDeviceId() override {
        if (!telephony) throw DeviceIdUnavailable("no permission");
        return telephony;
    }
    std::optional<std::string> SecureId() override { return secure; }
    std::optional<std::string> AddressFileFirstLine() override { return addressLine; }
};

/// The real game scenes on an in-memory profile, a virtual clock at 60 frames a second, and every
/// analytics event, log line and sound remembered.
class GameFixture {
  public:
    LogCapture logCapture;
    MemoryPreferences prefs;
    Analytics analytics;
    RecordingAudio audio;
    FakeDevice device;
    Culture culture = Culture::EnUS();
    std::uint32_t seed = 1;
    std::string systemLanguage = "English";
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 22} +
                                                std::chrono::hours{19} + std::chrono::minutes{30} +
                                                std::chrono::seconds{5};
    /// With `withAds` set before Start, the game runs on a simulated ad network (`ads`).
    bool withAds = false;
    SimulatedAdSettings adSettings;
    std::unique_ptr<SimulatedAdNetwork> ads;
    std::unique_ptr<Engine> engine;
    /// Registers scenes of the test's own beside the game's, before the first one opens.
    std::function<void(Engine&)> moreScenes;

    GameFixture() {
        analytics.KeepInMemory(true);
        audio.Record(true);
    }
    ~GameFixture() { engine.reset(); }

    /// Makes the engine and opens `scene`, as a start of the game does. May be called again (a restart on
    /// the same profile).
    Engine& Start(const std::string& scene = kGameScene) {
        engine.reset();
        EngineFacilities s = InMemoryFacilities(prefs, analytics, audio, device, seed);
        s.systemLanguage = systemLanguage;
        s.culture = culture;
        s.utcNow = [this] { return now; };
        if (withAds) {
            ads = std::make_unique<SimulatedAdNetwork>(adSettings, seed);
            s.ads = ads.get();
        }
        engine = std::make_unique<Engine>(std::move(s));
        audio.Attach(engine.get());
        if (ads) ads->Attach(engine.get());
        RegisterGameScenes(*engine);
        if (moreScenes) moreScenes(*engine);
        engine->LoadScene(scene);
        engine->ApplyPendingLoad();
        return *engine;
    }

    /// Runs `seconds` worth of 1/60 s frames (of game time, unless the game is paused or stopped).
    void Run(double seconds) {
        long long frames = static_cast<long long>(seconds * 60.0 + 0.5);
        for (long long i = 0; i < frames; ++i) engine->Frame(1.0 / 60.0);
    }

    template <class T>
    T& Get() {
        T* c = engine->FindObjectOfType<T>();
        if (!c) throw std::runtime_error("no such component in the scene");
        return *c;
    }

    int CountEvents(const std::string& name) const {
        int n = 0;
        for (const auto& e : analytics.Events())
            if (e.name == name) ++n;
        return n;
    }

    bool Logged(LogLevel level, const std::string& fragment) const {
        for (const auto& l : DebugLog::Get().Lines())
            if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
        return false;
    }
};

}  // namespace gorlanth::testing
