// SPDX-License-Identifier: MIT
// From the first answered connectivity probe to the first frame of the game scene, on the real start
// scene and the services server inside the process, on the virtual clock at 60 frames a second.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/analytics/Analytics.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/log/DebugLog.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/online/embedded/EmbeddedSession.h"
#include "platform/settings/Settings.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "scenes/GameScenes.h"
#include "services/InternetAccess.h"

using namespace gorlanth;

// Plays the start five times, each with its own profile, session and engine, and counts frames
// between two events: the gate reporting its answer and the scene "Main" being current. The 120
// frames that the wait and half the fade take by design are subtracted, and the worst run decides
// the result. The exit code is 0 when that run is at most 2 frames over, and 1 otherwise or when
// Main never appears.
int main() {
    DebugLog::Get().SetStderr(false);
    char pattern[] = "/tmp/gorlanth-startup-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    constexpr int kFps = 60;
    // The gate waits 1.5 s after the answer, then the fade covers the screen in half its 1 s.
    constexpr int kDelayFrames = static_cast<int>((1.5 + 0.5) * kFps);
    int worst = -1;
    for (int run = 0; run < 5; ++run) {
        Settings settings = Settings::Load(std::filesystem::path(GORLANTH_ASSETS_DIR) / "settings.json");
        // A separate directory for each run keeps anything saved in one profile from changing the
        // next start.
        const auto profile = dir / ("p" + std::to_string(run));
        std::filesystem::create_directories(profile);
        auto session =
            OpenEmbeddedSession(settings, "settings.json", profile, profile / "analytics.jsonl").session;
        MemoryPreferences prefs;
        Analytics analytics;
        RecordingAudio audio;
        LinuxDeviceIdentity device{"/nonexistent/machine-id", "/nonexistent/address"};
        EngineFacilities s;
        s.prefs = &prefs;
        s.analytics = &analytics;
        s.audio = &audio;
        s.device = &device;
        s.assetsDir = GORLANTH_ASSETS_DIR;
        s.online = &session->Online();
        s.seed = 1;
        // The engine holds pointers to the objects above. Being declared after them, it is
        // destroyed first.
        Engine engine(std::move(s));
        audio.Attach(&engine);
        RegisterGameScenes(engine);
        engine.LoadScene(kFirstScene);
        engine.ApplyPendingLoad();
        long long answered = -1, mainFrame = -1;
        // Gives up after 1200 frames, 20 s on the virtual clock.
        for (int frame = 0; frame < 20 * kFps && mainFrame < 0; ++frame) {
            // The session gets its turn before each frame and is given the engine's own time, so
            // both follow the same virtual clock.
            session->BeforeFrame(true, engine.RealTime());
            engine.Frame(1.0 / kFps);
            InternetAccess* gate = InternetAccess::Instance;
            if (answered < 0 && gate && gate->Init) answered = engine.FrameCount() - 1;
            if (answered >= 0 && engine.SceneName() == "Main") mainFrame = engine.FrameCount();
        }
        if (answered < 0 || mainFrame < 0) {
            std::printf("startup: the game scene never came (answered %lld)\n", answered);
            return 1;
        }
        // If the answer is noted at frame 30 and Main at frame 151, 121 frames have passed and 1
        // of them is extra.
        const int extra = static_cast<int>(mainFrame - answered) - kDelayFrames;
        worst = std::max(worst, extra);
    }
    std::filesystem::remove_all(dir);
    std::printf("%-52s %10s %14s\n", "figure", "frames", "target");
    std::printf("%-52s %3d + %-4d %14s\n", "first answered probe to the first frame of Main", kDelayFrames,
                worst, worst <= 2 ? "<= 2 more: met" : "<= 2 more: MISSED");
    return worst <= 2 ? 0 : 1;
}
