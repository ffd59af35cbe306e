// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "headless/GadgetScene.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/headless/ScenarioDriver.h"
#include "platform/headless/ScenarioScript.h"
#include "platform/log/DebugLog.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "support/GameFixture.h"

namespace gorlanth::testing {

/// The gadget scenes on in-memory facilities, with a runner on the virtual clock and a scenario driver;
/// events, log lines (off stderr) and sounds are remembered.
class HeadlessWorld {
  public:
    // The facilities are given the addresses of this object's own members, so those must outlive
    // the engine. The runner and driver are built last because they take a reference to it.
    explicit HeadlessWorld(const std::string& scene = "Gadgets") {
        // The log is shared by the whole process; lines left by an earlier world could otherwise
        // satisfy Logged.
        DebugLog::Get().Reset();
        DebugLog::Get().SetStderr(false);
        DebugLog::Get().KeepInMemory(true);
        analytics.KeepInMemory(true);
        audio.Record(true);
        EngineFacilities s;
        s.prefs = &prefs;
        s.analytics = &analytics;
        s.audio = &audio;
        s.device = &device;
        // A fixed seed makes the random draws repeat from run to run.
        s.seed = 1;
        engine = std::make_unique<Engine>(std::move(s));
        audio.Attach(engine.get());
        RegisterGadgetScenes(*engine);
        engine->LoadScene(scene);
        // LoadScene only asks for the scene. Applying it here means the objects stand before the
        // first frame.
        engine->ApplyPendingLoad();
        runner = std::make_unique<HeadlessRunner>(*engine);
        driver = std::make_unique<ScenarioDriver>(*engine, *runner);
    }
    // Takes things down in reverse: the driver and runner use the engine, and the engine uses the
    // facilities, which are destroyed after this body.
    ~HeadlessWorld() {
        driver.reset();
        runner.reset();
        engine.reset();
        DebugLog::Get().Reset();
    }

    /// Parses and plays `script`; ScenarioError passes through.
    bool Play(const std::string& script) { return driver->Run(ScenarioScript::Parse(script)); }

    // Needs a live Gadget, so it is not for the "Empty" scene.
    Gadget& TheGadget() { return *engine->FindObjectOfType<Gadget>(); }

    bool Logged(LogLevel level, const std::string& fragment) const {
        for (const auto& l : DebugLog::Get().Lines())
            if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
        return false;
    }

    MemoryPreferences prefs;
    Analytics analytics;
    RecordingAudio audio;
    FakeDevice device;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessRunner> runner;
    std::unique_ptr<ScenarioDriver> driver;
};

}  // namespace gorlanth::testing
