#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace gorlanth {

class OnlineServices;
struct Settings;

/// The online facilities of one run of the game (the web client, the platform clients and, by default, the
/// services server inside the process), made once the settings are read and gone when the run ends.
class OnlineSession {
  public:
    virtual ~OnlineSession() = default;

    virtual OnlineServices& Online() = 0;
    /// Called before every frame. On the virtual clock it first waits for every request under way to be
    /// answered (a request held unanswered ends at once with the time-out error), so a request completes in
    /// the frame after it was sent and scripted runs repeat exactly; `realTime` in seconds.
    virtual void BeforeFrame(bool virtualClock, double realTime) = 0;

    // --- the scenario driver's controls; each throws std::invalid_argument for what it cannot do ---
    /// Every request fails with a connection error while off.
    virtual void SetNetworkOff(bool off) = 0;
    /// `services fault NAME KIND [TEXT]`.
    virtual void SetFault(const std::string& name, const std::string& kind, const std::string& text) = 0;
    virtual void SetGeo(const std::string& country, const std::string& ip) = 0;
    virtual void SetTime(std::optional<std::int64_t> unixTime) = 0;
    virtual void SetConfig(const std::string& text) = 0;
    /// {"forms", "cloud", "config", "analytics"} of the services server, for the state dump.
    virtual nlohmann::json Dump() = 0;
};

/// Makes the session for `settings` (whose addresses it may complete); `profile` is the profile folder and
/// `analyticsQueue` the analytics file to upload. Throws std::runtime_error saying what failed.
using OnlineOpener = std::function<std::unique_ptr<OnlineSession>(
    Settings& settings, const std::string& settingsFile, const std::filesystem::path& profile,
    const std::filesystem::path& analyticsQueue)>;

}  // namespace gorlanth
