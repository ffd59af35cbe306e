// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "platform/online/OnlineSession.h"
#include "platform/window/GameWindow.h"

namespace gorlanth {

class Engine;
class Preferences;
class RecordingAudio;
class ScenarioScript;
class ServicesControl;
struct EngineFacilities;

/// The game's start-up: options, the profile, the platform facilities, the online session, the window or
/// none, the first scene, then a scenario or a run until interrupted, and the exit status. main() only
/// hands it the command line, the store and the back ends.
class GameApp {
  public:
    /// Exit statuses.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    /// A bad option or scenario line.
    static constexpr int kUsage = 2;
    /// Another process has the profile.
    static constexpr int kProfileLocked = 3;

    /// Opens the profile in `folder` (made when missing). Throws ProfileLockedError when another process
    /// holds it, PreferencesError when it cannot be opened. `notices` receives lines for the debug log
    /// (a damaged profile moved aside, a folder narrowed).
    using StoreOpener = std::function<std::unique_ptr<Preferences>(const std::filesystem::path& folder,
                                                                   std::vector<std::string>& notices)>;
    /// Looks up an environment variable, same contract as std::getenv.
    using GetEnv = std::function<const char*(const char*)>;
    /// The status line of a run with a window, from the engine as it is now.
    using StatusProvider = std::function<std::string(const Engine&)>;

    /// `out` gets the help text and the status lines, `err` the messages; both outlive the app.
    GameApp(StoreOpener openStore, std::ostream& out, std::ostream& err);

    /// Replaces the scenes the engine knows (default: the game's).
    void SetScenes(std::function<void(Engine&)> registerScenes) {
        registerScenes_ = std::move(registerScenes);
    }
    /// Gives the game its online facilities once the settings are read (default: none, the game runs
    /// offline; the player's app hands in the embedded services).
    void SetOnlineOpener(OnlineOpener openOnline) { openOnline_ = std::move(openOnline); }
    /// Replaces the environment the defaults are read from (default: the process's).
    void SetEnvironment(GetEnv getEnv) { getEnv_ = std::move(getEnv); }
    /// How a run without --headless opens its window. Without one, such a run plays in real time and
    /// prints the status line once a second all the same.
    void SetWindowOpener(WindowOpener open) { openWindow_ = std::move(open); }
    /// The line a run without --headless prints once a second (default: the game's, with the Stars
    /// balance and the monster's health).
    void SetStatusProvider(StatusProvider status) { status_ = std::move(status); }
    /// How screenshots are drawn (--screenshot, the scenario's `screenshot`). Without one they fail.
    void SetCaptureMaker(CaptureMaker make) { makeCapture_ = std::move(make); }

    /// Parses the arguments after the program name and runs; returns the exit status.
    int Run(const std::vector<std::string>& args);
    int Run(const GameOptions& options);

  private:
    int RunGame(const GameOptions& options, const ScenarioScript* script, EngineFacilities facilities,
                RecordingAudio& audio, GameWindow* window, std::size_t firstLogLine, OnlineSession* online,
                ServicesControl* control);

    StoreOpener openStore_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<void(Engine&)> registerScenes_;
    GetEnv getEnv_;
    OnlineOpener openOnline_;
    WindowOpener openWindow_;
    CaptureMaker makeCapture_;
    StatusProvider status_;
};

}  // namespace gorlanth
