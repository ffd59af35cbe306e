// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace gorlanth {

class OnlineFacilities;
class ServicesControl;
struct Settings;

/// The online facilities of one run of the game (the web client, the platform clients and, by default, the
/// services server inside the process), made once the settings are read and gone when the run ends.
class OnlineSession {
  public:
    virtual ~OnlineSession() = default;

    virtual OnlineFacilities& Online() = 0;
    /// Called before every frame. On the virtual clock it first waits for every request under way to be
    /// answered, so a request completes in the frame after it was sent and scripted runs repeat exactly; a
    /// request held unanswered is not waited for and ends with the time-out error once its time-out has
    /// passed on that clock. `realTime` in seconds (virtual ones on the virtual clock).
    virtual void BeforeFrame(bool virtualClock, double realTime) = 0;
};

/// What opening a session gives the app: the session, and the scenario's controls over it where it has
/// them (owned by the session; nullptr where there is nothing to control).
struct OpenedSession {
    std::unique_ptr<OnlineSession> session;
    ServicesControl* control = nullptr;
};

/// Makes the session for `settings` (whose addresses it may complete); `profile` is the profile folder and
/// `analyticsQueue` the analytics file to upload. Throws std::runtime_error saying what failed.
using OnlineOpener = std::function<OpenedSession(Settings& settings, const std::string& settingsFile,
                                                 const std::filesystem::path& profile,
                                                 const std::filesystem::path& analyticsQueue)>;

}  // namespace gorlanth
