// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/analytics/Analytics.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "scenes/GameScenes.h"

namespace gorlanth::bench {

/// The Main scene on a given store, with nothing remembered in memory (as a long headless run).
class BenchWorld {
  public:
    explicit BenchWorld(Preferences& prefs) {
        DebugLog::Get().SetStderr(false);
        EngineFacilities s;
        s.prefs = &prefs;
        s.analytics = &analytics_;
        s.audio = &audio_;
        s.device = &device_;
        s.assetsDir = GORLANTH_ASSETS_DIR;
        s.seed = 7;
        engine_ = std::make_unique<Engine>(std::move(s));
        // The engine was built with a pointer to the audio; the link back can only be made now.
        audio_.Attach(engine_.get());
        RegisterGameScenes(*engine_);
        engine_->LoadScene(kGameScene);
        engine_->ApplyPendingLoad();
    }
    ~BenchWorld() {
        // Destroyed before stderr comes back on, so its shutdown stays quiet too.
        engine_.reset();
        DebugLog::Get().SetStderr(true);
    }

    Engine& GetEngine() { return *engine_; }

    /// Runs frames of 1/60 s until `seconds` of game time have passed.
    void Run(double seconds) {
        // The 1e-9 absorbs rounding: sixty steps of 1/60 may sum to just under 1, which would cost
        // an extra frame.
        double end = engine_->GameTime() + seconds;
        while (engine_->GameTime() + 1e-9 < end) engine_->Frame(1.0 / 60.0);
    }

  private:
    Analytics analytics_;
    RecordingAudio audio_;
    LinuxDeviceIdentity device_{"/nonexistent/machine-id", "/nonexistent/address"};
    std::unique_ptr<Engine> engine_;
};

/// A fresh temporary folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gorlanth-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = tmpl;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace gorlanth::bench
