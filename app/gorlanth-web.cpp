// SPDX-License-Identifier: MIT
// The game in a browser: the same engine, scenes and views as the window, on the browser's back ends
// (platform/web/): animation frames, fetch, the profile in the browser's storage, SDL's canvas.

#include <cstdio>
#include <memory>
#include <string>

#include "content/Pictures.h"
#include "content/Sounds.h"
#include "localization/ShownText.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsUploader.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/device/SystemLanguage.h"
#include "platform/engine/Engine.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/headless/StateDump.h"
#include "platform/log/DebugLog.h"
#include "platform/net/WebClient.h"
#include "platform/online/KeptAccounts.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/settings/Settings.h"
#include "platform/settings/SettingsError.h"
#include "platform/store/ProfilePriority.h"
#include "platform/store/json/JsonFilePreferences.h"
#include "platform/util/Random.h"
#include "platform/util/ReplaceAll.h"
#include "platform/util/SmallFile.h"
#include "platform/web/FetchTransport.h"
#include "platform/web/WebPage.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

namespace {

constexpr const char* kSettingsFile = GORLANTH_ASSETS_DIR "/settings.json";
constexpr const char* kFontFile = GORLANTH_ASSETS_DIR "/fonts/DejaVuSans.ttf";

/// The browser's settings: every service on the page's own origin. The geolocation stand-ins sit under
/// /geo/N there, which a host setting cannot say, so their paths are added here.
Settings LoadWebSettings() {
    std::string text = ReadSmallFile(kSettingsFile, 1 << 16);
    const std::string origin = web::PageOrigin();
    const std::string host = web::PageHost();
    // "http://{services}" is the page's origin, whichever its scheme; the rest of {services} its host.
    text = ReplaceAll(text, "http://{services}", origin);
    Settings s = Settings::Parse(text, kSettingsFile);
    s.ResolvePlaceholders({{"{services}", host}}, kSettingsFile);
    return s;
}

/// Everything one page's game holds; made once and kept until the page goes.
struct WebGame {
    Settings settings;
    std::unique_ptr<JsonFilePreferences> prefs;
    Analytics analytics;
    std::unique_ptr<ProfilePriority> priority;
    RecordingAudio silent;
    LinuxDeviceIdentity device;
    std::unique_ptr<SimulatedAdNetwork> ads;
    std::unique_ptr<GameWindow> window;
    std::unique_ptr<WebClient> web;
    std::unique_ptr<HttpOnlineFacilities> online;
    std::unique_ptr<Engine> engine;
    double now = 0;
    bool firstFrame = true;
    /// The tab came back: the next frame still runs paused and carries the time away, as frames of a
    /// minimised window do, then the game goes on.
    bool resume = false;
    bool hidden = false;

    void Frame(double dt) {
        if (hidden) return;
        if (window && !window->PumpEvents()) return;
        web::FollowTextInput();
        now += dt;
        online->Get().Poll(now);
        engine->Frame(dt);
        if (resume) {
            resume = false;
            engine->SetPaused(false);
        }
        if (firstFrame) {
            firstFrame = false;
            web::MarkFirstFrame();
        }
    }

    void Visibility(bool nowHidden) {
        if (nowHidden) {
            hidden = true;
            engine->SetPaused(true);
            // The page may be gone before the next frame: the profile goes to storage now.
            prefs->Flush();
            analytics.Flush();
            web::StoreProfile();
        } else if (hidden) {
            hidden = false;
            resume = true;
        }
    }
};

int Start() {
    static WebGame game;
    DebugLog& log = DebugLog::Get();
    try {
        game.settings = LoadWebSettings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gorlanth: %s\n", e.what());
        return 2;
    }
    sdl::ArtSource art;
    art.pictures = MakePicture;
    art.sounds = MakeSound;
    // No threads in the page: the music is made when it first plays, after the first frame is shown.
    art.preparedSounds = {"kill", "coin"};
    art.helperThreads = false;
    WindowOptions windowOptions;
    windowOptions.font = kFontFile;
    std::string why;
    web::BeforeCanvas();
    game.window = sdl::MakeWindowOpener(art)(windowOptions, why);
    web::AfterCanvas();
    if (!game.window) {
        std::fprintf(stderr, "gorlanth: the canvas could not be opened: %s\n", why.c_str());
        return 1;
    }

    const std::filesystem::path folder = web::ProfileFolder();
    std::vector<std::string> notices;
    try {
        game.prefs = std::make_unique<JsonFilePreferences>(folder, JsonFilePreferences::Clock{},
                                                           [] { web::StoreProfile(); });
        if (game.prefs->Report().recovered) notices.push_back(game.prefs->Report().message);
        // The browser's folder is the page's alone: no other user or link can be in it.
        std::filesystem::create_directories(folder / "logs");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gorlanth: %s\n", e.what());
        return 1;
    }
    const std::filesystem::path logFile = folder / "logs" / "game.log";
    if (!log.OpenFile(logFile)) log.Warning("Debug log file " + logFile.string() + " could not be opened");
    for (const std::string& n : notices) log.Warning(n);
    const std::filesystem::path analyticsFile = folder / "analytics.jsonl";
    if (!game.analytics.OpenFile(analyticsFile))
        log.Warning("Analytics file " + analyticsFile.string() +
                    " could not be opened: " + game.analytics.FileError());
    game.priority = std::make_unique<ProfilePriority>(log, game.analytics);
    game.prefs->SetWriteBackListener([&](const WriteBackOutcome& o) { game.priority->OnWriteBack(o); });

    EngineFacilities facilities;
    facilities.prefs = game.prefs.get();
    facilities.analytics = &game.analytics;
    facilities.audio = game.window->Audio() ? game.window->Audio() : &game.silent;
    facilities.device = &game.device;
    facilities.assetsDir = GORLANTH_ASSETS_DIR;
    const std::string locale = web::BrowserLocale();
    facilities.systemLanguage = SystemLanguageFromLocale(locale);
    facilities.culture = Culture::FromEnvironment([&locale](const char* name) -> const char* {
        return std::string_view(name) == "LANG" && !locale.empty() ? locale.c_str() : nullptr;
    });
    facilities.seed = Random::ClockSeed();
    Culture::SetCurrent(facilities.culture);

    SimulatedAdSettings adSettings;
    adSettings.fillRate = game.settings.ad_fill_rate;
    adSettings.loadDelayMin = game.settings.ad_load_delay_min_seconds;
    adSettings.loadDelayMax = game.settings.ad_load_delay_max_seconds;
    adSettings.videoSeconds = game.settings.ad_video_seconds;
    adSettings.revenueMin = game.settings.ad_revenue_min_usd;
    adSettings.revenueMax = game.settings.ad_revenue_max_usd;
    adSettings.bannerFailureRate = game.settings.ad_banner_failure_rate;
    adSettings.screenWidth = scenekit::kCanvasWidth;
    adSettings.screenHeight = scenekit::kCanvasHeight;
    adSettings.text = ShownAdvertText;
    adSettings.bannerHeight = scenekit::kCanvasHeight * 0.055f;
    game.ads = std::make_unique<SimulatedAdNetwork>(adSettings, facilities.seed ^ 0x5EEDAD5u);
    facilities.ads = game.ads.get();

    game.web = std::make_unique<WebClient>(std::make_unique<web::FetchTransport>(), game.settings.Limits());
    game.web->SetTimeSource([] { return game.now; });
    game.online = std::make_unique<HttpOnlineFacilities>(*game.web, game.settings, analyticsFile,
                                                         folder / KeptAccounts::kFileName);
    facilities.online = &game.online->Get();
    if (AnalyticsUploader* uploader = facilities.online->uploader)
        uploader->SetBeforeRead([] { game.analytics.Flush(); });

    game.engine = std::make_unique<Engine>(std::move(facilities));
    Engine& engine = *game.engine;
    game.silent.Attach(&engine);
    game.ads->Attach(&engine);
    RegisterGameClasses();
    RegisterGameScenes(engine);
    engine.LoadScene(kFirstScene);
    engine.ApplyPendingLoad();
    if (!engine.LoadFailure().empty()) {
        std::fprintf(stderr, "gorlanth: the first scene could not be opened: %s\n",
                     engine.LoadFailure().c_str());
        return 1;
    }
    game.window->Attach(engine);

    web::PageEvents events;
    events.visibility = [](bool hidden) { game.Visibility(hidden); };
    events.dump = [] {
        return StateDump(*game.engine)
            .Collect()
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    web::SetPageEvents(std::move(events));
    web::RunOnAnimationFrames([](double dt) { game.Frame(dt); });
    return 0;
}

}  // namespace

}  // namespace gorlanth

int main() {
    return gorlanth::Start();
}
