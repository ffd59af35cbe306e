// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/online/OnlineFacilities.h"
#include "support/TestFacilities.h"

namespace gorlanth::testing {

/// An engine on in-memory facilities, driven at 60 frames a second by the test; the debug log is kept in
/// memory (and kept off stderr). Use it as a base beside ::testing::Test, or as a member.
class EngineFixture {
  public:
    static constexpr int kFps = 60;
    static constexpr double kFrame = 1.0 / kFps;

    EngineFixture() : EngineFixture(nullptr) {}
    /// With the online facilities a test answers (see OnlineFixture).
    explicit EngineFixture(OnlineFacilities* online) : engine(Facilities(online)) {
        audio.Attach(&engine);
        audio.Record(true);
    }

    /// Runs `count` frames of 1/60 s of real time; with online facilities each frame first polls them, as
    /// the app does.
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            if (OnlineFacilities* online = engine.Online()) online->Poll(engine.RealTime());
            engine.Frame(kFrame);
        }
    }
    /// Runs `seconds` of real time as 1/60 s frames (game time follows the time scale).
    void RunSeconds(double seconds) { RunFrames(static_cast<int>(std::lround(seconds * kFps))); }

    /// Registers `build` as scene `name` and loads it now, as between frames: its components are created
    /// when this returns, and the first frame is still to come.
    void LoadScene(Engine::SceneBuilder build, const std::string& name = "Test") {
        engine.RegisterScene(name, std::move(build));
        engine.LoadScene(name);
        engine.ApplyPendingLoad();
    }

    /// Texts of the error lines written to the debug log so far.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& line : DebugLog::Get().Lines())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }

  private:
    // Built before the members below, so the log is ready for anything they write.
    LogCapture logCapture_;

    EngineFacilities Facilities(OnlineFacilities* online) {
        EngineFacilities s = InMemoryFacilities(prefs, analytics, audio, device);
        s.online = online;
        return s;
    }

    static std::filesystem::path DeviceFile(const char* name) {
        return std::filesystem::path(__FILE__).parent_path() / "device" / name;
    }

  public:
    MemoryPreferences prefs;
    Analytics analytics;
    RecordingAudio audio;
    LinuxDeviceIdentity device{DeviceFile("machine-id"), DeviceFile("address")};
    /// Declared last: it goes first, while the facilities it uses still stand.
    Engine engine;
};

}  // namespace gorlanth::testing
