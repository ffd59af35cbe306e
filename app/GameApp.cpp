// SPDX-License-Identifier: MIT
#include "app/GameApp.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "core/StatusLine.h"
#include "localization/ShownText.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsUploader.h"
#include "platform/appstore/AppStore.h"
#include "platform/device/Application.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/device/SystemLanguage.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/headless/ScenarioDriver.h"
#include "platform/headless/ScenarioError.h"
#include "platform/headless/ScenarioScript.h"
#include "platform/headless/StateDump.h"
#include "platform/log/DebugLog.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/online/ServicesControl.h"
#include "platform/settings/Settings.h"
#include "platform/settings/SettingsError.h"
#include "platform/store/Preferences.h"
#include "platform/store/PreferencesError.h"
#include "platform/store/ProfileFolder.h"
#include "platform/store/ProfileLockedError.h"
#include "platform/store/ProfilePriority.h"
#include "platform/util/OptionTable.h"
#include "platform/util/Random.h"
#include "scenes/DecoderScene.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

namespace {

// `volatile sig_atomic_t` is the type a signal handler may portably write. 0 means that no stop
// was asked for.
volatile std::sig_atomic_t gStopSignal = 0;

// Only stores the number, since very little else is allowed inside a handler; the runner's stop
// check does the rest.
extern "C" void OnStopSignal(int signal) {
    gStopSignal = signal;
}

/// While it lives, SIGINT, SIGTERM and SIGHUP (a closed terminal) end the run cleanly, and SIGXFSZ is
/// ignored: a file-size limit is then a write that fails with EFBIG, handled like a full disk, instead of
/// a death without a word. The earlier handlers come back afterwards.
class StopSignals {
  public:
    StopSignals() {
        // Cleared before the handlers go in, so a signal left over from an earlier run in the same
        // process does not stop this one.
        gStopSignal = 0;
        // Value-initialised, so `sa_flags` is 0: without SA_RESTART a blocking system call may
        // return EINTR when a signal arrives.
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kStops.size(); ++i) sigaction(kStops[i], &action, &old_[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &oldFileSize_);
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < kStops.size(); ++i) sigaction(kStops[i], &old_[i], nullptr);
        sigaction(SIGXFSZ, &oldFileSize_, nullptr);
    }
    // A copy would put the earlier handlers back twice, the first time while the run still needs
    // its own.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    static constexpr std::array<int, 3> kStops = {SIGINT, SIGTERM, SIGHUP};
    // Holds the earlier handler of `kStops[i]` at index i, so the sizes of the two arrays must
    // agree.
    std::array<struct sigaction, 3> old_{};
    struct sigaction oldFileSize_ {};
};

/// Tells the store's listener to stop calling before what it calls goes.
class ListenerScope {
  public:
    // The listener keeps a reference to `priority`, so the scope must be declared after it and
    // thereby end before it.
    ListenerScope(Preferences& prefs, ProfilePriority& priority) : prefs_(prefs) {
        prefs_.SetWriteBackListener([&priority](const WriteBackOutcome& o) { priority.OnWriteBack(o); });
    }
    ~ListenerScope() { prefs_.SetWriteBackListener({}); }
    ListenerScope(const ListenerScope&) = delete;
    ListenerScope& operator=(const ListenerScope&) = delete;

  private:
    Preferences& prefs_;
};

/// Puts the process-wide log and culture back as they were when the run ends.
class RunScope {
  public:
    // Takes its copy of the culture at construction, so the scope has to exist before the run sets
    // its own culture.
    RunScope(bool keepLines) : keepLines_(keepLines), culture_(Culture::Current()) {
        if (keepLines_) DebugLog::Get().KeepInMemory(true);
    }
    ~RunScope() {
        DebugLog::Get().CloseFile();
        if (keepLines_) DebugLog::Get().KeepInMemory(false);
        Culture::SetCurrent(culture_);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

  private:
    bool keepLines_;
    Culture culture_;
};

}  // namespace

// The window, online and capture openers stay empty until their setters are called, and each is
// tested before use. An empty one means no window, an offline game or failing screenshots.
GameApp::GameApp(StoreOpener openStore, std::ostream& out, std::ostream& err)
    : openStore_(std::move(openStore)),
      out_(out),
      err_(err),
      registerScenes_(RegisterGameScenes),
      getEnv_([](const char* name) -> const char* { return std::getenv(name); }),
      status_(GameStatusLine) {}

int GameApp::Run(const std::vector<std::string>& args) {
    GameOptions options;
    try {
        options = GameOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        err_ << "gorlanth: " << e.what() << "\nTry 'gorlanth --help'.\n";
        return kUsage;
    }
    return Run(options);
}

int GameApp::Run(const GameOptions& options) {
    if (options.help) {
        out_ << GameOptions::Usage();
        return kOk;
    }
    if (options.version) {
        out_ << VersionLine("gorlanth") << "\n";
        return kOk;
    }
    // A bad scenario is found before the profile is touched.
    std::optional<ScenarioScript> script;
    if (options.script) {
        try {
            script = ScenarioScript::Load(*options.script);
        } catch (const ScenarioError& e) {
            err_ << "gorlanth: " << options.script->string() << ": " << e.what() << "\n";
            return kUsage;
        } catch (const std::runtime_error& e) {
            err_ << "gorlanth: " << e.what() << "\n";
            return kUsage;
        }
    }
    // So is a bad settings file.
    const auto found = options.assets ? options.assets : GameDataFolder();
    if (!found) {
        err_ << "gorlanth: the game's data files were not found (no settings.json in " +
                    (ProgramFolder() / GORLANTH_DATA_FROM_PROGRAM).lexically_normal().string() +
                    "); give their folder with --assets DIR\n";
        return kFailed;
    }
    const std::filesystem::path& assetsDir = *found;
    const std::filesystem::path settingsFile =
        options.settings ? *options.settings : assetsDir / "settings.json";
    Settings settings;
    try {
        settings = Settings::Load(settingsFile);
    } catch (const SettingsError& e) {
        err_ << "gorlanth: " << e.what() << "\n";
        return kUsage;
    }
    StopSignals signals;

    // The window comes before the profile: without a display nothing is touched.
    std::unique_ptr<GameWindow> window;
    if (!options.headless && openWindow_) {
        std::string why;
        window = openWindow_(options.Window(), why);
        if (!window) {
            err_ << "gorlanth: the game window could not be opened: " << why << "\n";
            return kFailed;
        }
    }

    std::filesystem::path folder;
    std::unique_ptr<Preferences> prefs;
    std::vector<std::string> notices;
    try {
        EnvLookup env = [this](const char* name) -> std::optional<std::string> {
            const char* v = getEnv_(name);
            if (!v) return std::nullopt;
            return std::string(v);
        };
        folder = ResolveProfileFolder(options.profile, env);
        prefs = openStore_(folder, notices);
    } catch (const ProfileLockedError& e) {
        err_ << "gorlanth: " << e.what() << "\n";
        return kProfileLocked;
    } catch (const std::exception& e) {
        err_ << "gorlanth: " << e.what() << "\n";
        return kFailed;
    }

    // Events, log lines and sounds are remembered only for a dump, so long runs stay flat in memory.
    const bool wantDump = options.dump || (script && script->HasDump());
    DebugLog& log = DebugLog::Get();
    const std::size_t firstLogLine = log.Lines().size();
    int status = kOk;
    {
        RunScope scope(wantDump);
        const std::filesystem::path logFile = folder / "logs" / "game.log";
        try {
            PrepareProfileSubfolder(logFile.parent_path(), notices);
            if (!log.OpenFile(logFile))
                log.Warning("Debug log file " + logFile.string() +
                            " could not be opened: " + log.FileError());
        } catch (const PreferencesError& e) {
            log.Warning("Debug log file " + logFile.string() + " could not be opened: " + e.what());
        }
        for (const std::string& notice : notices) log.Warning(notice);
        Analytics analytics;
        analytics.KeepInMemory(wantDump);
        const std::filesystem::path analyticsFile = folder / "analytics.jsonl";
        if (!analytics.OpenFile(analyticsFile)) {
            log.Warning("Analytics file " + analyticsFile.string() +
                        " could not be opened: " + analytics.FileError());
        }
        ProfilePriority priority(log, analytics);
        ListenerScope listening(*prefs, priority);
        RecordingAudio audio;
        audio.Record(wantDump);
        LinuxDeviceIdentity device;

        EngineFacilities facilities;
        facilities.prefs = prefs.get();
        facilities.analytics = &analytics;
        // The window plays sound; the recorder still serves dumps of what was played headless.
        facilities.audio = window && window->Audio() ? window->Audio() : &audio;
        facilities.device = &device;
        facilities.assetsDir = assetsDir.string();
        facilities.systemLanguage = options.systemLanguage.value_or(SystemLanguageFromEnvironment(getEnv_));
        facilities.culture = options.culture.value_or(Culture::FromEnvironment(getEnv_));
        facilities.seed = options.seed.value_or(Random::ClockSeed());
        Culture::SetCurrent(facilities.culture);
        // Its own draws, from the run's seed, so adverts never shift the game's random sequence.
        SimulatedAdSettings adSettings;
        adSettings.fillRate = settings.ad_fill_rate;
        adSettings.loadDelayMin = settings.ad_load_delay_min_seconds;
        adSettings.loadDelayMax = settings.ad_load_delay_max_seconds;
        adSettings.videoSeconds = settings.ad_video_seconds;
        adSettings.revenueMin = settings.ad_revenue_min_usd;
        adSettings.revenueMax = settings.ad_revenue_max_usd;
        adSettings.bannerFailureRate = settings.ad_banner_failure_rate;
        adSettings.screenWidth = scenekit::kCanvasWidth;
        adSettings.screenHeight = scenekit::kCanvasHeight;
        adSettings.text = ShownAdvertText;
        adSettings.bannerHeight = scenekit::kCanvasHeight * 0.055f;
        SimulatedAdNetwork ads(adSettings, facilities.seed ^ 0x5EEDAD5u);
        facilities.ads = &ads;

        OpenedSession online;
        // The operator's decoder reads reports pasted into it: it needs none of the game's services.
        const bool decoder = options.scene && *options.scene == kDecoderScene;
        if (openOnline_ && !decoder) {
            try {
                online = openOnline_(settings, settingsFile.string(), folder, analyticsFile);
            } catch (const SettingsError& e) {
                err_ << "gorlanth: " << e.what() << "\n";
                return kUsage;
            } catch (const std::exception& e) {
                err_ << "gorlanth: the online services could not start: " << e.what() << "\n";
                return kFailed;
            }
            facilities.online = &online.session->Online();
            // In a window the social pages open in the player's browser; headless they are only logged.
            if (auto* store = dynamic_cast<LoggingAppStore*>(facilities.online->appStore))
                store->useDesktopOpener = !options.headless;
            if (AnalyticsUploader* uploader = facilities.online->uploader) {
                uploader->SetBeforeRead([&analytics] { analytics.Flush(); });
                // The start scene signs the player in: the events wait for that, so they go owned.
                uploader->AwaitSignIn(!options.scene || *options.scene == kFirstScene);
            }
            if (facilities.online->playerId) analytics.SetPlayer(facilities.online->playerId);
        }

        status = RunGame(options, script ? &*script : nullptr, std::move(facilities), audio, window.get(),
                         firstLogLine, online.session.get(), online.control);
        analytics.SetPlayer(nullptr);  // the session it reads from ends before the file does
        // The engine is gone: what its components wrote on the way out is in the store now.
        prefs->Flush();
        if (auto error = prefs->TakeWriteError()) {
            err_ << "gorlanth: the profile could not be written, the latest changes are lost: " << *error
                 << "\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

int GameApp::RunGame(const GameOptions& options, const ScenarioScript* script, EngineFacilities facilities,
                     RecordingAudio& audio, GameWindow* window, std::size_t firstLogLine,
                     OnlineSession* online, ServicesControl* control) {
    Engine engine(std::move(facilities));
    audio.Attach(&engine);
    if (auto* ads = dynamic_cast<SimulatedAdNetwork*>(engine.Ads())) ads->Attach(&engine);
    RegisterGameClasses();
    std::unique_ptr<ScreenCapture> capture;
    // Drawn on first use only: a headless run without screenshots needs no font.
    auto screenshot = [&](const std::filesystem::path& file, const PointerInput* input) {
        if (!makeCapture_) throw std::runtime_error("this program was built without the drawing back end");
        if (!capture) capture = makeCapture_(engine, options.Window());
        capture->Save(file, input);
    };
    // The dump's text extents are measured with the screenshots' font; a run that cannot draw goes without.
    auto measurer = [&]() -> TextMeasurer* {
        if (!makeCapture_) return nullptr;
        try {
            if (!capture) capture = makeCapture_(engine, options.Window());
        } catch (const std::exception&) {
            return nullptr;
        }
        return capture->Measurer();
    };
    registerScenes_(engine);
    const std::string first = options.scene.value_or(kFirstScene);
    if (!engine.HasScene(first)) {
        err_ << "gorlanth: no scene named \"" << first << "\"\n";
        return kUsage;
    }
    engine.LoadScene(first);
    engine.ApplyPendingLoad();
    if (!engine.LoadFailure().empty()) {
        err_ << "gorlanth: the scene \"" << first << "\" could not be opened: " << engine.LoadFailure()
             << "\n";
        return kFailed;
    }

    // A run without --headless plays in real time: in the window, or reporting on stdout without one.
    HeadlessRunner runner(engine, options.realtime || !options.headless);
    bool windowOpen = true;
    runner.SetStopCheck([&windowOpen] { return gStopSignal != 0 || !windowOpen; });
    if (window) window->Attach(engine);
    const bool virtualClock = !(options.realtime || !options.headless);
    if (online)
        runner.SetBeforeFrame(
            [online, &engine, virtualClock] { online->BeforeFrame(virtualClock, engine.RealTime()); });
    if (!options.headless) {
        // Beside the window, a line a second for whoever started the game from a terminal.
        double nextStatus = 0;
        runner.SetFrameObserver([this, &engine, nextStatus, window, &windowOpen]() mutable {
            if (window) windowOpen = window->PumpEvents();
            if (engine.RealTime() + 1e-9 < nextStatus) return;
            nextStatus += 1;
            if (status_) out_ << status_(engine) << std::endl;
        });
    }

    int status = kOk;
    try {
        if (script) {
            ScenarioDriver driver(engine, runner, firstLogLine);
            driver.SetServicesControl(control);
            driver.SetScreenshot(screenshot);
            driver.SetTextMeasurer(measurer);
            // A scenario cut short by a signal ends cleanly but says so in its status.
            if (!driver.Run(*script) && gStopSignal != 0) status = 128 + gStopSignal;
        } else {
            runner.RunUntilStopped();
        }
    } catch (const ScenarioError& e) {
        err_ << "gorlanth: " << options.script->string() << ": " << e.what() << "\n";
        return kUsage;
    } catch (const std::exception& e) {
        err_ << "gorlanth: " << e.what() << "\n";
        return kFailed;
    }
    // A scene the game asked for could not be assembled: the engine stopped the run.
    if (!engine.LoadFailure().empty()) {
        err_ << "gorlanth: " << engine.LoadFailure() << "\n";
        status = kFailed;
    }

    if (options.screenshot) {
        try {
            screenshot(*options.screenshot, nullptr);
        } catch (const std::exception& e) {
            err_ << "gorlanth: " << e.what() << "\n";
            return kFailed;
        }
    }
    if (options.dump) {
        try {
            StateDump dump(engine, firstLogLine, control);
            dump.SetTextMeasurer(measurer());
            dump.Write(*options.dump);
        } catch (const std::exception& e) {
            err_ << "gorlanth: " << e.what() << "\n";
            return kFailed;
        }
    }
    return status;
}

}  // namespace gorlanth
