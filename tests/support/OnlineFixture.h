#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/appstore/AppStore.h"
#include "platform/cloud/FakeCloud.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineServices.h"
#include "platform/remoteconfig/FakeServicesPlatform.h"
#include "platform/settings/Settings.h"
#include "support/TestServices.h"

namespace gorlanth::testing {

/// An engine with online facilities that the test answers: web requests on a fake transport, a fake
/// services platform and a fake cloud. Frames run as the app runs them: the online poll, then the frame.
class OnlineFixture {
  public:
    static constexpr int kFps = 60;
    static constexpr double kFrame = 1.0 / kFps;

    OnlineFixture() : web(MakeWeb(fake)), engine(Services()) { audio.Attach(&engine); }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            online.Poll(engine.RealTime());
            engine.Frame(kFrame);
        }
    }
    void RunSeconds(double seconds) { RunFrames(static_cast<int>(std::lround(seconds * kFps))); }
    void LoadScene(Engine::SceneBuilder build, const std::string& name = "Test") {
        engine.RegisterScene(name, std::move(build));
        engine.LoadScene(name);
        engine.ApplyPendingLoad();
    }
    /// Texts of the log lines so far, of every level.
    static std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& line : DebugLog::Get().Lines()) out.push_back(line.text);
        return out;
    }
    static std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& line : DebugLog::Get().Lines())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }
    static bool Logged(const std::string& text) {
        for (const auto& line : DebugLog::Get().Lines())
            if (line.text == text) return true;
        return false;
    }
    static int Count(const std::string& text) {
        int n = 0;
        for (const auto& line : DebugLog::Get().Lines()) n += line.text == text;
        return n;
    }
    /// Addresses of the open web requests, oldest first.
    std::vector<std::string> OpenUrls() const {
        std::vector<std::string> out;
        for (const auto* s : fake->Open()) out.push_back(s->info.url);
        return out;
    }

  private:
    LogCapture logCapture_;
    static std::unique_ptr<WebClient> MakeWeb(FakeTransport*& fake) {
        auto t = std::make_unique<FakeTransport>();
        fake = t.get();
        return std::make_unique<WebClient>(std::move(t));
    }
    EngineServices Services() {
        settings.geo1_host = "geo1";
        settings.geo2_host = "geo2";
        settings.geo3_host = "geo3";
        settings.time_service = "http://time/time";
        online.web = web.get();
        online.settings = &settings;
        online.services = &services;
        online.cloud = &cloud;
        online.appStore = &store;
        EngineServices s = InMemoryServices(prefs, analytics, audio, device);
        s.online = &online;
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
    FakeTransport* fake = nullptr;
    std::unique_ptr<WebClient> web;
    Settings settings;
    FakeServicesPlatform services;
    FakeCloud cloud;
    LoggingAppStore store;
    OnlineServices online;
    /// Declared last: it goes first, while the facilities it uses still stand.
    Engine engine;
};

}  // namespace gorlanth::testing
