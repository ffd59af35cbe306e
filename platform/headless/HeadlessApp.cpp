/*
 * Takes the game from command line to exit status. One Run overload parses the arguments; the
 * other loads the scenario, opens the window and the profile, and gathers the engine's services.
 * RunGame then builds the engine, loads the first scene and plays it through a runner, driven by
 * the scenario or until stopped. A stop signal travels through one global flag that the runner's
 * stop check reads. Services are lent to the engine by pointer, so their owners stay in Run and
 * the engine ends with RunGame, before the profile is flushed.
 */
#include "platform/headless/HeadlessApp.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "platform/analytics/Analytics.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/device/SystemLanguage.h"
#include "platform/engine/ClassInfo.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/headless/ScenarioDriver.h"
#include "platform/headless/ScenarioError.h"
#include "platform/headless/ScenarioScript.h"
#include "platform/headless/StateDump.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "platform/store/PreferencesError.h"
#include "platform/store/ProfileFolder.h"
#include "platform/store/ProfileLockedError.h"
#include "platform/util/Random.h"
#include "scenes/GameScenes.h"

namespace gorlanth {

namespace {

/// The health the monster on screen shows ("120/150"), read by the game's own names; the stored health
/// when the scene has no monster.
std::string MonsterHealth(const Engine& engine) {
    for (Component* c : engine.AllComponents()) {
        if (c->ClassName() != "Enemy") continue;
        if (const FieldInfo* f = c->Class().FindField("CurrentHealth")) {
            // The value is read through the field's dump: only an object with a string `text`
            // counts, otherwise the search goes on with the next component.
            nlohmann::json label = f->dump(*c);
            if (label.is_object() && label.contains("text") && label["text"].is_string())
                return label["text"].get<std::string>();
        }
    }
    return std::to_string(engine.Prefs().GetInt("CurrentEnemyHealth"));
}

// 0 while no stop was asked for, otherwise the signal's number, which also goes into the exit
// status. This type is one a signal handler may write.
volatile std::sig_atomic_t gStopSignal = 0;

// Does nothing but store the number, because very little is allowed inside a signal handler; the
// work of stopping happens between frames.
extern "C" void OnStopSignal(int signal) {
    gStopSignal = signal;
}

/// SIGINT and SIGTERM end the run cleanly while it lives; the earlier handlers come back afterwards.
class StopSignals {
  public:
    StopSignals() {
        // Cleared before the handlers go in: a signal left over from an earlier run in the same
        // process would stop this one before its first frame.
        gStopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // A copy would put the earlier handlers back a second time, possibly over handlers installed
    // since.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

/// Puts the process-wide log and culture back as they were when the run ends.
class RunScope {
  public:
    // Must be built before the run sets its own culture, since the one current here is what the
    // destructor restores.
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
    // Remembered so that the destructor turns line keeping off only when this scope turned it on.
    bool keepLines_;
    Culture culture_;
};

}  // namespace

// The window opener and the capture maker are not set here. Run and RunGame test them before use:
// without an opener the game plays with no window, without a capture maker a screenshot fails with
// an error.
HeadlessApp::HeadlessApp(StoreOpener openStore, std::ostream& out, std::ostream& err)
    : openStore_(std::move(openStore)),
      out_(out),
      err_(err),
      registerScenes_(RegisterGameScenes),
      getEnv_([](const char* name) -> const char* { return std::getenv(name); }) {}

int HeadlessApp::Run(const std::vector<std::string>& args) {
    HeadlessOptions options;
    try {
        options = HeadlessOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        err_ << "gorlanth: " << e.what() << "\nTry 'gorlanth --help'.\n";
        return kUsage;
    }
    return Run(options);
}

int HeadlessApp::Run(const HeadlessOptions& options) {
    if (options.help) {
        out_ << HeadlessOptions::Usage();
        return kOk;
    }
    // A bad scenario is found before the profile is touched.
    std::optional<ScenarioScript> script;
    // A ScenarioError is reported with the script's path in front, a runtime_error by its own
    // message alone; both end as usage errors.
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
    // From here to the return a signal only sets the flag, so one that arrives during setup is not
    // lost: the runner sees it at its first stop check.
    StopSignals signals;

    // The window comes before the profile: without a display nothing is touched.
    std::unique_ptr<GameWindow> window;
    if (!options.headless && openWindow_) {
        std::string why;
        window = openWindow_(options, why);
        if (!window) {
            err_ << "gorlanth: the game window could not be opened: " << why
                 << "\nRun with --headless to play without a window.\n";
            return kFailed;
        }
    }

    std::filesystem::path folder;
    std::unique_ptr<Preferences> prefs;
    std::string notice;
    try {
        // An unset variable becomes nullopt, which keeps it distinct from one that is set but
        // empty.
        EnvLookup env = [this](const char* name) -> std::optional<std::string> {
            const char* v = getEnv_(name);
            if (!v) return std::nullopt;
            return std::string(v);
        };
        folder = ResolveProfileFolder(options.profile, env);
        prefs = openStore_(folder, notice);
    } catch (const ProfileLockedError& e) {
        // Caught ahead of the general handler so that a locked profile keeps an exit status of its
        // own.
        err_ << "gorlanth: " << e.what() << "\n";
        return kProfileLocked;
    } catch (const std::exception& e) {
        err_ << "gorlanth: " << e.what() << "\n";
        return kFailed;
    }

    // Events, log lines and sounds are remembered only for a dump, so long runs stay flat in memory.
    const bool wantDump = options.dump || (script && script->HasDump());
    DebugLog& log = DebugLog::Get();
    // The log is shared by the whole process and may already hold lines. If it holds 12, this
    // run's lines begin at index 12, and dumps start there.
    const std::size_t firstLogLine = log.Lines().size();
    int status = kOk;
    {
        // Declared first in this block, so it is destroyed last: the log file stays open during
        // the game, the flush and the destruction of the locals below.
        RunScope scope(wantDump);
        const std::filesystem::path logFile = folder / "logs" / "game.log";
        if (!log.OpenFile(logFile))
            log.Warning("Debug log file " + logFile.string() + " could not be opened");
        if (!notice.empty()) log.Warning(notice);
        Analytics analytics;
        analytics.KeepInMemory(wantDump);
        const std::filesystem::path analyticsFile = folder / "analytics.jsonl";
        if (!analytics.OpenFile(analyticsFile))
            log.Warning("Analytics file " + analyticsFile.string() + " could not be opened");
        RecordingAudio audio;
        audio.Record(wantDump);
        LinuxDeviceIdentity device;

        EngineServices services;
        // These are plain pointers to objects owned by this function; they stay valid because
        // RunGame destroys its engine before it returns.
        services.prefs = prefs.get();
        services.analytics = &analytics;
        // The window plays sound; the recorder still serves dumps of what was played headless.
        services.audio = window && window->Audio() ? window->Audio() : &audio;
        services.device = &device;
        services.assetsDir = options.assets ? options.assets->string() : std::string(GORLANTH_ASSETS_DIR);
        services.systemLanguage = options.systemLanguage.value_or(SystemLanguageFromEnvironment(getEnv_));
        services.culture = options.culture.value_or(Culture::FromEnvironment(getEnv_));
        services.seed = options.seed.value_or(Random::ClockSeed());
        Culture::SetCurrent(services.culture);

        status = RunGame(options, script ? &*script : nullptr, std::move(services), audio, window.get(),
                         firstLogLine);
        // The engine is gone: what its components wrote on the way out is in the store now.
        prefs->Flush();
        // Asked only after the flush, so that errors from the last writes count too. A status that
        // already reports something is kept: 0 becomes 1, while 143 stays 143.
        if (auto error = prefs->TakeWriteError()) {
            err_ << "gorlanth: the profile could not be written, the latest changes are lost: " << *error
                 << "\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

int HeadlessApp::RunGame(const HeadlessOptions& options, const ScenarioScript* script,
                         EngineServices services, RecordingAudio& audio, GameWindow* window,
                         std::size_t firstLogLine) {
    Engine engine(std::move(services));
    audio.Attach(&engine);
    // Declared after the engine, so it is destroyed before the engine it was made from.
    std::unique_ptr<ScreenCapture> capture;
    // Drawn on first use only: a headless run without screenshots needs no font.
    auto screenshot = [&](const std::filesystem::path& file) {
        if (!makeCapture_) throw std::runtime_error("this program was built without the drawing back end");
        // Kept after the first call, so a scenario's screenshots and the final one share the same
        // capture.
        if (!capture) capture = makeCapture_(engine, options);
        capture->Save(file);
    };
    registerScenes_(engine);
    const std::string first = options.scene.value_or(kFirstScene);
    if (!engine.HasScene(first)) {
        err_ << "gorlanth: no scene named \"" << first << "\"\n";
        return kUsage;
    }
    try {
        // The load is applied here instead of being left to a frame, so a failure is reported with
        // the scene's name.
        engine.LoadScene(first);
        engine.ApplyPendingLoad();
    } catch (const std::exception& e) {
        err_ << "gorlanth: the scene \"" << first << "\" could not be opened: " << e.what() << "\n";
        return kFailed;
    }

    // A run without --headless plays in real time: in the window, or reporting on stdout without one.
    HeadlessRunner runner(engine, options.realtime || !options.headless);
    // The frame observer writes it and the stop check reads it, both by reference; without a
    // window it stays true.
    bool windowOpen = true;
    runner.SetStopCheck([&windowOpen] { return gStopSignal != 0 || !windowOpen; });
    if (window) window->Attach(engine);
    if (!options.headless) {
        // Beside the window, a line a second for whoever started the game from a terminal.
        double nextStatus = 0;
        // `nextStatus` is captured by value and advances inside the closure, which is why the
        // lambda is mutable.
        runner.SetFrameObserver([this, &engine, nextStatus, window, &windowOpen]() mutable {
            // Pumped on every frame, ahead of the early return below, so that closing the window
            // is noticed between status lines.
            if (window) windowOpen = window->PumpEvents();
            if (engine.RealTime() + 1e-9 < nextStatus) return;
            // Adding 1 to the mark rather than to the clock keeps the lines on whole seconds.
            // After a long frame the missed ones follow, one per frame.
            nextStatus += 1;
            const Preferences& p = engine.Prefs();
            out_ << "Stars: " << FormatN0(p.GetInt("DataUser_CurrencyStar"))
                 << "  Health: " << MonsterHealth(engine) << std::endl;
        });
    }

    // Changes only when a signal cuts a scenario short: SIGINT, number 2, gives 130. A run without
    // a scenario stopped by the same signal still returns kOk.
    int status = kOk;
    try {
        if (script) {
            ScenarioDriver driver(engine, runner, firstLogLine);
            driver.SetScreenshot(screenshot);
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

    // Reached after a stop by signal as well, but not after an error above. A failed screenshot
    // returns before the dump is written.
    if (options.screenshot) {
        try {
            screenshot(*options.screenshot);
        } catch (const std::exception& e) {
            err_ << "gorlanth: " << e.what() << "\n";
            return kFailed;
        }
    }
    if (options.dump) {
        try {
            StateDump(engine, firstLogLine).Write(*options.dump);
        } catch (const std::exception& e) {
            err_ << "gorlanth: " << e.what() << "\n";
            return kFailed;
        }
    }
    return status;
}

}  // namespace gorlanth
